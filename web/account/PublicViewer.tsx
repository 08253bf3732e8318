// A signed-out visitor who opened a share link. Viewing the document itself arrives
// with sharing; until then the visitor can only go on to sign in.
import { CenteredCard, cardText, cardTitle } from './CenteredCard';

export interface PublicViewerProps {
  code: string;
  onSignIn: () => void;
}

export default function PublicViewer({ onSignIn }: PublicViewerProps) {
  return (
    <CenteredCard>
      <h1 style={cardTitle}>Shared document</h1>
      <p style={cardText}>Sign in to open this shared document.</p>
      <button
        type="button"
        onClick={onSignIn}
        style={{
          width: '100%',
          padding: '10px 14px',
          borderRadius: 10,
          border: 'none',
          cursor: 'pointer',
          background: 'var(--accent)',
          color: '#0b0d11',
          font: '650 13px Patrick Hand, system-ui, sans-serif',
        }}
      >
        Sign in to view
      </button>
    </CenteredCard>
  );
}
