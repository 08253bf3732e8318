// The symbol keys of the phone's keyboard accessory bar, in bar order.

export interface AccessoryKey {
  label: string;
  /** What the key inserts at the caret. */
  text: string;
  /** Where the caret lands inside `text`; after it when absent. */
  caret?: number;
}

const plain = (symbol: string): AccessoryKey => ({ label: symbol, text: symbol });

export const accessoryKeys: readonly AccessoryKey[] = [
  { label: '{ }', text: '{}', caret: 1 },
  { label: '( )', text: '()', caret: 1 },
  { label: '[ ]', text: '[]', caret: 1 },
  { label: '=>', text: '=> ' },
  ...['<', '>', '=', ';', ':', '"', "'", '`', '/', '\\', '|', '&', '.', '_', '-', '+', '*', '$', '#'].map(plain),
];
