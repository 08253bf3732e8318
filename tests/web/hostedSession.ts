// The hosted page on the stand-in service's origin, signed in with a session cookie of its own.
import { SESSION_COOKIE, startHostedService } from '../servers/hostedService.mjs';

export async function startSignedInPage() {
  const service = await startHostedService();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(`${service.url}/app`);
  const token = service.createSession({ name: 'Ada', email: 'a@x', avatar_url: null });
  document.cookie = `${SESSION_COOKIE}=${token}; path=/`;
  return { service, token };
}
