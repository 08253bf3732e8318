// A file's line ends are the file's own. The editor joins its lines with LF alone, so a file whose
// every line ends in CR LF gets them back when it is written, and a text that differs from the
// disk only in its line ends holds what the disk holds.

/** Every line break the editor knows: CR LF, a lone CR, a lone LF. */
const LINE_BREAK = /\r\n?|\n/g;

/** Whether `text` has a line break and each is a CR LF. */
function endsInCrLf(text: string): boolean {
  return text.includes('\n') && !/\r(?!\n)|(?<!\r)\n/.test(text);
}

/** Whether two texts hold the same lines, whatever ends them. */
export function sameLines(one: string, other: string): boolean {
  return one === other || one.replace(LINE_BREAK, '\n') === other.replace(LINE_BREAK, '\n');
}

/**
 * `text` to be written over `onDisk`: with a CR LF ending each line when each line of `onDisk`
 * ends so, else as it is (mixed line ends, or none).
 */
export function inLineEndsOf(text: string, onDisk: string | null): string {
  return onDisk !== null && endsInCrLf(onDisk) ? text.replace(LINE_BREAK, '\r\n') : text;
}
