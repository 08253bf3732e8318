// What the sanitizer keeps of untrusted HTML, how it writes it, and where the HTML parser would
// put what it writes: shared by the walk over a parsed tree and the scan of markup as written.
import { LINK_BASE } from './markdownLinks';

export const ALLOWED_TAGS: ReadonlyMap<string, readonly string[]> = new Map([
  ['a', ['href', 'title']],
  ['img', ['src', 'alt', 'title']],
  ['input', ['type', 'checked', 'disabled']],
  ...[
    'p', 'br', 'hr', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'em', 'b', 'i', 'del', 's', 'code', 'pre',
    'blockquote', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  ].map((tag): [string, readonly string[]] => [tag, []]),
]);

export const VOID_TAGS: ReadonlySet<string> = new Set(['br', 'hr', 'img', 'input']);

/** Removed with everything inside them; every other unknown element is unwrapped. */
export const DROPPED_TAGS: ReadonlySet<string> = new Set(['script', 'style', 'svg', 'math']);

const SAFE_SCHEMES = new Set(['http:', 'https:', 'mailto:']);
const DATA_IMAGE = /^\s*data:image\//i;

// Most texts hold nothing to escape: one test then spares three replacements.
const TEXT_SPECIALS = /[&<>]/;
const ATTRIBUTE_SPECIALS = /[&"<>]/;

export function escapeText(text: string): string {
  if (!TEXT_SPECIALS.test(text)) return text;
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function escapeAttribute(text: string): string {
  if (!ATTRIBUTE_SPECIALS.test(text)) return text;
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** The value as given when its scheme is allowed (data images too for an image), else null. */
export function safeUrl(value: string, isImage: boolean): string | null {
  let url: URL;
  try {
    url = new URL(value, LINK_BASE);
  } catch {
    return null;
  }
  if (SAFE_SCHEMES.has(url.protocol.toLowerCase())) return value;
  if (isImage && DATA_IMAGE.test(value)) return value;
  return null;
}

/**
 * The attributes the element keeps, as written after its tag, from `attribute` (its value of a
 * name, null when it has none); null when the element is not written at all.
 */
export function attributeText(tag: string, attribute: (name: string) => string | null): string | null {
  let text = '';
  for (const name of ALLOWED_TAGS.get(tag) ?? []) {
    let value = attribute(name);
    if (value === null) continue;
    if (tag === 'a' && name === 'href') {
      value = safeUrl(value, false);
      if (value === null) continue;
    } else if (tag === 'img' && name === 'src') {
      value = safeUrl(value, true);
      if (value === null) return null;
    }
    text += ` ${name}="${escapeAttribute(value)}"`;
  }
  return text;
}

/** Only check boxes survive of input elements. */
export const keptInput = (type: string | null) => type?.toLowerCase() === 'checkbox';

// What the HTML parser does with markup as written decides whether it builds the tree the tags
// spell: a block start tag closes an open p, a table keeps only its sections and moves any other
// content in front of itself, an a closes an open a, a list item an open list item, a heading a
// heading that is its parent, and the parser drops white space at the very start and turns a
// carriage return into a line feed.
const CLOSES_P = new Set(['p', 'blockquote', 'ol', 'ul', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'li', 'table', 'hr', 'div']);
const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
/** The element each part of a table must stand in. */
const TABLE_PARENT = new Map([
  ['thead', 'table'],
  ['tbody', 'table'],
  ['tr', 'tbody'],
  ['td', 'tr'],
  ['th', 'tr'],
]);
const TABLE_CONTAINERS = new Set(['table', 'thead', 'tbody', 'tr']);
/** Where the parser stops looking for an open p or a: a table and its cells. */
const SCOPE_BOUNDARIES = new Set(['table', 'td', 'th']);
/** Where the parser stops looking for an open list item, besides the list item itself; p and div let it look on. */
const LIST_ITEM_BARRIERS = new Set(['blockquote', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ol', 'ul', 'pre', 'table', 'thead', 'tbody', 'tr', 'td', 'th']);
export const READ_OTHERWISE = /[\0\r]/;
const LEADING_SPACE = /^[\t\n\f\r ]/;
const ONLY_SPACE = /^[\t\n\f\r ]*$/;

/** An element written and not yet closed, with what the parser would find open around it. */
export interface Open {
  tag: string;
  pInScope: boolean;
  aInScope: boolean;
  listItemOpen: boolean;
}

export const BODY: Open = { tag: 'body', pInScope: false, aInScope: false, listItemOpen: false };

export function opened(tag: string, parent: Open): Open {
  const boundary = SCOPE_BOUNDARIES.has(tag);
  return {
    tag,
    pInScope: tag === 'p' || (!boundary && parent.pInScope),
    aInScope: tag === 'a' || (!boundary && parent.aInScope),
    listItemOpen: tag === 'li' || (!LIST_ITEM_BARRIERS.has(tag) && parent.listItemOpen),
  };
}

/** Whether the parser, meeting this start tag inside `parent`, would put the element anywhere else. */
export function movedByParser(tag: string, parent: Open): boolean {
  const tableParent = TABLE_PARENT.get(tag);
  if (tableParent !== undefined) return parent.tag !== tableParent && !(tag === 'tr' && parent.tag === 'thead');
  if (TABLE_CONTAINERS.has(parent.tag)) return true;
  return (
    (CLOSES_P.has(tag) && parent.pInScope) ||
    (HEADINGS.has(tag) && HEADINGS.has(parent.tag)) ||
    (tag === 'li' && parent.listItemOpen) ||
    (tag === 'a' && parent.aInScope)
  );
}

/** Whether a text node inside `parent` keeps the walk's output reading back as written. */
export function textReadsBack(text: string, parent: Open, atStart: boolean): boolean {
  return !(
    READ_OTHERWISE.test(text) ||
    (atStart && LEADING_SPACE.test(text)) ||
    (TABLE_CONTAINERS.has(parent.tag) && !ONLY_SPACE.test(text))
  );
}
