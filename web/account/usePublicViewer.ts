// The public viewer's state: the link's lookup, the passcode gate, and the room joined as a guest
// that only reads. Every late continuation first checks that the viewer is still there.
import { useEffect, useRef, useState } from 'preact/hooks';
import { isMarkdownPath } from '../shell/paths';
import { accent, syncServerUrl } from '../shell/store';
import type { CollabHandle } from './collab';
import type { ShareRole } from './collabSession';
import { fetchPublicShare, unlockPublicShare, type PublicShare } from './shares';

export type PublicViewerState = 'loading' | 'error' | 'needSignin' | 'needPasscode' | 'ready';

export const GUEST_NAME = 'Guest';
export const RATE_LIMITED = 'Too many tries — wait a minute.';
export const WRONG_PASSCODE = 'Incorrect passcode.';

/** What one mounted viewer holds outside its rendered state. */
interface Life {
  gone: boolean;
  checking: boolean;
  handle: CollabHandle | null;
  unwatch: () => void;
}

export interface PublicViewerModel {
  state: PublicViewerState;
  name: string;
  canEdit: boolean;
  isMarkdown: boolean;
  text: string;
  passcode: string;
  checking: boolean;
  passcodeError: string;
  setPasscode: (text: string) => void;
  submitPasscode: (event: Event) => void;
}

export function usePublicViewer(code: string): PublicViewerModel {
  const [state, setState] = useState<PublicViewerState>('loading');
  const [name, setName] = useState('');
  const [role, setRole] = useState<ShareRole | undefined>(undefined);
  const [text, setText] = useState('');
  const [passcode, setPasscode] = useState('');
  const [checking, setChecking] = useState(false);
  const [passcodeError, setPasscodeError] = useState('');
  const life = useRef<Life | null>(null);

  async function joinPublicRoom(current: Life, share: Omit<PublicShare, 'access'>): Promise<void> {
    const shownName = share.name ?? '';
    setName(shownName);
    setRole(share.role);
    try {
      const collab = await import('./collab');
      if (current.gone) return;
      // No seeding: a viewer never changes the room's text, also when the room is empty. A
      // missing token stays missing; the viewer has no session to fetch one with.
      const handle = await collab.startCollab({
        roomId: share.room ?? '',
        serverUrl: syncServerUrl.peek(),
        user: { name: GUEST_NAME },
        color: accent.peek(),
        token: share.token ?? null,
      });
      if (current.gone) {
        handle.destroy();
        return;
      }
      current.handle = handle;
      const copy = () => {
        if (!current.gone) setText(handle.text.toString());
      };
      handle.text.observe(copy);
      current.unwatch = () => handle.text.unobserve(copy);
      setState('ready');
      copy();
      void handle.whenReady.then(copy);
    } catch {
      if (!current.gone) setState('ready');
    }
  }

  useEffect(() => {
    const current: Life = { gone: false, checking: false, handle: null, unwatch: () => {} };
    life.current = current;
    setState('loading');
    setPasscode('');
    setPasscodeError('');
    void fetchPublicShare(code).then((share) => {
      if (current.gone) return;
      if (!share) setState('error');
      else if (share.access === 'signin') setState('needSignin');
      else if (share.access === 'passcode') setState('needPasscode');
      else void joinPublicRoom(current, share);
    });
    return () => {
      current.gone = true;
      current.unwatch();
      current.handle?.destroy();
      current.handle = null;
    };
  }, [code]);

  function submitPasscode(event: Event): void {
    event.preventDefault();
    const current = life.current;
    const typed = passcode;
    if (!current || current.checking || typed === '') return;
    current.checking = true;
    setChecking(true);
    setPasscodeError('');
    void unlockPublicShare(code, typed).then((result) => {
      if (current.gone) return;
      current.checking = false;
      setChecking(false);
      if (!result.ok) {
        if (result.error === 'gone') setState('error');
        else setPasscodeError(result.error === 'rate' ? RATE_LIMITED : WRONG_PASSCODE);
        return;
      }
      setState('loading');
      void joinPublicRoom(current, result);
    });
  }

  return {
    state,
    name,
    canEdit: role === 'write',
    isMarkdown: isMarkdownPath(name),
    text,
    passcode,
    checking,
    passcodeError,
    setPasscode,
    submitPasscode,
  };
}
