// The fixed layer over the whole viewport that full-window screens centre their content in.
export const fullScreenLayer = {
  position: 'fixed',
  inset: 0,
  background: 'var(--bg)',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
} as const;
