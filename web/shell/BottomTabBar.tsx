// The phone's bottom bar: the four tabs and the Settings button, which is not a tab.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { GearIcon } from './icons';
import { CodeIcon, FolderIcon, PhoneBranchIcon, PhoneCloudIcon } from './phoneIcons';
import { isAndroidShell } from './platform';
import { mobileTab, refreshGitStatus, settingsOpen, type MobileTab } from './store';

const TAB_ICON_SIZE = 23;

const tabs: readonly { id: MobileTab; label: string; icon: ComponentChildren }[] = [
  { id: 'files', label: 'Files', icon: <FolderIcon size={TAB_ICON_SIZE} /> },
  { id: 'editor', label: 'Editor', icon: <CodeIcon size={TAB_ICON_SIZE} /> },
  { id: 'changes', label: 'Changes', icon: <PhoneBranchIcon size={TAB_ICON_SIZE} /> },
  { id: 'sync', label: 'Sync', icon: <PhoneCloudIcon size={TAB_ICON_SIZE} /> },
];

function chooseTab(id: MobileTab): void {
  mobileTab.value = id;
  // Every press asks again, also when Changes is already shown: that is how the user refreshes.
  if (id === 'changes') void refreshGitStatus();
}

interface BarButtonProps {
  label: string;
  on: boolean;
  onClick: () => void;
  children: ComponentChildren;
}

function BarButton({ label, on, onClick, children }: BarButtonProps) {
  return (
    <button type="button" class={`tv-tabbar-button${on ? ' tv-tabbar-on' : ''}`} aria-pressed={on} onClick={onClick}>
      {children}
      <span class="tv-tabbar-label">{label}</span>
    </button>
  );
}

/**
 * Keeps the bar's height in the layout's `--tv-tabbar-height`, where the settings drawer ends
 * above the bar, so the Settings button can close the drawer.
 */
function usePublishedHeight() {
  const bar = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const own = bar.current!;
    const layout = own.parentElement!;
    const publish = () => layout.style.setProperty('--tv-tabbar-height', `${own.getBoundingClientRect().height}px`);
    publish();
    const watch = new ResizeObserver(publish);
    watch.observe(own);
    return () => watch.disconnect();
  }, []);
  return bar;
}

export function BottomTabBar() {
  const current = mobileTab.value;
  const bar = usePublishedHeight();
  return (
    <nav ref={bar} class={`tv-tabbar${isAndroidShell ? ' tv-tabbar-android' : ''}`} aria-label="Tabs">
      {tabs.map((tab) => (
        <BarButton key={tab.id} label={tab.label} on={tab.id === current} onClick={() => chooseTab(tab.id)}>
          {tab.icon}
        </BarButton>
      ))}
      <BarButton label="Settings" on={settingsOpen.value} onClick={() => (settingsOpen.value = !settingsOpen.peek())}>
        <GearIcon size={22} />
      </BarButton>
    </nav>
  );
}
