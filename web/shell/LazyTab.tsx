// The Changes and Sync tabs: their modules load on first display and stay for the page; a
// spinner holds the body meanwhile, and for good when a module cannot be loaded.
import { lazyComponent } from './lazyComponent';

export function PhoneTabSpinner() {
  return (
    <div class="tv-phone-spinner">
      <div role="progressbar" aria-label="Loading" class="tv-phone-spinner-ring" />
    </div>
  );
}

export const phoneTabModules = {
  changes: lazyComponent(() => import('../vcs/Diff'), PhoneTabSpinner),
  sync: lazyComponent(() => import('../account/Devices'), PhoneTabSpinner),
};

export function LazyTab({ tab }: { tab: keyof typeof phoneTabModules }) {
  const Body = phoneTabModules[tab];
  return <Body />;
}
