// The phone and tablet layout, loaded on first use: the current tab's body over the tab bar, the
// keyboard accessory bar floating above the on-screen keyboard, and the settings drawer over them.
import { EditorPane } from '../editor/EditorPane';
import { BottomTabBar } from './BottomTabBar';
import { FilesTab } from './FilesTab';
import { KeyboardAccessoryBar } from './KeyboardAccessoryBar';
import { LazyTab } from './LazyTab';
import { SettingsDrawer } from './SettingsDrawer';
import { mobileTab } from './store';
import './mobileShell.css';

// Files and Editor are made anew each time they are shown; leaving the editor saves what is pending.
function TabBody() {
  const tab = mobileTab.value;
  if (tab === 'files') return <FilesTab />;
  if (tab === 'editor') return <EditorPane />;
  return <LazyTab tab={tab} />;
}

export default function MobileShell() {
  return (
    <div class="tv-phone">
      <div class="tv-phone-body">
        <TabBody />
      </div>
      <BottomTabBar />
      <KeyboardAccessoryBar />
      <SettingsDrawer />
    </div>
  );
}
