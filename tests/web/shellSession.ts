// Fresh interface modules of a desktop shell that talks to a stand-in service, signed in with a
// new session of its own, or without a stored token.
import { vi } from 'vitest';
import type { startHostedService } from '../servers/hostedService.mjs';
import { MemoryStorage } from './memoryStorage';

export const SHELL_USER = { name: 'Ada', email: 'ada@example.com', avatar_url: null };

export async function loadShellSession(service: Awaited<ReturnType<typeof startHostedService>>, signedIn = true) {
  vi.resetModules();
  vi.stubEnv('VITE_TOVREN_SERVICE_BASE_URL', service.url);
  vi.stubGlobal('localStorage', new MemoryStorage());
  const token = service.createSession(SHELL_USER);
  const account = await import('../../web/account/service');
  if (signedIn) account.storeNativeToken(token);
  account.currentUser.value = SHELL_USER;
  return { token, account };
}
