// Rebuilds untrusted HTML from a fixed allowlist. The input is parsed in an inert document (no
// script runs, nothing loads) and written out again by our own serializer, so only what is
// written here can ever reach the page.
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

function attributeText(element: Element, tag: string, names: readonly string[]): string | null {
  let text = '';
  for (const name of names) {
    let value = element.getAttribute(name);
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

/** Children of `node`, last first, for the walk's stack. */
function pushChildren(stack: (Node | string)[], node: Node): void {
  for (let child = node.lastChild; child; child = child.previousSibling) stack.push(child);
}

// What the HTML parser does with the markup as written decides whether reading it back gives the
// same tree. Markup from the parser itself, once unwrapped and dropped, can be read otherwise: a
// block start tag closes an open p, a table keeps only its sections and moves any other content in
// front of itself, an a closes an open a, a list item an open list item, a heading a heading that
// is its parent, and the parser drops white space at the very start and turns a carriage return
// into a line feed. The walk notes whether its output holds none of these, element by element on
// the way down; only then is the output known to read back as written.
const CLOSES_P = new Set(['p', 'blockquote', 'ol', 'ul', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'li', 'table', 'hr']);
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
/** Where the parser stops looking for an open list item, besides the list item itself; p lets it look on. */
const LIST_ITEM_BARRIERS = new Set(['blockquote', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ol', 'ul', 'pre', 'table', 'thead', 'tbody', 'tr', 'td', 'th']);
const READ_OTHERWISE = /[\0\r]/;
const LEADING_SPACE = /^[\t\n\f\r ]/;
const ONLY_SPACE = /^[\t\n\f\r ]*$/;

/** An element the walk has written and not yet closed, with what the parser would find open around it. */
interface Open {
  tag: string;
  pInScope: boolean;
  aInScope: boolean;
  listItemOpen: boolean;
}

const BODY: Open = { tag: 'body', pInScope: false, aInScope: false, listItemOpen: false };

function opened(tag: string, parent: Open): Open {
  const boundary = SCOPE_BOUNDARIES.has(tag);
  return {
    tag,
    pInScope: tag === 'p' || (!boundary && parent.pInScope),
    aInScope: tag === 'a' || (!boundary && parent.aInScope),
    listItemOpen: tag === 'li' || (!LIST_ITEM_BARRIERS.has(tag) && parent.listItemOpen),
  };
}

/** Whether the parser, meeting this start tag inside `parent`, would put the element anywhere else. */
function movedByParser(tag: string, parent: Open): boolean {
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

interface Serialized {
  html: string;
  /** Parsed again, the HTML gives the tree it was written from, so it serializes to itself. */
  readsBack: boolean;
}

// The walk keeps its own stack: a deeply nested document must not exhaust the script's.
function serializeTree(root: Node): Serialized {
  const out: string[] = [];
  const stack: (Node | string)[] = [];
  const open: Open[] = [BODY];
  let readsBack = true;
  pushChildren(stack, root);
  // The HTML parser drops a newline right after <pre>, so one that the content starts with is doubled.
  let preStart = false;
  while (stack.length > 0) {
    const item = stack.pop()!;
    if (typeof item === 'string') {
      out.push(item);
      open.pop();
      preStart = false;
      continue;
    }
    const parent = open[open.length - 1];
    if (item.nodeType === Node.TEXT_NODE) {
      const text = item.nodeValue ?? '';
      if (text === '') continue;
      if (
        readsBack &&
        (READ_OTHERWISE.test(text) ||
          (out.length === 0 && LEADING_SPACE.test(text)) ||
          (TABLE_CONTAINERS.has(parent.tag) && !ONLY_SPACE.test(text)))
      ) {
        readsBack = false;
      }
      if (preStart && text.startsWith('\n')) out.push('\n');
      out.push(escapeText(text));
      preStart = false;
      continue;
    }
    if (item.nodeType !== Node.ELEMENT_NODE) continue;
    const element = item as Element;
    const tag = element.tagName.toLowerCase();
    if (tag === 'template' && 'content' in element) {
      pushChildren(stack, (element as HTMLTemplateElement).content);
      continue;
    }
    const names = ALLOWED_TAGS.get(tag);
    if (!names) {
      if (!DROPPED_TAGS.has(tag)) pushChildren(stack, element);
      continue;
    }
    if (tag === 'input' && element.getAttribute('type')?.toLowerCase() !== 'checkbox') continue;
    const attributes = attributeText(element, tag, names);
    if (attributes === null) continue;
    if (readsBack && (movedByParser(tag, parent) || READ_OTHERWISE.test(attributes))) readsBack = false;
    out.push(`<${tag}${attributes}>`);
    preStart = tag === 'pre';
    if (VOID_TAGS.has(tag)) continue;
    stack.push(`</${tag}>`);
    open.push(opened(tag, parent));
    pushChildren(stack, element);
  }
  return { html: out.join(''), readsBack };
}

export function serializeChildren(root: Node): string {
  return serializeTree(root).html;
}

// Unwrapping can leave markup that the parser arranges differently when it reads it again (a p
// inside a p, text directly in a table, white space before the first element), so unless the
// walk knows that its result reads back as written, the result is read back until it stays as
// written. Every pass writes allowed markup only.
const MAX_PASSES = 4;

// Without a doctype the parser works in quirks mode, where a table stays inside an open p; the
// page that shows the result is in standards mode and would read the markup differently.
const parseBody = (parser: DOMParser, html: string) => parser.parseFromString(`<!DOCTYPE html>${html}`, 'text/html').body;

export function sanitizeHtml(html: string): string {
  if (typeof DOMParser === 'undefined') return escapeText(html);
  const parser = new DOMParser();
  let { html: out, readsBack } = serializeTree(parseBody(parser, html));
  for (let pass = 1; !readsBack && pass < MAX_PASSES; pass++) {
    const again = serializeTree(parseBody(parser, out));
    if (again.html === out) break;
    ({ html: out, readsBack } = again);
  }
  return out;
}
