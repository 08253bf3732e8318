// Links the program is opened with in the shells: app links with a join code join a shared
// file, everything else goes to the sign-in callback.
import { isWeb } from '../shell/platform';
import { queueNativeJoin } from './joining';
import { handleAuthCallback } from './signIn';

export const DEEP_LINK_INIT_FAILED = '[tovren] deep-link init failed:';

export async function handleDeepLink(url: string): Promise<void> {
  let link: URL;
  try {
    link = new URL(url);
  } catch {
    return;
  }
  const join = link.searchParams.get('join');
  if (join && (link.protocol === 'https:' || link.protocol === 'http:')) {
    queueNativeJoin(join);
    return;
  }
  await handleAuthCallback(url);
}

function handleAll(urls: unknown): void {
  if (!Array.isArray(urls)) return;
  for (const url of urls) if (typeof url === 'string') void handleDeepLink(url);
}

/** Handles the link the program was started with, then every later one. Shells only. */
export async function initDeepLinks(): Promise<void> {
  if (isWeb) return;
  try {
    const deepLink = await import('../bridge/deepLink');
    handleAll(await deepLink.getCurrent().catch(() => null));
    await deepLink.onOpenUrl(handleAll);
  } catch (error) {
    console.error(DEEP_LINK_INIT_FAILED, error);
  }
}
