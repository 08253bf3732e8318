// Signing in to the hosted service: a page navigation on the web; in the shells the default
// browser with a proof key, finished by a "tovren:" link that carries a one-time code.
import { isWeb } from '../shell/platform';
import { createPkcePair } from './pkce';
import { apiFetch, isJsonObject, loadCurrentUser, SERVICE_BASE_URL, storeNativeToken } from './service';

export type Provider = 'github' | 'google';

const VERIFIER_KEY = 'tovren.native.pkce_verifier';

export const OPEN_FAILED = '[tovren] native OAuth open failed:';

/** Starts sign-in and returns at once. */
export function signIn(provider: Provider): void {
  if (isWeb) {
    window.location.href = `/api/auth/${provider}`;
    return;
  }
  void openBrowserSignIn(provider);
}

async function openBrowserSignIn(provider: Provider): Promise<void> {
  try {
    const { verifier, challenge } = await createPkcePair();
    // Kept before the browser opens: the callback may come after a restart. A newer sign-in replaces it.
    localStorage.setItem(VERIFIER_KEY, verifier);
    const { openUrl } = await import('../bridge/opener');
    await openUrl(`${SERVICE_BASE_URL}/api/auth/${provider}?native=1&challenge=${encodeURIComponent(challenge)}`);
  } catch (error) {
    console.error(OPEN_FAILED, error);
  }
}

/** The pending sign-in's verifier, removed as it is read so that a code is exchanged once. */
function takeVerifier(): string {
  try {
    const verifier = localStorage.getItem(VERIFIER_KEY) ?? '';
    localStorage.removeItem(VERIFIER_KEY);
    return verifier;
  } catch {
    return '';
  }
}

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/**
 * Finishes a sign-in from a "tovren:" link. Only a code exchanged with the pending verifier
 * signs in: a link carrying a session token is ignored, since any page the user visits could
 * open one and sign the program in to another account.
 */
export async function handleAuthCallback(url: string): Promise<void> {
  const link = parseUrl(url);
  if (!link || link.protocol !== 'tovren:') return;
  const code = link.searchParams.get('code');
  if (!code) return;
  const verifier = takeVerifier();
  if (!verifier) return;
  try {
    const response = await apiFetch('/api/auth/exchange', {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify({ code, verifier }),
    });
    if (!response.ok) return;
    const answer: unknown = await response.json();
    if (!isJsonObject(answer) || typeof answer.token !== 'string' || answer.token === '') return;
    storeNativeToken(answer.token);
    void loadCurrentUser();
  } catch {
    // Unreachable service or a broken answer: the user starts again; nothing is shown.
  }
}
