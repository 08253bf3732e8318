// The full-window layer with one centred card that the signed-out web screens share. Its spacing
// is the viewer's; the sign-in screen gives its card its own.
import type { ComponentChildren, JSX } from 'preact';
import { fullScreenLayer } from '../shell/fullScreenLayer';

export const PROSE = "'Patrick Hand', system-ui, sans-serif";

const card: JSX.CSSProperties = {
  width: 360,
  maxWidth: '100%',
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  textAlign: 'center',
  gap: 12,
  background: 'var(--panel)',
  border: '1px solid var(--border)',
  borderRadius: 18,
  padding: '30px 28px',
  boxShadow: '0 30px 70px -28px rgba(0,0,0,.55)',
};

export function CenteredCard({ children, spacing }: { children: ComponentChildren; spacing?: JSX.CSSProperties }) {
  return (
    <div style={{ ...fullScreenLayer, color: 'var(--text)', padding: 20 }}>
      <div style={{ ...card, ...spacing }}>{children}</div>
    </div>
  );
}

export const cardTitle: JSX.CSSProperties = { margin: 0, font: `700 17px ${PROSE}` };
export const cardText: JSX.CSSProperties = { margin: 0, font: `400 13px ${PROSE}`, color: 'var(--dim)' };

/** The filled accent button of the signed-out screens. */
export const primaryButton: JSX.CSSProperties = {
  padding: '10px 14px',
  borderRadius: 10,
  border: 'none',
  cursor: 'pointer',
  background: 'var(--accent)',
  color: '#0b0d11',
  font: `650 13px ${PROSE}`,
};
