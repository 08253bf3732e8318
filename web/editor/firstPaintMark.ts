// Marks the first paint of an editor once per page, so the start benchmark can read the time
// against performance.timeOrigin.
export const FIRST_EDITOR_PAINT_MARK = 'tovren:first-editor-paint';

let marked = false;

export function markFirstEditorPaint(): void {
  if (marked) return;
  marked = true;
  // The frame callback runs before that frame's paint; the task after it runs once it is painted.
  requestAnimationFrame(() => setTimeout(() => performance.mark(FIRST_EDITOR_PAINT_MARK), 0));
}
