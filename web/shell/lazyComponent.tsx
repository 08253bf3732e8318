// A component whose module loads on first render, or earlier through `preload`. The load starts
// once per page and is kept; while it runs, or after it failed, the fallback stays in place.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

export type LazyComponent<P extends object> = ComponentType<P> & {
  /** Starts the load now, so that the first render finds the module there. */
  preload(): void;
};

export function lazyComponent<P extends object>(
  load: () => Promise<{ default: ComponentType<P> }>,
  Fallback: ComponentType,
): LazyComponent<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<void> | undefined;
  const start = () =>
    (loading ??= load().then(
      (module) => {
        loaded = module.default;
      },
      () => {},
    ));

  function Lazy(props: P) {
    const [, setReady] = useState(false);
    const Loaded = loaded;
    useEffect(() => {
      // What the first render showed: a module that arrived after it, before this ran, is shown too.
      if (Loaded) return;
      let mounted = true;
      void start().then(() => {
        if (mounted && loaded) setReady(true);
      });
      return () => {
        mounted = false;
      };
    }, []);
    return Loaded ? <Loaded {...props} /> : <Fallback />;
  }
  return Object.assign(Lazy, { preload: () => void start() });
}

/**
 * Preloads the components once the page has painted and the browser has a moment with nothing
 * to do, so the first screen does not wait for them and the user's first use finds them there.
 * Answers a function that calls off a preload that has not started yet.
 */
export function preloadWhenIdle(components: readonly { preload(): void }[]): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let idle: number | undefined;
  const preload = () => {
    for (const component of components) component.preload();
  };
  // The frame callback runs before that frame's paint; the task after it runs once it is painted.
  // A web view without idle callbacks preloads right then.
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => {
      if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(preload);
      else preload();
    }, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    if (idle !== undefined) cancelIdleCallback(idle);
  };
}
