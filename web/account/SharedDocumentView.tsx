// The live, read-only document of an open share link: a header with the file's name and a way
// to sign in, and the text as it arrives, markdown rendered.
import { useSignal } from '@preact/signals';
import { useLayoutEffect } from 'preact/hooks';
import { handleRenderedLinkClick } from '../editor/markdownLinks';
import { markdownStyles } from '../editor/markdownStyles';
import { useMarkdownPreview } from '../editor/useMarkdownPreview';
import { PROSE, primaryButton } from './CenteredCard';
import { LogoMark } from './LogoMark';

export const VIEWER_RENDER_DELAY_MS = 160;

interface SharedDocumentViewProps {
  name: string;
  canEdit: boolean;
  isMarkdown: boolean;
  text: string;
  onSignIn: () => void;
}

function SignInButton({ canEdit, onSignIn }: { canEdit: boolean; onSignIn: () => void }) {
  const shape = { padding: '7px 13px', marginLeft: 'auto', flexShrink: 0 };
  return canEdit ? (
    <button type="button" onClick={onSignIn} style={{ ...primaryButton, ...shape, font: `650 12px ${PROSE}` }}>
      Sign in to edit
    </button>
  ) : (
    <button
      type="button"
      onClick={onSignIn}
      style={{
        ...shape,
        borderRadius: 8,
        border: '1px solid var(--border)',
        background: 'transparent',
        color: 'var(--dim)',
        cursor: 'pointer',
        font: `600 12px ${PROSE}`,
      }}
    >
      Sign in
    </button>
  );
}

function DocumentBody({ text, isMarkdown }: { text: string; isMarkdown: boolean }) {
  const source = useSignal(text);
  useLayoutEffect(() => {
    source.value = text;
  }, [text]);
  const rendered = useMarkdownPreview(source, isMarkdown, VIEWER_RENDER_DELAY_MS);
  if (text === '') {
    return (
      <div style={{ height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center', font: `400 13.5px ${PROSE}`, color: 'var(--dim)' }}>
        Nothing to show yet.
      </div>
    );
  }
  if (isMarkdown) {
    return (
      <>
        <style>{markdownStyles}</style>
        <div
          style={{ padding: '28px 26px', fontFamily: PROSE }}
          onClick={(event) => handleRenderedLinkClick(event)}
          dangerouslySetInnerHTML={{ __html: rendered }}
        />
      </>
    );
  }
  return (
    <pre
      style={{
        margin: 0,
        padding: '22px 24px',
        font: "400 13px/1.6 'JetBrains Mono', monospace",
        color: 'var(--text)',
        whiteSpace: 'pre-wrap',
        overflowWrap: 'anywhere',
      }}
    >
      {text}
    </pre>
  );
}

export function SharedDocumentView({ name, canEdit, isMarkdown, text, onSignIn }: SharedDocumentViewProps) {
  return (
    <div style={{ position: 'fixed', inset: 0, display: 'flex', flexDirection: 'column', background: 'var(--bg)', color: 'var(--text)' }}>
      <header
        style={{
          height: 50,
          flexShrink: 0,
          padding: '0 14px',
          borderBottom: '1px solid var(--border)',
          background: 'var(--panel)',
          display: 'flex',
          alignItems: 'center',
          gap: 10,
        }}
      >
        <LogoMark size={26} />
        <span style={{ font: `650 14px ${PROSE}`, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', minWidth: 0 }}>
          {name || 'Shared document'}
        </span>
        <span
          style={{
            flexShrink: 0,
            font: `600 10px ${PROSE}`,
            letterSpacing: '0.04em',
            color: 'var(--dim)',
            border: '1px solid var(--border)',
            borderRadius: 6,
            padding: '2px 7px',
          }}
        >
          READ-ONLY
        </span>
        <SignInButton canEdit={canEdit} onSignIn={onSignIn} />
      </header>
      <main style={{ flex: 1, minHeight: 0, overflow: 'auto' }}>
        <DocumentBody text={text} isMarkdown={isMarkdown} />
      </main>
    </div>
  );
}
