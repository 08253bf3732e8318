// The texts of the sample project, keyed by sample path. They are shown and edited, never run.

export const demoFiles: ReadonlyMap<string, string> = new Map([
  [
    'src/predict.ts',
    `import { Model } from "./model";
import type { Cursor } from "./editor";

export class Predictor {
  #model = new Model("tovren-1");

  async suggest(ctx: { pos: Cursor; linesAround(n: number): string }) {
    const prompt = ctx.linesAround(40);
    const res = await this.#model.complete({ prompt, stop: ["\\n\\n"] });
    return res.text;
  }

  warm() { this.#model.preload(); }
}
`,
  ],
  [
    'src/model.ts',
    `export class Model {
  constructor(private id: string) {}

  async complete(req: { prompt: string; stop: string[] }) {
    const reply = await fetch("/api/complete", {
      method: "POST",
      body: JSON.stringify({ id: this.id, ...req }),
    });
    return reply.json();
  }

  preload() {
    return fetch("/api/warm?id=" + this.id);
  }
}
`,
  ],
  [
    'src/editor.ts',
    `export interface Cursor {
  ln: number;
  col: number;
}

export class Editor {
  cursor: Cursor = { ln: 1, col: 1 };
  readonly rows: string[] = [];

  linesAround(n: number) {
    return this.rows.slice(Math.max(0, this.cursor.ln - n), this.cursor.ln).join("\\n");
  }
}
`,
  ],
  [
    'src/cloud.ts',
    `import sync from "./sync";

const memo = new Map();

export async function saveBuffer(buf: string) {
  const hash = await sync.hash(buf);
  if (memo.has(hash)) return memo.get(hash);
  const commit = await sync.push(sync.unsavedBlocks(buf));
  memo.set(hash, commit.hash);
  return commit.hash;
}
`,
  ],
  [
    'package.json',
    `{
  "name": "tovren-core",
  "version": "0.1.0",
  "type": "module",
  "main": "src/model.ts"
}
`,
  ],
  [
    'tsconfig.json',
    `{
  "compilerOptions": {
    "target": "ES2022",
    "module": "ESNext",
    "strict": true
  }
}
`,
  ],
  [
    'docs/README.md',
    `# Tovren

Tovren is a lightweight, **quiet-but-deep** code editor that predicts code as you type,
detects the language you are writing in, and syncs your work across desktop, web and mobile.

## Features

- **Predictive completion** — suggestions appear at the caret; press Tab to accept.
- **Language detection** — picked automatically from a file's name and its contents.
- **Live Markdown preview** — toggle Preview / Source from the title bar.
- **Diffs** — side-by-side and inline views, with word-level highlighting.

## Your workspace

Every edit autosaves to **Tovren DB**. Connect a **GitHub repository** as a
backup: it is on by default once a repository is chosen, or push by hand at
any time with **Sync now**.

Press \`⌘K\` to open the command palette.
`,
  ],
]);
