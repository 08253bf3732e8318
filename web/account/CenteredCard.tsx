// The full-window layer with one centred card that the signed-out web screens share.
import type { ComponentChildren } from 'preact';
import { fullScreenLayer } from '../shell/fullScreenLayer';

export function CenteredCard({ children }: { children: ComponentChildren }) {
  return (
    <div style={{ ...fullScreenLayer, color: 'var(--text)', padding: 20 }}>
      <div
        style={{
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
        }}
      >
        {children}
      </div>
    </div>
  );
}

export const cardTitle = { margin: 0, fontSize: 19, fontWeight: 700 } as const;
export const cardText = { margin: 0, fontSize: 13, color: 'var(--dim)' } as const;
