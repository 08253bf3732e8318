// Syntax support per language, loaded on first use. Each language package or legacy mode is its
// own chunk; the module loader keeps a loaded chunk, so only the first call for it fetches anything.
import { StreamLanguage, type StreamParser } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import type { LanguageId } from './languages';

type SupportLoader = () => Promise<Extension>;

const stream = <T>(parser: StreamParser<T>): Extension => StreamLanguage.define(parser);

const cpp: SupportLoader = async () => (await import('@codemirror/lang-cpp')).cpp();

const SUPPORT: ReadonlyMap<LanguageId, SupportLoader> = new Map<LanguageId, SupportLoader>([
  ['typescript', async () => (await import('@codemirror/lang-javascript')).javascript({ typescript: true, jsx: true })],
  ['javascript', async () => (await import('@codemirror/lang-javascript')).javascript({ jsx: true })],
  ['python', async () => (await import('@codemirror/lang-python')).python()],
  ['java', async () => (await import('@codemirror/lang-java')).java()],
  ['csharp', async () => stream((await import('@codemirror/legacy-modes/mode/clike')).csharp)],
  ['cpp', cpp],
  ['c', cpp],
  ['go', async () => (await import('@codemirror/lang-go')).go()],
  ['rust', async () => (await import('@codemirror/lang-rust')).rust()],
  ['php', async () => (await import('@codemirror/lang-php')).php()],
  ['ruby', async () => stream((await import('@codemirror/legacy-modes/mode/ruby')).ruby)],
  ['swift', async () => stream((await import('@codemirror/legacy-modes/mode/swift')).swift)],
  ['kotlin', async () => stream((await import('@codemirror/legacy-modes/mode/clike')).kotlin)],
  [
    'sql',
    async () => {
      const { sql, StandardSQL } = await import('@codemirror/lang-sql');
      return sql({ dialect: StandardSQL });
    },
  ],
  ['shell', async () => stream((await import('@codemirror/legacy-modes/mode/shell')).shell)],
  ['html', async () => (await import('@codemirror/lang-html')).html()],
  ['css', async () => (await import('@codemirror/lang-css')).css()],
  ['json', async () => (await import('@codemirror/lang-json')).json()],
  ['yaml', async () => (await import('@codemirror/lang-yaml')).yaml()],
  ['xml', async () => (await import('@codemirror/lang-xml')).xml()],
  ['markdown', async () => (await import('@codemirror/lang-markdown')).markdown()],
]);

// A new support value on every call; "text" and strings outside the table get no support.
export async function loadLanguageSupport(id: string): Promise<Extension> {
  const load = SUPPORT.get(id as LanguageId);
  return load ? load() : [];
}
