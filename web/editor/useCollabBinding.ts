// Binds the editor to the collaboration session's room while the session's file is the active
// one: starts the engine, brings the editor to the room's text, installs the binding and keeps
// the collaborator list; tears it all down when any of the session's signals or the file change.
import { Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { useEffect } from 'preact/hooks';
import type { CollabHandle } from '../account/collab';
import { claimNewShare, collabConnecting } from '../account/collabSession';
import { collaboratorName } from '../account/savePipeline';
import {
  accent,
  collabActive,
  collabFile,
  collabRole,
  collabRoom,
  collaborators,
  currentEditor,
  shareUrl,
  syncServerUrl,
} from '../shell/store';
import { keepSnapshot } from '../vcs/localStore';
import { paneReplacement } from './changeGuard';
import { claimForCollab } from './collabClaim';
import { setCollabExtension, setEditorEditable } from './createEditor';

export function useCollabBinding(editor: EditorView | null, path: string): void {
  const active = collabActive.value;
  const file = collabFile.value;
  const room = collabRoom.value;
  const role = collabRole.value;
  const serverUrl = syncServerUrl.value;

  useEffect(() => {
    // Right after a change of file the pane may still hand over the old, destroyed editor.
    if (!active || !editor || !room || file !== path || editor !== currentEditor.peek()) return;
    const view = editor;
    const readOnly = role === 'read';
    let tornDown = false;
    let handle: CollabHandle | null = null;
    let unsubscribe = () => {};
    const stale = () => tornDown || currentEditor.peek() !== view;

    claimForCollab(view);
    // Until the editor holds the room's text, whatever was typed would be replaced by it.
    setEditorEditable(view, false);
    collabConnecting.value = true;

    void (async () => {
      try {
        const collab = await import('../account/collab');
        if (stale()) return;
        // Only the owner seeds an empty room: two guests that both found it empty would each
        // insert their text, and the room would hold it twice.
        const owner = shareUrl.peek() !== null;
        const started = await collab.startCollab({
          roomId: room,
          serverUrl,
          user: { name: collaboratorName() },
          color: accent.peek(),
          getInitialDoc: owner ? () => view.state.doc.toString() : undefined,
        });
        if (stale()) {
          started.destroy();
          return;
        }
        handle = started;
        await started.whenReady;
        if (stale()) return;
        const shared = started.text.toString();
        const own = view.state.doc.toString();
        const newShare = claimNewShare();
        if (own !== shared && newShare) {
          // A share just made starts from the owner's text, in one change out of the owner's undo;
          // the room's older text, which exists nowhere else, stays restorable from the history.
          if (shared !== '') keepSnapshot(path, shared);
          collab.seedSharedText(started.text, own);
        } else if (own !== shared) {
          // The editor's older text (a guest's placeholder, an owner's copy from before a tab
          // switch or from another device) stays restorable from the history.
          if (own !== '') keepSnapshot(path, own);
          view.dispatch({
            changes: { from: 0, to: view.state.doc.length, insert: shared },
            annotations: [paneReplacement.of(true), Transaction.addToHistory.of(false)],
          });
        }
        setCollabExtension(view, started.extension);
        if (!readOnly) setEditorEditable(view, true);
        collabConnecting.value = false;
        unsubscribe = collab.subscribeAwareness(started.awareness, (list) => {
          collaborators.value = list.map(({ user, initials, color }) => ({ user, initials, color }));
        });
      } catch (error) {
        console.error('[tovren] collaboration unavailable:', error);
      }
    })();

    return () => {
      tornDown = true;
      unsubscribe();
      if (currentEditor.peek() === view) {
        try {
          setCollabExtension(view, []);
          setEditorEditable(view, true);
        } catch {
          // The editor is on its way out; nothing to give back.
        }
      }
      handle?.destroy();
      collaborators.value = [];
      collabConnecting.value = false;
    };
  }, [active, file, room, role, serverUrl, path, editor]);
}
