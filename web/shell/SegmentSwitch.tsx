// The two-segment switch of the title bar: one segment drawn selected, each a button of its own.

export interface Segment<T extends string> {
  value: T;
  label: string;
  title: string;
}

export interface SegmentSwitchProps<T extends string> {
  segments: readonly Segment<T>[];
  selected: T;
  onSelect: (value: T) => void;
  /** Larger text and padding, for a coarse pointer. */
  large?: boolean;
  label: string;
}

export function SegmentSwitch<T extends string>({ segments, selected, onSelect, large, label }: SegmentSwitchProps<T>) {
  return (
    <div class={`tv-segments${large ? ' tv-segments-large' : ''}`} role="group" aria-label={label}>
      {segments.map((segment) => (
        <button
          key={segment.value}
          type="button"
          class={`tv-segment${segment.value === selected ? ' tv-segment-selected' : ''}`}
          title={segment.title}
          aria-pressed={segment.value === selected}
          onClick={() => onSelect(segment.value)}
        >
          {segment.label}
        </button>
      ))}
    </div>
  );
}
