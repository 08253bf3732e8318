// The languages the editor knows: ids, labels, extensions, and detection from a file's name and text.

export type LanguageId =
  | 'typescript'
  | 'javascript'
  | 'python'
  | 'java'
  | 'csharp'
  | 'cpp'
  | 'c'
  | 'go'
  | 'rust'
  | 'php'
  | 'ruby'
  | 'swift'
  | 'kotlin'
  | 'sql'
  | 'shell'
  | 'html'
  | 'css'
  | 'json'
  | 'yaml'
  | 'xml'
  | 'markdown'
  | 'text';

export interface LanguageInfo {
  readonly id: LanguageId;
  readonly label: string;
  readonly exts: readonly string[];
}

function row(id: LanguageId, label: string, exts: string[]): LanguageInfo {
  return Object.freeze({ id, label, exts: Object.freeze(exts) });
}

// Order matters: the language picker lists them in this order.
export const LANGUAGES: readonly LanguageInfo[] = Object.freeze([
  row('typescript', 'TS', ['ts', 'tsx', 'mts', 'cts']),
  row('javascript', 'JS', ['js', 'jsx', 'mjs', 'cjs']),
  row('python', 'Py', ['py', 'pyw', 'pyi']),
  row('java', 'Java', ['java']),
  row('csharp', 'C#', ['cs', 'csx']),
  row('cpp', 'C++', ['cpp', 'cc', 'cxx', 'hpp', 'hh', 'hxx', 'c++']),
  row('c', 'C', ['c', 'h']),
  row('go', 'Go', ['go']),
  row('rust', 'Rust', ['rs']),
  row('php', 'PHP', ['php', 'phtml', 'php3', 'php4', 'php5']),
  row('ruby', 'Rb', ['rb', 'rake', 'gemspec']),
  row('swift', 'Swift', ['swift']),
  row('kotlin', 'Kt', ['kt', 'kts']),
  row('sql', 'SQL', ['sql']),
  row('shell', 'Shell', ['sh', 'bash', 'zsh']),
  row('html', 'HTML', ['html', 'htm', 'xhtml']),
  row('css', 'CSS', ['css', 'scss', 'sass', 'less']),
  row('json', 'JSON', ['json', 'jsonc', 'json5']),
  row('yaml', 'YAML', ['yml', 'yaml']),
  row('xml', 'XML', ['xml', 'svg', 'xsl', 'xsd', 'rss', 'plist']),
  row('markdown', 'MD', ['md', 'markdown', 'mdx']),
  row('text', 'Text', ['txt', 'text', 'log']),
]);

// Maps rather than plain objects, so that names such as "constructor" or "__proto__" find nothing.
function byExtension(): ReadonlyMap<string, LanguageId> {
  const map = new Map<string, LanguageId>();
  for (const { id, exts } of LANGUAGES) {
    for (const ext of exts) if (!map.has(ext)) map.set(ext, id);
  }
  return map;
}

export const LANGUAGE_BY_EXTENSION: ReadonlyMap<string, LanguageId> = byExtension();

export const LANGUAGE_LABELS: ReadonlyMap<LanguageId, string> = new Map(
  LANGUAGES.map(({ id, label }) => [id, label]),
);

// Whole file names, lower-cased, that decide the language before any extension.
export const SPECIAL_FILE_LANGUAGES: ReadonlyMap<string, LanguageId> = new Map<string, LanguageId>([
  ['dockerfile', 'shell'],
  ['makefile', 'shell'],
  ['.bashrc', 'shell'],
  ['.zshrc', 'shell'],
  ['.profile', 'shell'],
  ['.env', 'shell'],
  ['.gitignore', 'text'],
  ['gemfile', 'ruby'],
  ['rakefile', 'ruby'],
  ['cargo.toml', 'text'],
]);

export function languageLabel(id: string): string {
  return LANGUAGE_LABELS.get(id as LanguageId) ?? 'Text';
}

