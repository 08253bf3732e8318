// The Changes and Sync tabs: their modules load on first display and stay for the page; the
// views' spinner holds the body meanwhile, and for good when a module cannot be loaded.
import { lazyComponent } from './lazyComponent';
import { ViewSpinner } from './ViewSwitcher';

export const phoneTabModules = {
  changes: lazyComponent(() => import('../vcs/Diff'), ViewSpinner),
  sync: lazyComponent(() => import('../account/Devices'), ViewSpinner),
};

export function LazyTab({ tab }: { tab: keyof typeof phoneTabModules }) {
  const Body = phoneTabModules[tab];
  return <Body />;
}
