// Code-like texts and their edited versions for the diff benchmark, from a seeded generator so
// every run compares the same inputs.

export interface DiffCase {
  name: string;
  oldText: string;
  newText: string;
}

function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
  const int = (below: number) => Math.floor(next() * below);
  const pick = <T>(items: readonly T[]) => items[int(items.length)];
  return { next, int, pick };
}

const NAMES = ['total', 'items', 'row', 'index', 'value', 'result', 'count', 'buffer', 'state', 'node', 'key', 'offset'];
const CALLS = ['push', 'slice', 'map', 'filter', 'get', 'set', 'update', 'render', 'parse', 'flush'];

function line(g: ReturnType<typeof generator>): string {
  const indent = '  '.repeat(g.int(4));
  switch (g.int(8)) {
    case 0:
      return '';
    case 1:
      return `${indent}}`;
    case 2:
      return `${indent}const ${g.pick(NAMES)} = ${g.pick(NAMES)}.${g.pick(CALLS)}(${g.int(100)});`;
    case 3:
      return `${indent}if (${g.pick(NAMES)} > ${g.int(1000)}) {`;
    case 4:
      return `${indent}return ${g.pick(NAMES)} + ${g.pick(NAMES)} * ${g.int(10)};`;
    case 5:
      return `${indent}// ${g.pick(NAMES)} ${g.pick(CALLS)} ${g.pick(NAMES)} ${g.int(1e6)}`;
    case 6:
      return `${indent}${g.pick(NAMES)}.${g.pick(CALLS)}(${g.pick(NAMES)}, '${g.pick(NAMES)}${g.int(1e4)}');`;
    default:
      return `${indent}export function ${g.pick(CALLS)}${g.int(1e5)}(${g.pick(NAMES)}: number): void {`;
  }
}

/** `fraction` of the lines edited: most changed in place, some removed, some inserted. */
function edit(lines: string[], fraction: number, g: ReturnType<typeof generator>): string[] {
  const out = [...lines];
  const edits = Math.round(lines.length * fraction);
  for (let e = 0; e < edits; e++) {
    const at = g.int(out.length);
    const kind = g.int(10);
    if (kind < 6) out[at] = out[at].replace(/\d+|[a-z]+/, (word) => `${word}${g.int(10)}`) + (out[at] === '' ? ' ' : '');
    else if (kind < 8) out.splice(at, 1);
    else out.splice(at, 0, line(g));
  }
  return out;
}

export function diffCases(sizes: readonly number[]): DiffCase[] {
  const cases: DiffCase[] = [];
  for (const size of sizes) {
    const g = generator(size);
    const lines = Array.from({ length: size }, () => line(g));
    const oldText = `${lines.join('\n')}\n`;
    for (const fraction of [0.01, 0.1, 0.5]) {
      cases.push({ name: `${size} lines, ${fraction * 100} % edited`, oldText, newText: `${edit(lines, fraction, g).join('\n')}\n` });
    }
    const rewritten = Array.from({ length: size }, () => line(g));
    cases.push({ name: `${size} lines, rewritten`, oldText, newText: `${rewritten.join('\n')}\n` });
    cases.push({ name: `${size} lines, CRLF flip`, oldText, newText: `${lines.join('\r\n')}\r\n` });
  }
  return cases;
}
