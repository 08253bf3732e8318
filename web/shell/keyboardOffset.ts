// How far the on-screen keyboard covers the window from below, read from the visual viewport.

export interface ViewportBox {
  height: number;
  offsetTop: number;
}

/** The covered height in CSS pixels; 0 without a visual viewport or when nothing is covered. */
export function keyboardOffset(innerHeight: number, viewport: ViewportBox | null | undefined): number {
  if (!viewport) return 0;
  return Math.max(0, innerHeight - viewport.height - viewport.offsetTop);
}
