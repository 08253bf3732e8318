// The one line under the owner's link settings that says who can open the link and do what.
import type { ShareRole, ViewAccess } from './collabSession';

const HINTS: Record<ViewAccess, Record<ShareRole, string>> = {
  signin: {
    read: 'Only people signed into Tovren can view this link.',
    write: 'Only people signed into Tovren can view · editing requires sign-in.',
  },
  passcode: {
    read: 'Anyone with the link AND the passcode can view — no account needed.',
    write: 'Anyone with the link AND the passcode can view (no account) · editing requires sign-in.',
  },
  anyone: {
    read: 'Anyone with the link can view — no account needed.',
    write: 'Anyone with the link can view without an account · editing requires sign-in.',
  },
};

export const UNPROTECTED_HINT =
  'Not protected yet — type a passcode and tap Set. Until then this link uses the access below.';

export function shareHint(editingPasscode: boolean, access: ViewAccess, role: ShareRole): string {
  if (editingPasscode && access !== 'passcode') return UNPROTECTED_HINT;
  return HINTS[access][role];
}
