// Rebuilds untrusted HTML from a fixed allowlist. The input is parsed in an inert document (no
// script runs, nothing loads) and written out again by our own serializer, so only what is
// written here can ever reach the page.
import { ALLOWED_TAGS, attributeText, BODY, DROPPED_TAGS, escapeText, keptInput, movedByParser, opened, READ_OTHERWISE, textReadsBack, VOID_TAGS, type Open } from './markupRules';
import { scanMarkup } from './markupScan';

/** Children of `node`, last first, for the walk's stack. */
function pushChildren(stack: (Node | string)[], node: Node): void {
  for (let child = node.lastChild; child; child = child.previousSibling) stack.push(child);
}

interface Serialized {
  html: string;
  /** Parsed again, the HTML gives the tree it was written from, so it serializes to itself. */
  readsBack: boolean;
}

// Markup from the parser itself, once unwrapped and dropped, can be read otherwise; the walk notes,
// element by element on the way down, whether its output holds anything the parser would move or
// read otherwise. It keeps its own stack: a deeply nested document must not exhaust the script's.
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
      if (readsBack && !textReadsBack(text, parent, out.length === 0)) readsBack = false;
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
    if (!ALLOWED_TAGS.has(tag)) {
      if (!DROPPED_TAGS.has(tag)) pushChildren(stack, element);
      continue;
    }
    if (tag === 'input' && !keptInput(element.getAttribute('type'))) continue;
    const attributes = attributeText(tag, (name) => element.getAttribute(name));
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
// page that shows the result is in standards mode and would read the markup differently. The body
// is read through the prototype's getter: WebKit lets an element named "body" in the markup stand
// in for the document's own property.
const parseBody = (parser: DOMParser, html: string) =>
  Reflect.get(Document.prototype, 'body', parser.parseFromString(`<!DOCTYPE html>${html}`, 'text/html')) as HTMLElement;

export function sanitizeHtml(html: string): string {
  if (typeof DOMParser === 'undefined') return escapeText(html);
  // Markup as marked writes it needs no parser at all.
  const scanned = scanMarkup(html);
  if (scanned !== null) return scanned;
  const parser = new DOMParser();
  let { html: out, readsBack } = serializeTree(parseBody(parser, html));
  for (let pass = 1; !readsBack && pass < MAX_PASSES; pass++) {
    const again = serializeTree(parseBody(parser, out));
    if (again.html === out) break;
    ({ html: out, readsBack } = again);
  }
  return out;
}
