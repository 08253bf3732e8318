// The hosted web app's screen for signed-out visitors: sign-in with the providers the service offers.
import { useEffect } from 'preact/hooks';
import { CenteredCard, PROSE } from './CenteredCard';
import { LogoMark } from './LogoMark';
import { GitHubMark, GoogleMark } from './providerMarks';
import { authConfig, loadAuthConfig } from './service';
import { signIn } from './signIn';
import './signInScreen.css';

/**
 * This screen is the only way into the web app, so a failed load of the options must not leave
 * it without buttons for good: while they are unknown, ask again whenever the window regains focus.
 */
function useSignInOptions(): void {
  useEffect(() => {
    const retry = () => {
      if (authConfig.peek() === null) void loadAuthConfig();
    };
    retry();
    window.addEventListener('focus', retry);
    return () => window.removeEventListener('focus', retry);
  }, []);
}

export default function SignInScreen() {
  useSignInOptions();
  const config = authConfig.value;
  return (
    <CenteredCard spacing={{ gap: 0, padding: '34px 30px 30px' }}>
      <LogoMark size={46} radius={13} glyph={26} style={{ marginBottom: 18, boxShadow: '0 8px 24px -8px var(--accent-soft)' }} />
      <h1 style={{ margin: 0, font: `700 19px ${PROSE}` }}>Sign in to Tovren</h1>
      <p style={{ margin: '7px 0 24px', font: `400 13px ${PROSE}`, color: 'var(--dim)', textAlign: 'center' }}>
        Your private workspace, synced across the web.
      </p>
      {config?.github && (
        <button type="button" class="tv-provider" onClick={() => signIn('github')}>
          <GitHubMark />
          Continue with GitHub
        </button>
      )}
      {config?.google && (
        <button type="button" class="tv-provider" onClick={() => signIn('google')}>
          <GoogleMark />
          Continue with Google
        </button>
      )}
      {config && !config.github && !config.google && (
        <p style={{ margin: 0, font: `400 12.5px ${PROSE}`, color: 'var(--dim)', textAlign: 'center' }}>
          No sign-in methods are configured yet.
        </p>
      )}
    </CenteredCard>
  );
}
