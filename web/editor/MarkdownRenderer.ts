// Markdown to HTML that is safe to insert into the page; loaded on first use.
import { Marked } from 'marked';
import { sanitizeHtml } from './markdownSanitizer';

export { sanitizeHtml, serializeChildren } from './markdownSanitizer';
export { safeUrl } from './markupRules';

// GitHub-flavoured markdown without hard line breaks; raw HTML passes marked unchanged and is
// the sanitizer's to judge.
const marked = new Marked({ gfm: true, breaks: false });

/** Marked's own HTML of the markdown, not yet sanitized. Throws what marked throws. */
export function parseMarkdown(markdown: string): string {
  return marked.parse(markdown, { async: false });
}

/** Throws what marked throws (very deep nesting can exhaust its lexer); callers keep their last rendering. */
export function render(markdown: string): string {
  return `<div class="md-body">${sanitizeHtml(parseMarkdown(markdown))}</div>`;
}
