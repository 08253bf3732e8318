// The passcode gate of a protected link.
import { useEffect, useRef } from 'preact/hooks';
import { PROSE, primaryButton } from './CenteredCard';
import type { PublicViewerModel } from './usePublicViewer';

type PasscodeFormProps = Pick<PublicViewerModel, 'passcode' | 'checking' | 'passcodeError' | 'setPasscode' | 'submitPasscode'>;

export function PasscodeForm({ passcode, checking, passcodeError, setPasscode, submitPasscode }: PasscodeFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <form onSubmit={submitPasscode} style={{ width: '100%', display: 'flex', flexDirection: 'column', gap: 9 }}>
      <input
        ref={field}
        type="password"
        class="mono"
        placeholder="Passcode"
        aria-label="Passcode"
        aria-invalid={passcodeError !== ''}
        value={passcode}
        onInput={(event) => setPasscode(event.currentTarget.value)}
        style={{
          font: "500 13px 'JetBrains Mono', monospace",
          background: 'var(--bg)',
          color: 'var(--text)',
          borderRadius: 9,
          padding: '10px 12px',
          border: '1px solid',
          borderColor: passcodeError ? 'var(--del)' : 'var(--border)',
        }}
      />
      {passcodeError && (
        <div role="alert" style={{ font: `400 12px ${PROSE}`, color: 'var(--del)', textAlign: 'left' }}>
          {passcodeError}
        </div>
      )}
      <button
        type="submit"
        disabled={checking || passcode === ''}
        style={{ ...primaryButton, width: '100%', opacity: checking ? 0.7 : undefined }}
      >
        {checking ? 'Checking…' : 'View document'}
      </button>
    </form>
  );
}
