// The stand-in service's share links: one room per owner and path, codes that can be revoked,
// passcodes, redemptions per account, and the relay tokens those grant.
import { createHash, randomBytes, timingSafeEqual } from 'node:crypto';
import { isObject } from './http.mjs';
import { signRelayToken } from './relayToken.mjs';

/** @typedef {import('./http.mjs').Answer} Answer */
/** @typedef {'write' | 'read'} Role */
/** @typedef {'anyone' | 'passcode' | 'signin'} ViewAccess */

/**
 * @typedef {object} Share
 * @property {string} code
 * @property {string} room
 * @property {object} owner      the owner's account
 * @property {string} path
 * @property {Role} role
 * @property {ViewAccess} viewAccess
 * @property {{ salt: string; hash: Buffer } | null} passcode
 * @property {boolean} revoked
 * @property {Set<object>} redeemedBy  accounts
 */

const ROLES = ['write', 'read'];
const ACCESS = ['anyone', 'passcode', 'signin'];
const MIN_PASSCODE = 6;
const MAX_PASSCODE = 128;
/** Wrong public passcodes per code before the service answers 429. */
const PUBLIC_ATTEMPTS = 5;

/** @param {string} error @returns {Answer} */
const badRequest = (error) => ({ status: 400, body: { error } });

/** @param {string} salt @param {string} passcode */
const passcodeHash = (salt, passcode) => createHash('sha256').update(salt).update(passcode).digest();

/** @param {Share} share @param {unknown} passcode */
function passcodeMatches(share, passcode) {
  if (!share.passcode || typeof passcode !== 'string') return false;
  return timingSafeEqual(passcodeHash(share.passcode.salt, passcode), share.passcode.hash);
}

/** @param {string} path */
const nameOf = (path) => path.split('/').filter(Boolean).at(-1) ?? path;

