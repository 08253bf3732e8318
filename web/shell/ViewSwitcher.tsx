// Shows the view the user chose. The Changes view and the Sync panel load on first use, with a
// spinner in their place meanwhile; a module that fails to load keeps its spinner for the page.
import { EditorPane } from '../editor/EditorPane';
import { lazyComponent } from './lazyComponent';
import { activeView } from './store';

export function ViewSpinner() {
  return (
    <div class="tv-view-spinner">
      <div role="progressbar" aria-label="Loading" class="tv-view-spinner-ring" />
    </div>
  );
}

export const lazyViews = {
  diff: lazyComponent(() => import('../vcs/Diff'), ViewSpinner),
  devices: lazyComponent(() => import('../account/Devices'), ViewSpinner),
};

export function ViewSwitcher() {
  const view = activeView.value;
  if (view === 'editor') return <EditorPane />;
  const View = lazyViews[view];
  return <View />;
}
