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

export function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function escapeAttribute(text: string): string {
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

// The walk keeps its own stack: a deeply nested document must not exhaust the script's.
export function serializeChildren(root: Node): string {
  const out: string[] = [];
  const stack: (Node | string)[] = [];
  pushChildren(stack, root);
  // The HTML parser drops a newline right after <pre>, so one that the content starts with is doubled.
  let preStart = false;
  while (stack.length > 0) {
    const item = stack.pop()!;
    if (typeof item === 'string') {
      out.push(item);
      preStart = false;
      continue;
    }
    if (item.nodeType === Node.TEXT_NODE) {
      const text = item.nodeValue ?? '';
      if (text === '') continue;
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
    out.push(`<${tag}${attributes}>`);
    preStart = tag === 'pre';
    if (VOID_TAGS.has(tag)) continue;
    stack.push(`</${tag}>`);
    pushChildren(stack, element);
  }
  return out.join('');
}

// Unwrapping can leave markup that the parser arranges differently when it reads it again (a p
// inside a p, text directly in a table, white space before the first element), so the result is
// read back until it stays as written. Every pass writes allowed markup only.
const MAX_PASSES = 4;

// Without a doctype the parser works in quirks mode, where a table stays inside an open p; the
// page that shows the result is in standards mode and would read the markup differently.
const parseBody = (parser: DOMParser, html: string) => parser.parseFromString(`<!DOCTYPE html>${html}`, 'text/html').body;

export function sanitizeHtml(html: string): string {
  if (typeof DOMParser === 'undefined') return escapeText(html);
  const parser = new DOMParser();
  let out = serializeChildren(parseBody(parser, html));
  for (let pass = 1; pass < MAX_PASSES; pass++) {
    const again = serializeChildren(parseBody(parser, out));
    if (again === out) break;
    out = again;
  }
  return out;
}
