// ACCOUNT in the shells while nobody is signed in: sign-in through the default browser.
import { signIn } from '../../account/signIn';
import { SectionTitle } from './SectionTitle';

export function SignInSection() {
  return (
    <section>
      <SectionTitle>ACCOUNT</SectionTitle>
      <p class="tv-settings-signin-text">
        Sign in to sync your workspace across devices, configure AI prediction, and share files. We'll open your
        browser, then bring you back to Tovren.
      </p>
      <button type="button" class="tv-settings-button tv-settings-primary" onClick={() => signIn('github')}>
        Sign in with GitHub
      </button>
      <button type="button" class="tv-settings-button tv-settings-outlined" onClick={() => signIn('google')}>
        Sign in with Google
      </button>
    </section>
  );
}
