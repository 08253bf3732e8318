// Client of the service's share calls: making, revoking and redeeming share links, and the
// public lookups of the viewer. None of them throws; failures answer null, false or a reason.
import { ACCEPT_JSON, apiFetch, isJsonObject } from './service';
import type { ShareRole, ViewAccess } from './collabSession';

export interface ShareRequest {
  path: string;
  role: ShareRole;
  viewAccess: ViewAccess;
  passcode?: string;
}

export interface ShareLink {
  role: ShareRole;
  viewAccess: ViewAccess;
  room: string;
  url: string;
  code: string;
}

export interface RedeemedShare {
  owner: boolean;
  path: string;
  room: string;
  name: string;
  role: ShareRole;
}

export type RedeemResult = { ok: true; redeemed: RedeemedShare } | { ok: false; needPasscode: boolean };

/** A link limited to signed-in users or to a passcode carries neither token nor room. */
export interface PublicShare {
  access: string;
  token?: string | null;
  room?: string;
  name?: string;
  role?: ShareRole;
}

export type PublicUnlockResult =
  | ({ ok: true } & Omit<PublicShare, 'access'>)
  | { ok: false; error: 'rate' | 'gone' | 'wrong' };

const MAX_PASSCODE_LENGTH = 128;
const MIN_PASSCODE_LENGTH = 6;
export { MAX_PASSCODE_LENGTH, MIN_PASSCODE_LENGTH };

function postJson(path: string, body: object): Promise<Response> {
  return apiFetch(path, {
    method: 'POST',
    headers: { ...ACCEPT_JSON, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
}

/** The JSON object of a body; anything else, an unparsable body included, counts as empty. */
async function jsonObject(response: Response): Promise<Record<string, unknown>> {
  try {
    const body: unknown = await response.json();
    return isJsonObject(body) ? body : {};
  } catch {
    return {};
  }
}

const isText = (value: unknown): value is string => typeof value === 'string';

/** Any role the service names other than "write" only lets the user read. */
function roleOf(value: unknown): ShareRole {
  return value === 'write' ? 'write' : 'read';
}

export async function createShare(
  path: string,
  role: ShareRole = 'write',
  viewAccess: ViewAccess = 'anyone',
  passcode?: string,
): Promise<ShareLink | null> {
  const request: ShareRequest = { path, role, viewAccess };
  if (viewAccess === 'passcode' && passcode !== undefined) request.passcode = passcode;
  try {
    const response = await postJson('/api/shares', request);
    if (!response.ok) return null;
    const body = await jsonObject(response);
    if (!isText(body.room) || !isText(body.url) || !isText(body.code)) return null;
    const access = body.viewAccess === 'passcode' || body.viewAccess === 'signin' ? body.viewAccess : 'anyone';
    return { role: roleOf(body.role), viewAccess: access, room: body.room, url: body.url, code: body.code };
  } catch {
    return null;
  }
}

export async function revokeShare(body: { code: string } | { room: string }): Promise<boolean> {
  try {
    return (await postJson('/api/shares/revoke', body)).ok;
  } catch {
    return false;
  }
}

export const revokeShareByCode = (code: string): Promise<boolean> => revokeShare({ code });
export const revokeShareByRoom = (room: string): Promise<boolean> => revokeShare({ room });

export async function redeemShare(code: string, passcode?: string): Promise<RedeemResult> {
  try {
    const response = await postJson('/api/shares/redeem', passcode === undefined ? { code } : { code, passcode });
    const body = await jsonObject(response);
    if (response.ok) {
      if (!isText(body.path) || !isText(body.room) || !isText(body.name)) return { ok: false, needPasscode: false };
      return {
        ok: true,
        redeemed: { owner: body.owner === true, path: body.path, room: body.room, name: body.name, role: roleOf(body.role) },
      };
    }
    const asks = (response.status === 401 || response.status === 403) && body.needPasscode === true;
    return { ok: false, needPasscode: asks };
  } catch {
    return { ok: false, needPasscode: false };
  }
}

export async function fetchPublicShare(code: string): Promise<PublicShare | null> {
  try {
    const response = await apiFetch(`/api/shares/public?code=${encodeURIComponent(code)}`, { headers: ACCEPT_JSON });
    if (!response.ok) return null;
    const body: unknown = await response.json();
    return isJsonObject(body) ? (body as unknown as PublicShare) : null;
  } catch {
    return null;
  }
}

export async function unlockPublicShare(code: string, passcode: string): Promise<PublicUnlockResult> {
  try {
    const response = await postJson('/api/shares/public', { code, passcode });
    if (response.ok) return { ok: true, ...(await jsonObject(response)) } as PublicUnlockResult;
    if (response.status === 429) return { ok: false, error: 'rate' };
    if (response.status === 404 || response.status === 410) return { ok: false, error: 'gone' };
    return { ok: false, error: 'wrong' };
  } catch {
    return { ok: false, error: 'wrong' };
  }
}

/** The `join` query value of a URL text, or null (also for a text that is not a URL). */
export function joinCodeFromUrl(text: string): string | null {
  try {
    return new URL(text).searchParams.get('join');
  } catch {
    return null;
  }
}
