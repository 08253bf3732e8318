// Binds the editor to the collaboration session's room while the session's file is the active
// one: starts the engine, brings the editor to the room's text, installs the binding and keeps
// the collaborator list; tears it all down when any of the session's signals or the file change.
import { Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { useEffect } from 'preact/hooks';
import type { CollabHandle } from '../account/collab';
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
    if (readOnly) setEditorEditable(view, false);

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
        if (own !== shared) {
          // What was typed before the first synchronisation, or alone between two sessions of
          // the same room, stays restorable from the history.
          if (own !== '') keepSnapshot(path, own);
          view.dispatch({
            changes: { from: 0, to: view.state.doc.length, insert: shared },
            annotations: [paneReplacement.of(true), Transaction.addToHistory.of(false)],
          });
        }
        setCollabExtension(view, started.extension);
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
          if (readOnly) setEditorEditable(view, true);
        } catch {
          // The editor is on its way out; nothing to give back.
        }
      }
      handle?.destroy();
      collaborators.value = [];
    };
  }, [active, file, room, role, serverUrl, path, editor]);
}
