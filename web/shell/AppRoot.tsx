// Chooses what the whole window shows: the phone layout, the main layout, or on
// the web whatever the visitor's sign-in state and join code call for.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { joinFromCode } from '../account/joining';
import { currentUser, loadCurrentUser } from '../account/service';
import { FullScreenSpinner } from './FullScreenSpinner';
import { initialJoinCode, keepJoinCodeFromAddress, takeStoredJoinCode } from './joinCode';
import { lazyComponent } from './lazyComponent';
import { MainLayout } from './MainLayout';
import { isDesktopShell, isMobileShell } from './platform';

const MobileShell = lazyComponent(() => import('./MobileShell'), FullScreenSpinner);
const PublicViewer = lazyComponent(() => import('../account/PublicViewer'), FullScreenSpinner);
const SignInScreen = lazyComponent(() => import('../account/SignInScreen'), FullScreenSpinner);

/** What the root shows, carried on its wrapper so the page says which road it took. */
export type Road = 'phone' | 'main' | 'loading' | 'viewer' | 'signin';

function RoadMark({ road, children }: { road: Road; children: ComponentChildren }) {
  return (
    <div data-road={road} style={{ display: 'contents' }}>
      {children}
    </div>
  );
}

function WebRoot() {
  const [code] = useState(initialJoinCode);
  const [wantsSignIn, setWantsSignIn] = useState(false);

  useEffect(() => {
    keepJoinCodeFromAddress();
    if (currentUser.peek() === undefined) void loadCurrentUser();
  }, []);

  const user = currentUser.value;
  useEffect(() => {
    if (!user) return;
    const code = takeStoredJoinCode();
    if (code) void joinFromCode(code);
  }, [user]);

  if (user === undefined) return <RoadMark road="loading"><FullScreenSpinner /></RoadMark>;
  if (user === null) {
    return code && !wantsSignIn ? (
      <RoadMark road="viewer">
        <PublicViewer code={code} onSignIn={() => setWantsSignIn(true)} />
      </RoadMark>
    ) : (
      <RoadMark road="signin"><SignInScreen /></RoadMark>
    );
  }
  return <RoadMark road="main"><MainLayout /></RoadMark>;
}

export function AppRoot() {
  if (isMobileShell) return <RoadMark road="phone"><MobileShell /></RoadMark>;
  if (isDesktopShell) return <RoadMark road="main"><MainLayout /></RoadMark>;
  return <WebRoot />;
}
