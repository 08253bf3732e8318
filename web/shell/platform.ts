// Where the interface runs, decided once at load: the same build serves the
// desktop shell, the shell on phones and tablets, and the hosted web app.

export type PlatformKind = 'desktopShell' | 'mobileShell' | 'web';

/** The two globals our shell's start script defines on every page it loads. */
const SHELL_GLOBALS = ['__TOVREN_INTERNALS__', '__TOVREN_IPC__'] as const;

const MOBILE_AGENT = /Android|iPhone|iPad|iPod|Mobile/i;
const MOBILE_MAX_WIDTH = 820;

function matchesMedia(query: string): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
}

export function isMobileDevice(): boolean {
  if (typeof navigator === 'undefined' || typeof window === 'undefined') return false;
  if (MOBILE_AGENT.test(navigator.userAgent ?? '')) return true;
  const width = window.innerWidth;
  return matchesMedia('(pointer: coarse)') && width > 0 && width <= MOBILE_MAX_WIDTH;
}

export function detectPlatform(): PlatformKind {
  if (typeof window === 'undefined') return 'web';
  const inShell = SHELL_GLOBALS.some((name) => name in window);
  if (!inShell) return 'web';
  return isMobileDevice() ? 'mobileShell' : 'desktopShell';
}

export const platformKind: PlatformKind = detectPlatform();
export const isDesktopShell = platformKind === 'desktopShell';
export const isMobileShell = platformKind === 'mobileShell';
export const isWeb = platformKind === 'web';
export const isAndroidShell =
  isMobileShell && typeof navigator !== 'undefined' && /Android/i.test(navigator.userAgent ?? '');
export const coarsePointer = typeof window !== 'undefined' && matchesMedia('(pointer: coarse)');
