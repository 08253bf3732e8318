// The frame of the desktop program and the hosted web app: title bar, the row of rail, explorer
// and view, the status bar under the editor, and the settings drawer over them.
import { useEffect } from 'preact/hooks';
import { refreshGitHubStatus } from '../account/github';
import { ActivityRail } from './ActivityRail';
import { FileExplorer } from './FileExplorer';
import { SettingsDrawer } from './SettingsDrawer';
import { StatusBar } from './StatusBar';
import { activeView, narrow, sidebarOpen, toggleSidebar, updateNarrow } from './store';
import { TitleBar } from './TitleBar';
import { ViewSwitcher } from './ViewSwitcher';
import './mainLayout.css';

/** Inline beside the view on a wide window; floating over the rail, above a backdrop, on a narrow one. */
function ExplorerSlot() {
  if (!narrow.value) return <FileExplorer />;
  return (
    <>
      <div class="tv-explorer-backdrop" onClick={toggleSidebar} />
      <div class="tv-explorer-float">
        <FileExplorer />
      </div>
    </>
  );
}

export function MainLayout() {
  useEffect(() => {
    void refreshGitHubStatus();
    updateNarrow();
    window.addEventListener('resize', updateNarrow);
    return () => window.removeEventListener('resize', updateNarrow);
  }, []);

  const view = activeView.value;
  return (
    <div class="tv-main">
      <TitleBar />
      <div class="tv-middle">
        <ActivityRail />
        {sidebarOpen.value && view !== 'devices' && <ExplorerSlot />}
        <main class="tv-view">
          <ViewSwitcher />
        </main>
      </div>
      {view === 'editor' && <StatusBar />}
      <SettingsDrawer />
    </div>
  );
}
