// A share's join code waits in session storage while a signed-out web visitor
// signs in; the address loses it so a reload or a copied link does not carry it.

export const JOIN_STORAGE_KEY = 'tovren.join';

function addressJoinCode(): string | null {
  return new URLSearchParams(location.search).get('join') || null;
}

/** The code this page was opened for: the address wins over an earlier stored one. */
export function initialJoinCode(): string | null {
  try {
    return addressJoinCode() ?? (sessionStorage.getItem(JOIN_STORAGE_KEY) || null);
  } catch {
    return null;
  }
}

/** Moves a code from the address into session storage and drops the query from the address. */
export function keepJoinCodeFromAddress(): void {
  try {
    const code = addressJoinCode();
    if (!code) return;
    // Stored before the address is cleaned, so a storage failure leaves the code in the address.
    sessionStorage.setItem(JOIN_STORAGE_KEY, code);
    history.replaceState(history.state, '', location.pathname);
  } catch {
    // No storage or no history: the code stays where it was.
  }
}

/** Reads and forgets the waiting code; null when there is none or storage is unavailable. */
export function takeStoredJoinCode(): string | null {
  try {
    const code = sessionStorage.getItem(JOIN_STORAGE_KEY);
    sessionStorage.removeItem(JOIN_STORAGE_KEY);
    return code || null;
  } catch {
    return null;
  }
}
