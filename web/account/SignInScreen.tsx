// Signed-out web visitors land here. The provider buttons arrive with sign-in itself.
import { CenteredCard, cardText, cardTitle } from './CenteredCard';

export function SignInScreen() {
  return (
    <CenteredCard>
      <h1 style={cardTitle}>Sign in to Tovren</h1>
      <p style={cardText}>Your private workspace, synced across the web.</p>
    </CenteredCard>
  );
}
