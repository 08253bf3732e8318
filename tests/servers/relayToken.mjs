// Relay tokens: the stand-in service signs a room and a role with a secret it shares with the
// relay, so the relay checks them without asking the service, also after a restart.
import { createHmac, timingSafeEqual } from 'node:crypto';

/** @typedef {'write' | 'read'} RelayRole */

/** Environment variable through which the relay receives the shared secret. */
export const RELAY_SECRET_ENV = 'TOVREN_RELAY_SECRET';

/** @param {string} secret @param {string} payload */
const signature = (secret, payload) => createHmac('sha256', secret).update(payload).digest('base64url');

/**
 * @param {string} secret
 * @param {string} room
 * @param {RelayRole} role
 */
export function signRelayToken(secret, room, role) {
  const payload = Buffer.from(JSON.stringify({ room, role })).toString('base64url');
  return `${payload}.${signature(secret, payload)}`;
}

/**
 * The role a token grants in a room, or null when it is not one of ours for that room.
 * @param {string} secret
 * @param {string | null} token
 * @param {string} room
 * @returns {RelayRole | null}
 */
export function verifyRelayToken(secret, token, room) {
  if (!token) return null;
  const [payload, given, ...rest] = token.split('.');
  if (!payload || !given || rest.length > 0) return null;
  const expected = Buffer.from(signature(secret, payload));
  const actual = Buffer.from(given);
  if (expected.length !== actual.length || !timingSafeEqual(expected, actual)) return null;
  try {
    const claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8'));
    if (claims?.room !== room) return null;
    return claims.role === 'write' || claims.role === 'read' ? claims.role : null;
  } catch {
    return null;
  }
}
