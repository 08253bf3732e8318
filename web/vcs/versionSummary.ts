// The one-line summary of what a version changed since the one before it, and the search over
// the versions' texts.
import type { LanguageId } from '../editor/languages';
import type { VersionSnapshot } from './localStore';
import { extractSymbols } from './symbols';

const MINUS = '\u2212';

function lineCounts(text: string): Map<string, number> {
  const counts = new Map<string, number>();
  for (const line of text.split('\n')) counts.set(line, (counts.get(line) ?? 0) + 1);
  return counts;
}

function surplus(of: Map<string, number>, over: Map<string, number>): number {
  let total = 0;
  for (const [line, count] of of) total += Math.max(0, count - (over.get(line) ?? 0));
  return total;
}

/** Lines added and removed, counted as a difference of multisets: order plays no part. */
export function lineChangeCounts(older: string, newer: string): { added: number; removed: number } {
  const before = lineCounts(older);
  const after = lineCounts(newer);
  return { added: surplus(after, before), removed: surplus(before, after) };
}

function namePart(sign: string, names: string[]): string {
  return `${sign}${names.slice(0, 2).join(', ')}${names.length > 2 ? '…' : ''}`;
}

/** What `snapshot` changed since `previous` (the version just older), or how the first reads. */
export function summarizeVersion(previous: VersionSnapshot | null, snapshot: VersionSnapshot, lang: LanguageId): string {
  const symbols = extractSymbols(snapshot.content, lang);
  if (!previous) {
    const n = symbols.length;
    return n === 0 ? 'First version' : `First version · ${n} symbol${n === 1 ? '' : 's'}`;
  }
  const old = extractSymbols(previous.content, lang);
  const oldSet = new Set(old);
  const newSet = new Set(symbols);
  const added = symbols.filter((name) => !oldSet.has(name));
  const removed = old.filter((name) => !newSet.has(name));
  const { added: a, removed: r } = lineChangeCounts(previous.content, snapshot.content);
  const counts = a === 0 && r === 0 ? '±0' : `+${a} ${MINUS}${r}`;
  const names = [];
  if (added.length > 0) names.push(namePart('+', added));
  if (removed.length > 0) names.push(namePart(MINUS, removed));
  return names.length === 0 ? counts : `${names.join('  ')}  ·  ${counts}`;
}

/** Indices of the versions whose text contains the search text, in any letter case. */
export function versionsMatching(versions: readonly VersionSnapshot[], search: string): Set<number> {
  const query = search.trim().toLowerCase();
  const matches = new Set<number>();
  if (!query) return matches;
  versions.forEach((version, index) => {
    if (version.content.toLowerCase().includes(query)) matches.add(index);
  });
  return matches;
}
