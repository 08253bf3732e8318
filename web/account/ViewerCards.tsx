// The viewer's cards for every state before the document shows.
import type { ComponentChildren } from 'preact';
import { SpinnerRing } from '../shell/SpinnerRing';
import { CenteredCard, cardText, cardTitle, primaryButton } from './CenteredCard';
import { LogoMark } from './LogoMark';

const SPIN_KEYFRAMES = '@keyframes tovren-spin { to { transform: rotate(360deg); } }';

/** The viewer brings its own keyframes, so the card turns wherever it is shown. */
export function ViewerSpinner() {
  return (
    <CenteredCard>
      <style>{SPIN_KEYFRAMES}</style>
      <SpinnerRing keyframes="tovren-spin" />
    </CenteredCard>
  );
}

export function ViewerMessage({ title, text, children }: { title: string; text: string; children: ComponentChildren }) {
  return (
    <CenteredCard>
      <LogoMark size={40} />
      <h1 style={cardTitle}>{title}</h1>
      <p style={cardText}>{text}</p>
      {children}
    </CenteredCard>
  );
}

export function PrimaryButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" onClick={onClick} style={{ ...primaryButton, width: '100%' }}>
      {label}
    </button>
  );
}
