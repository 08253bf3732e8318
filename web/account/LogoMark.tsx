// The product's mark: the logo glyph on an accent square. One glyph at every size.
import type { JSX } from 'preact';

export interface LogoMarkProps {
  size: number;
  /** Defaults to 0.3 of the size. */
  radius?: number;
  /** The glyph's size; defaults to 0.62 of the square's. */
  glyph?: number;
  style?: JSX.CSSProperties;
}

export function LogoMark({ size, radius = size * 0.3, glyph = size * 0.62, style }: LogoMarkProps) {
  return (
    <div
      aria-hidden="true"
      style={{
        width: size,
        height: size,
        flexShrink: 0,
        borderRadius: radius,
        background: 'var(--accent)',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        ...style,
      }}
    >
      {/* A "T" with a faint caret beside it: the text and the continuation the editor offers. */}
      <svg width={glyph} height={glyph} viewBox="0 0 24 24" fill="none" stroke="#0b0d11" stroke-linecap="round">
        <path d="M4.5 5.5h11M10 5.5v13" stroke-width="2.6" />
        <path d="M17.5 11v7.5" stroke-width="2.2" opacity=".55" />
      </svg>
    </div>
  );
}
