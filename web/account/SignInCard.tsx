// What the Sync panel shows in the shells while nobody is known to be signed in.
import { signIn } from './signIn';

export function SignInCard() {
  return (
    <div class="tv-sync-signin">
      <div class="tv-sync-signin-card">
        <h2 class="tv-sync-signin-title">Sign in to Tovren</h2>
        <p class="tv-sync-signin-text">
          Sync your workspace across devices. We'll open your browser to sign in, then bring you back to Tovren.
        </p>
        <button type="button" class="tv-sync-primary" onClick={() => signIn('github')}>
          Sign in with GitHub
        </button>
      </div>
    </div>
  );
}
