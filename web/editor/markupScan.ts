// Sanitizes markup from its text, without the HTML parser, where the markup is written the plain
// way marked writes it: the parser would then build exactly the tree its tags spell, so the walk
// over that tree can be done on the tags themselves, with the same rules and the same output.
// Anything the scan is not sure of leaves the markup to the parser.
import { ALLOWED_TAGS, attributeText, BODY, keptInput, movedByParser, opened, READ_OTHERWISE, textReadsBack, VOID_TAGS, type Open } from './markupRules';

/**
 * Elements unwrapped by the sanitizer that the parser opens and closes like any other element
 * (div only closes an open p besides): raw HTML that markdown files often hold.
 */
const PLAIN_UNWRAPPED = new Set(['span', 'div', 'sup', 'sub', 'kbd', 'mark', 'abbr', 'ins', 'cite', 'q', 'var', 'samp', 'dfn']);

// A start tag with attributes in double quotes or without a value (a "/" before its ">" changes
// nothing for these elements), or an end tag without attributes; names in lower case.
const TAG = /<(?:([a-z][a-z0-9]*)((?:[\t\n\f ]+[a-z][a-z0-9-]*(?:="[^"]*")?)*)[\t\n\f ]*\/?|\/([a-z][a-z0-9]*))>/y;
const ATTRIBUTE = /[\t\n\f ]+([a-z][a-z0-9-]*)(?:="([^"]*)")?/g;
/** Text the parser reads otherwise than the scan would: NUL, carriage returns, a byte-order mark, leading white space. */
const NOT_SCANNED = /[\0\r\uFEFF]|^[\t\n\f ]/;

// The character references marked writes; any other leaves the markup to the parser.
const REFERENCES: Record<string, string> = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
const REFERENCE = /&(?:amp|lt|gt|quot|#39);/g;
const OTHER_REFERENCE = /&(?!(?:amp|lt|gt|quot|#39);)/;

/** The text with its references read, or null for one the scan does not read. */
function decoded(text: string): string | null {
  if (!text.includes('&')) return text;
  if (OTHER_REFERENCE.test(text)) return null;
  return text.replace(REFERENCE, (reference) => REFERENCES[reference]);
}

const TEXT_SPECIALS = /[&>]/;

/**
 * What escaping the read text gives, from the text as written (no "<" in it), without reading it:
 * only quotes and ">" are written otherwise; null for a reference the scan does not read.
 */
function textWrittenBack(text: string): string | null {
  if (!TEXT_SPECIALS.test(text)) return text;
  if (OTHER_REFERENCE.test(text)) return null;
  return text.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/>/g, '&gt;');
}

const NO_ATTRIBUTES: ReadonlyMap<string, string> = new Map();

/** The tag's attributes by name, the first of a repeated name counting, as the parser keeps them. */
function attributesOf(source: string): ReadonlyMap<string, string> | null {
  if (source === '') return NO_ATTRIBUTES;
  const attributes = new Map<string, string>();
  for (const [, name, value = ''] of source.matchAll(ATTRIBUTE)) {
    if (attributes.has(name)) continue;
    const text = decoded(value);
    if (text === null) return null;
    attributes.set(name, text);
  }
  return attributes;
}

/**
 * What the sanitizer answers for `html`, or null where the scan cannot tell it without the
 * parser: an element it does not know, markup the parser would rearrange, an element left open
 * at the end, or output that would not read back as written.
 */
export function scanMarkup(html: string): string | null {
  if (NOT_SCANNED.test(html)) return null;
  let out = '';
  // The elements as the parser opens them, whether the output holds each, and those it holds.
  const parsed: Open[] = [BODY];
  const holds: boolean[] = [true];
  const written: Open[] = [BODY];
  // The parser drops a newline that comes right after <pre>; the walk doubles one that the
  // written content of a pre starts with.
  let afterPre = false;
  let preStart = false;
  let at = 0;
  while (at < html.length) {
    const lt = html.indexOf('<', at);
    const end = lt < 0 ? html.length : lt;
    if (end > at) {
      // References are never white space, so the text as written tells where the parser puts it.
      const text = html.slice(at, end);
      const escaped = textWrittenBack(text);
      if (escaped === null) return null;
      if (afterPre && text.startsWith('\n')) return null;
      if (!textReadsBack(text, parsed[parsed.length - 1], at === 0)) return null;
      if (!textReadsBack(text, written[written.length - 1], out === '')) return null;
      if (preStart && text.startsWith('\n')) out += '\n';
      out += escaped;
      preStart = false;
    }
    if (lt < 0) break;
    TAG.lastIndex = lt;
    const tag = TAG.exec(html);
    if (tag === null) return null;
    at = TAG.lastIndex;
    afterPre = false;
    const [, name, attributeSource, endName] = tag;
    if (endName !== undefined) {
      if (parsed.length === 1 || parsed.pop()!.tag !== endName) return null;
      if (holds.pop()) {
        out += `</${endName}>`;
        written.pop();
        preStart = false;
      }
      continue;
    }
    const parent = parsed[parsed.length - 1];
    const allowed = ALLOWED_TAGS.has(name);
    const isVoid = VOID_TAGS.has(name);
    if ((!allowed && !PLAIN_UNWRAPPED.has(name)) || movedByParser(name, parent)) return null;
    afterPre = name === 'pre';
    const attributes = attributesOf(attributeSource);
    if (attributes === null) return null;
    if (!allowed) {
      parsed.push(opened(name, parent));
      holds.push(false);
      continue;
    }
    const value = (attribute: string) => attributes.get(attribute) ?? null;
    const attributeMarkup = name === 'input' && !keptInput(value('type')) ? null : attributeText(name, value);
    // Only void elements are left out: an image without a safe source, an input that is no check box.
    if (attributeMarkup === null) continue;
    const writtenParent = written[written.length - 1];
    if (movedByParser(name, writtenParent) || READ_OTHERWISE.test(attributeMarkup)) return null;
    out += `<${name}${attributeMarkup}>`;
    preStart = name === 'pre';
    if (isVoid) continue;
    parsed.push(opened(name, parent));
    holds.push(true);
    written.push(opened(name, writtenParent));
  }
  return parsed.length === 1 ? out : null;
}
