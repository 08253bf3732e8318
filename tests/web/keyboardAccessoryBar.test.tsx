import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshApp, mount, step, unmount } from './freshApp';

/** A visual viewport that the test moves, as the on-screen keyboard would. */
class StubViewport extends EventTarget {
  height = 844;
  offsetTop = 0;
  move(event: 'resize' | 'scroll', height: number, offsetTop: number) {
    this.height = height;
    this.offsetTop = offsetTop;
    this.dispatchEvent(new Event(event));
  }
}

let viewport: StubViewport;
let host: HTMLElement;
let editorInput: HTMLInputElement;
let outside: HTMLButtonElement;

beforeEach(async () => {
  viewport = new StubViewport();
  vi.stubGlobal('visualViewport', viewport);
  vi.spyOn(window, 'innerHeight', 'get').mockReturnValue(844);
  // An editor's search field stands for any focusable element inside the editor.
  const editor = document.body.appendChild(document.createElement('div'));
  editor.className = 'cm-editor';
  editorInput = editor.appendChild(document.createElement('input'));
  outside = document.body.appendChild(document.createElement('button'));
  const { KeyboardAccessoryBar } = await freshApp(() => import('../../web/shell/KeyboardAccessoryBar'));
  host = await mount(<KeyboardAccessoryBar />);
});

afterEach(async () => {
  await unmount();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const bar = () => host.querySelector<HTMLElement>('.tv-accessory-bar');
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('KeyboardAccessoryBar', () => {
  it('shows while the focus is inside an editor and hides a moment after it leaves', async () => {
    expect(bar()).toBeNull();
    await step(() => editorInput.focus());
    expect(bar()).not.toBeNull();
    await step(async () => {
      outside.focus();
      await nextTask();
    });
    expect(bar()).toBeNull();
  });

  it('follows the visual viewport above the keyboard, resting on the safe area when there is none', async () => {
    await step(() => editorInput.focus());
    expect([bar()?.style.bottom, bar()?.classList.contains('tv-accessory-bar-resting')]).toEqual(['0px', true]);
    await step(() => viewport.move('resize', 500, 0));
    expect([bar()?.style.bottom, bar()?.classList.contains('tv-accessory-bar-resting')]).toEqual(['344px', false]);
    await step(() => viewport.move('scroll', 500, 40));
    expect(bar()?.style.bottom).toBe('304px');
    await step(() => {
      viewport.height = 844;
      viewport.offsetTop = 0;
      window.dispatchEvent(new Event('orientationchange'));
    });
    expect(bar()?.style.bottom).toBe('0px');
  });
});
