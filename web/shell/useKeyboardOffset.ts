// The height the on-screen keyboard covers, kept up to date while the keyboard opens, closes,
// scrolls the visual viewport or turns with the device.
import { useEffect, useState } from 'preact/hooks';
import { keyboardOffset } from './keyboardOffset';

const WINDOW_EVENTS = ['focusin', 'focusout', 'orientationchange'] as const;
const VIEWPORT_EVENTS = ['resize', 'scroll'] as const;

export function useKeyboardOffset(): number {
  const [offset, setOffset] = useState(0);
  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return;
    const update = () => setOffset(keyboardOffset(window.innerHeight, viewport));
    update();
    for (const name of VIEWPORT_EVENTS) viewport.addEventListener(name, update);
    for (const name of WINDOW_EVENTS) window.addEventListener(name, update);
    return () => {
      for (const name of VIEWPORT_EVENTS) viewport.removeEventListener(name, update);
      for (const name of WINDOW_EVENTS) window.removeEventListener(name, update);
    };
  }, []);
  return offset;
}
