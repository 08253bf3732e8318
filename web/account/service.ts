// Client of the hosted service: where it is, how requests are authenticated, and who is signed in.
import { signal } from '@preact/signals';
import { DEPLOYMENT } from '../deployment';
import { isWeb } from '../shell/platform';

/** Builds for tests against a loopback stand-in may point the shells elsewhere. */
const configuredBase: unknown = import.meta.env.VITE_TOVREN_SERVICE_BASE_URL;

/** The service's origin in the shells, without a trailing "/". On the web requests stay relative. */
export const SERVICE_BASE_URL: string = (
  typeof configuredBase === 'string' && configuredBase !== '' ? configuredBase : DEPLOYMENT.hostedAppOrigin
).replace(/\/+$/, '');

const TOKEN_KEY = 'tovren.native.token';

/** The signed-in account as "/api/me" answers it; fields beyond these are carried along. */
export interface User {
  name?: string;
  email?: string;
  avatar_url?: string | null;
  [field: string]: unknown;
}

export interface AuthConfig {
  github: boolean;
  google: boolean;
}

/** undefined while unknown, null when signed out. */
export const currentUser = signal<User | null | undefined>(undefined);

export const authConfig = signal<AuthConfig | null>(null);

export const ACCEPT_JSON: Readonly<Record<string, string>> = { accept: 'application/json' };

/** Request options for a JSON body; fields whose value is undefined are left out. */
export function jsonRequest(method: string, body: object): RequestInit {
  return { method, headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) };
}

export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function readNativeToken(): string | null {
  if (isWeb) return null;
  try {
    return localStorage.getItem(TOKEN_KEY) || null;
  } catch {
    return null;
  }
}

export function storeNativeToken(token: string | null): void {
  try {
    if (token) localStorage.setItem(TOKEN_KEY, token);
    else localStorage.removeItem(TOKEN_KEY);
  } catch {
    // Storage that is disabled or full drops the write; the session then lasts this run only.
  }
}

/** True in a shell that holds no session token: calls that need a session are not sent. */
export function signedOutInShell(): boolean {
  return !isWeb && readNativeToken() === null;
}

export function apiFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const servicePath = path.startsWith('/') ? path : `/${path}`;
  if (isWeb) return fetch(servicePath, { ...init, credentials: 'same-origin' });
  const headers = new Headers(init.headers);
  const token = readNativeToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return fetch(SERVICE_BASE_URL + servicePath, { ...init, headers });
}

/** The JSON object of an ok answer to a GET with accept, or null for any failure. */
async function getJsonObject(path: string): Promise<Record<string, unknown> | null> {
  try {
    const response = await apiFetch(path, { headers: ACCEPT_JSON });
    if (!response.ok) return null;
    const body: unknown = await response.json();
    return isJsonObject(body) ? body : null;
  } catch {
    return null;
  }
}

export async function loadCurrentUser(): Promise<void> {
  void loadAuthConfig();
  if (signedOutInShell()) {
    currentUser.value = null;
    return;
  }
  // Taken whole: readers check the fields they show.
  currentUser.value = (await getJsonObject('/api/me')) as User | null;
}

export async function loadAuthConfig(): Promise<void> {
  if (authConfig.value !== null) return;
  const config = await getJsonObject('/api/auth/config');
  if (config !== null) authConfig.value = { github: config.github === true, google: config.google === true };
}

export function markSessionLost(): void {
  if (currentUser.value !== null) currentUser.value = null;
}
