// The settings drawer, open while `settingsOpen` is set; its module loads on the first opening.
import { lazyComponent } from './lazyComponent';
import { settingsOpen } from './store';

const SettingsPanel = lazyComponent(() => import('./settings/SettingsPanel'), () => null);

export function SettingsDrawer() {
  return settingsOpen.value ? <SettingsPanel /> : null;
}
