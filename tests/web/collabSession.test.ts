import { beforeEach, describe, expect, it } from 'vitest';
import * as session from '../../web/account/collabSession';

const snapshot = () => ({
  active: session.collabActive.value,
  file: session.collabFile.value,
  room: session.collabRoom.value,
  role: session.collabRole.value,
  shareUrl: session.shareUrl.value,
  linkRole: session.linkRole.value,
  linkViewAccess: session.linkViewAccess.value,
  passcodeDraft: session.passcodeDraft.value,
  collaborators: session.collaborators.value,
});

const idle = {
  active: false,
  file: null,
  room: null,
  role: 'write',
  shareUrl: null,
  linkRole: 'write',
  linkViewAccess: 'anyone',
  passcodeDraft: '',
  collaborators: [],
};

beforeEach(() => session.endCollabSession());

describe('collaboration session', () => {
  it('ignores a second start while one session runs', () => {
    session.startCollabSession({ file: 'shared/c1/notes.md', room: 'r1', role: 'read' });
    session.startCollabSession({ file: 'a.ts', room: 'r2', role: 'write', shareUrl: 'https://x/app?join=c2' });
    expect(snapshot()).toMatchObject({ active: true, file: 'shared/c1/notes.md', room: 'r1', role: 'read', shareUrl: null });
  });

  it('ending a session resets the link settings and the participants', () => {
    session.startCollabSession({ file: 'a.ts', room: 'r', role: 'write', shareUrl: 'https://x/app?join=c' });
    session.linkRole.value = 'read';
    session.linkViewAccess.value = 'passcode';
    session.passcodeDraft.value = 'secret1';
    session.collaborators.value = [{ user: 'Guest', initials: 'G', color: '#3ddc97' }];
    session.endCollabSession();
    expect(snapshot()).toEqual(idle);
  });

  it('points at the relay room endpoint', () => {
    expect(new URL(session.syncServerUrl.value)).toMatchObject({ protocol: 'wss:', pathname: '/room' });
  });
});