// Windows paths from the native back-end use "\", so it separates segments here as well as "/".
function lastSegment(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

export function fileExtension(path: string): string {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function detectLanguage(path: string, text = ''): LanguageId {
  return (
    SPECIAL_FILE_LANGUAGES.get(lastSegment(path).toLowerCase()) ??
    LANGUAGE_BY_EXTENSION.get(fileExtension(path)) ??
    sniffLanguage(text)
  );
}

const SNIFF_WINDOW = 600;

function parsesAsJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

function markupLanguage(trimmed: string): LanguageId | null {
  if (!/^<[a-z!?]/i.test(trimmed) && !/<\/?[a-z][\w-]*[\s/>]/i.test(trimmed)) return null;
  return /<(html|body|div|span|head|script|style|a|p|h[1-6])[\s>]/i.test(trimmed) ? 'html' : 'xml';
}

function interpreterLanguage(firstLine: string): LanguageId {
  if (/\bpython[\d.]*\b/.test(firstLine)) return 'python';
  if (/\bruby\b/.test(firstLine)) return 'ruby';
  if (/\bnode\b/.test(firstLine)) return 'javascript';
  return 'shell';
}

// The content patterns, by the language they point to. The rules over the whole text that look
// for a line's first word match its indent with blanks that stop at a line break: "^\s*" with the
// multi-line flag gives the same answers but rescans every following blank line from every line
// start, which is quadratic on long runs of blank lines.
export const SNIFF_PATTERNS = Object.freeze({
  go: /^[^\S\n\r\u2028\u2029]*package\s+main\b|\bfunc\s+\w+\s*\(|:=\s/m,
  rust: /^[^\S\n\r\u2028\u2029]*(use|pub\s+fn|fn\s+\w+|impl\s+|let\s+mut\b)/m,
  python:
    /^[^\S\n\r\u2028\u2029]*(def\s+\w+\s*\(|class\s+\w+.*:\s*$|import\s+\w+|from\s+\w+\s+import)/m,
  java: /\b(public|private|protected)\s+(static\s+)?(class|void|int|String)\b/,
  sql: /^[^\S\n\r\u2028\u2029]*(SELECT|INSERT|UPDATE|DELETE|CREATE\s+TABLE|WITH)\b/im,
  yaml: /^[^\S\n\r\u2028\u2029]*[\w.-]+:\s|^[^\S\n\r\u2028\u2029]*-\s+\w+:/m,
  markdown: /^#{1,6}\s|^[-*]\s|\|.*\|/m,
  css: /:\s*[^;{]+;[\s}]/,
  typescript: /\b(interface|enum)\b|:\s*\w+\s*[=;)]|<[A-Z]\w*>/,
  javascript: /\b(function|const|let|var|=>|import|export)\b/,
});

export function sniffLanguage(text: string): LanguageId {
  const P = SNIFF_PATTERNS;
  const head = text.slice(0, SNIFF_WINDOW);
  const trimmed = head.trimStart();
  if (trimmed === '') return 'text';
  if (trimmed.startsWith('#!')) return interpreterLanguage(head.split('\n', 1)[0]);
  if (/^<\?php/i.test(trimmed)) return 'php';
  if (/^<\?xml/i.test(trimmed)) return 'xml';
  if (/^<!doctype html/i.test(trimmed) || /<html[\s>]/i.test(trimmed)) return 'html';
  if ((trimmed.startsWith('{') || trimmed.startsWith('[')) && parsesAsJson(text)) return 'json';
  const markup = markupLanguage(trimmed);
  if (markup) return markup;
  if (P.go.test(text)) return 'go';
  if (P.rust.test(text)) return 'rust';
  if (P.python.test(text)) return 'python';
  if (P.java.test(text)) return 'java';
  if (P.sql.test(text)) return 'sql';
  if (P.yaml.test(text) && !/[{};]/.test(trimmed)) return 'yaml';
  if (P.markdown.test(trimmed)) return 'markdown';
  if (P.css.test(trimmed) && trimmed.includes('{')) return 'css';
  if (P.typescript.test(text)) return 'typescript';
  if (P.javascript.test(text)) return 'javascript';
  return 'text';
}
