// Signing out of the hosted service.
import { currentUser, storeNativeToken } from './service';

/** Placeholder until sign-in lands: forgets the session here; the service is not told yet. */
export async function signOut(): Promise<void> {
  storeNativeToken(null);
  currentUser.value = null;
}
