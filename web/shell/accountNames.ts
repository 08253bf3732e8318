// How the account menu names the signed-in user. The service's answer is taken whole, so a field
// that is missing, empty or not a text counts as absent.
import type { User } from '../account/service';

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export function accountLabel(user: User): string {
  return text(user.name) ?? text(user.email) ?? 'Account';
}

/** The first code point of the name, else the e-mail, else "?", after trimming; upper case. */
export function accountInitial(user: User): string {
  const source = (text(user.name) ?? text(user.email) ?? '?').trim();
  // A code point, not a UTF-16 unit: a name that starts with an emoji keeps it whole.
  const first = source.codePointAt(0);
  return first === undefined ? '' : String.fromCodePoint(first).toUpperCase();
}

export function accountTooltip(user: User): string {
  return text(user.email) ?? accountLabel(user);
}

export function accountHeader(user: User): string {
  return text(user.name) ?? text(user.email) ?? 'Signed in';
}
