// Start-up: the platform is decided, the store applies the saved theme and accent,
// the shells start taking links and loading the user, the desktop shell's requests to close
// the window are answered, and the root component renders.
import './styles.css';
import { h, render } from 'preact';
import { isDesktopShell, isMobileShell, isWeb, platformKind } from './shell/platform';
import './shell/store';
import { initDeepLinks } from './account/deepLinks';
import { loadCurrentUser } from './account/service';
import { AppRoot } from './shell/AppRoot';
import { answerCloseRequests } from './shell/windowAction';

const ZOOM_LOCKED = 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover';

// Says where the page runs, for whoever inspects it; nothing reads it back.
document.documentElement.setAttribute('data-platform', platformKind);

if (isMobileShell) document.querySelector('meta[name="viewport"]')?.setAttribute('content', ZOOM_LOCKED);

// On the web the root asks for the user itself, once it has kept any join code.
if (!isWeb) {
  void initDeepLinks();
  void loadCurrentUser();
}
if (isDesktopShell) void answerCloseRequests();

const root = document.getElementById('root');
if (root) render(h(AppRoot, null), root);
