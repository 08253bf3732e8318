// Signing out and the account actions of the settings drawer.
import { apiFetch, currentUser, storeNativeToken } from './service';

function endSession(): void {
  storeNativeToken(null);
  currentUser.value = null;
}

/** Tells the service, whatever it answers, then forgets the session here. */
export async function signOut(): Promise<void> {
  try {
    await apiFetch('/api/logout', { method: 'POST' });
  } catch {
    // Signed out locally all the same.
  }
  endSession();
}

/** True once the account is gone and the user signed out; false changes nothing. */
export async function deleteAccount(): Promise<boolean> {
  try {
    if (!(await apiFetch('/api/account/delete', { method: 'POST' })).ok) return false;
  } catch {
    return false;
  }
  endSession();
  return true;
}

/** True when the service erased the account's data; the session stays. */
export async function wipeAccountData(): Promise<boolean> {
  try {
    return (await apiFetch('/api/account/wipe', { method: 'POST' })).ok;
  } catch {
    return false;
  }
}