/** @param {string} secret the relay's */
export function createShareStore(secret) {
  /** @type {Map<string, Share>} */
  const byCode = new Map();
  /** @type {Map<object, Map<string, string>>} owner -> path -> room */
  const rooms = new Map();
  /** @type {Map<string, number>} */
  const publicMisses = new Map();

  /** @param {object} owner @param {string} path */
  function roomFor(owner, path) {
    let paths = rooms.get(owner);
    if (!paths) rooms.set(owner, (paths = new Map()));
    let room = paths.get(path);
    if (!room) paths.set(path, (room = `room-${randomBytes(8).toString('hex')}`));
    return room;
  }

  /** @param {unknown} code @returns {Share | Answer} */
  function live(code) {
    const share = typeof code === 'string' ? byCode.get(code) : undefined;
    if (!share) return { status: 404, body: { error: 'no such share' } };
    if (share.revoked) return { status: 410, body: { error: 'revoked' } };
    return share;
  }

  /** What any visitor may learn of a link; the room only comes with a token. @param {Share} share */
  const publicView = (share) => ({ name: nameOf(share.path), role: share.role });

  /** @param {Share} share */
  const roomGrant = (share) => ({ token: signRelayToken(secret, share.room, 'read'), room: share.room });

  return {
    /** @param {object} owner @param {unknown} json @param {string} origin @returns {Answer} */
    create(owner, json, origin) {
      if (!isObject(json) || typeof json.path !== 'string' || json.path === '') return badRequest('expected {path, role, viewAccess}');
      const { path, role, viewAccess, passcode } = json;
      if (typeof role !== 'string' || !ROLES.includes(role)) return badRequest('unknown role');
      if (typeof viewAccess !== 'string' || !ACCESS.includes(viewAccess)) return badRequest('unknown viewAccess');
      if (viewAccess === 'passcode') {
        if (typeof passcode !== 'string' || passcode.length < MIN_PASSCODE || passcode.length > MAX_PASSCODE) {
          return badRequest('passcode must have 6 to 128 characters');
        }
      } else if (passcode !== undefined) return badRequest('a passcode needs viewAccess "passcode"');
      const code = randomBytes(9).toString('base64url');
      const salt = randomBytes(8).toString('hex');
      /** @type {Share} */
      const share = {
        code,
        room: roomFor(owner, path),
        owner,
        path,
        role: /** @type {Role} */ (role),
        viewAccess: /** @type {ViewAccess} */ (viewAccess),
        passcode: typeof passcode === 'string' ? { salt, hash: passcodeHash(salt, passcode) } : null,
        revoked: false,
        redeemedBy: new Set(),
      };
      byCode.set(code, share);
      return {
        status: 200,
        body: { role, viewAccess, room: share.room, url: `${origin}/app?join=${encodeURIComponent(code)}`, code },
      };
    },

    /** @param {object} owner @param {unknown} json @returns {Answer} */
    revoke(owner, json) {
      if (!isObject(json)) return badRequest('expected {code} or {room}');
      const mine = [...byCode.values()].filter((s) => s.owner === owner);
      const hit = mine.filter((s) => (json.code !== undefined ? s.code === json.code : s.room === json.room));
      if (hit.length === 0) return { status: 404, body: { error: 'no such share' } };
      for (const share of hit) share.revoked = true;
      return { status: 200, body: { ok: true } };
    },

    /** @param {object} account @param {unknown} json @returns {Answer} */
    redeem(account, json) {
      if (!isObject(json)) return badRequest('expected {code, passcode?}');
      const share = live(json.code);
      if (!('code' in share)) return share;
      const base = { path: share.path, room: share.room, name: nameOf(share.path) };
      if (share.owner === account) return { status: 200, body: { owner: true, ...base, role: 'write' } };
      if (share.viewAccess === 'passcode' && !passcodeMatches(share, json.passcode)) {
        return { status: 403, body: { error: 'passcode required', needPasscode: true } };
      }
      share.redeemedBy.add(account);
      return { status: 200, body: { owner: false, ...base, role: share.role } };
    },

    /** @param {string} query @returns {Answer} */
    publicLookup(query) {
      const share = live(new URLSearchParams(query).get('code') ?? undefined);
      if (!('code' in share)) return share;
      // A gated link tells who may open it, and nothing that would open the room before that.
      if (share.viewAccess !== 'anyone') return { status: 200, body: { access: share.viewAccess, ...publicView(share) } };
      return { status: 200, body: { access: 'anyone', ...roomGrant(share), ...publicView(share) } };
    },

    /** @param {unknown} json @returns {Answer} */
    publicUnlock(json) {
      if (!isObject(json)) return badRequest('expected {code, passcode}');
      const share = live(json.code);
      if (!('code' in share)) return share;
      const misses = publicMisses.get(share.code) ?? 0;
      if (misses >= PUBLIC_ATTEMPTS) return { status: 429, body: { error: 'too many attempts' } };
      if (share.viewAccess === 'signin') return { status: 403, body: { error: 'sign-in required' } };
      if (share.viewAccess === 'passcode' && !passcodeMatches(share, json.passcode)) {
        publicMisses.set(share.code, misses + 1);
        return { status: 403, body: { error: 'wrong passcode' } };
      }
      return { status: 200, body: { ...roomGrant(share), ...publicView(share) } };
    },

    /**
     * Write for the room's owner, the redeemed role for an account that redeemed a live code of
     * the room (write wins over read), 403 otherwise.
     * @param {object} account @param {string} query @returns {Answer}
     */
    collabToken(account, query) {
      const room = new URLSearchParams(query).get('room');
      const shares = [...byCode.values()].filter((s) => s.room === room && !s.revoked);
      /** @type {Role | null} */
      let role = null;
      for (const share of shares) {
        if (share.owner === account) role = 'write';
        else if (share.redeemedBy.has(account) && role !== 'write') role = share.role;
      }
      if (room === null || role === null) return { status: 403, body: { error: 'not a participant' } };
      return { status: 200, body: { token: signRelayToken(secret, room, role) } };
    },
  };
}
