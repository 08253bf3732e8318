// Which file holds each workspace path. On the web a picked file's path is its bare name, so two
// files can meet on one path. Per path, a tenure counts the times it changed hands: raised each time
// the file holding it gives it up (a close, a delete, a rename) or another file takes it. Whatever
// is made for a file (a queued write, a cloud save, the editor's pending save, a session, a late
// read) takes the tenure when it is made and acts on the path only while that tenure lasts.
import { signal } from '@preact/signals';
import type { FileRecord } from './files';

const tenures = signal<ReadonlyMap<string, number>>(new Map());

/** The records that files held when another file took their path, by path and tenure. */
const displacedRecords = new Map<string, FileRecord>();
const tenureKey = (path: string, tenure: number) => `${tenure} ${path}`;

/** The tenure of a path; read in a render or an effect, it runs again when the path changes hands. */
export function pathTenure(path: string): number {
  return tenures.value.get(path) ?? 0;
}

/**
 * For what is made now: answers true while the file that holds `path` now still holds it. Asked in
 * an effect, the effect runs again when the path changes hands.
 */
export function whileHeld(path: string): () => boolean {
  const tenure = tenures.peek().get(path) ?? 0;
  return () => pathTenure(path) === tenure;
}

/**
 * For a write made now for the file holding `path`: the record to write it through at its turn.
 * While the file holds the path, the path's record then (`current`); once another file has taken
 * the path, the record this file held at that moment; once it gave the path up, none.
 */
export function displacedOrHeld(path: string, current: () => FileRecord | undefined): () => FileRecord | undefined {
  const tenure = tenures.peek().get(path) ?? 0;
  return () => ((tenures.peek().get(path) ?? 0) === tenure ? current() : displacedRecords.get(tenureKey(path, tenure)));
}

/** The files holding these paths give them up. */
export function endTenure(...paths: string[]): void {
  const next = new Map(tenures.peek());
  for (const path of paths) next.set(path, (next.get(path) ?? 0) + 1);
  tenures.value = next;
}

/** Another file takes the path; the writes made for the file holding it still go through `record`. */
export function displaceHolder(path: string, record: FileRecord | undefined): void {
  if (record) displacedRecords.set(tenureKey(path, tenures.peek().get(path) ?? 0), record);
  endTenure(path);
}
