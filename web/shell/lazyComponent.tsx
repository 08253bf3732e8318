// A component whose module loads on first render. The load starts once per page
// and is kept; while it runs, or after it failed, the fallback stays in place.
import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';

export function lazyComponent<P extends object>(
  load: () => Promise<{ default: ComponentType<P> }>,
  Fallback: ComponentType,
): ComponentType<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<void> | undefined;

  return function LazyComponent(props: P) {
    const [, setReady] = useState(false);
    useEffect(() => {
      if (loaded) return;
      let mounted = true;
      loading ??= load().then(
        (module) => {
          loaded = module.default;
        },
        () => {},
      );
      void loading.then(() => {
        if (mounted && loaded) setReady(true);
      });
      return () => {
        mounted = false;
      };
    }, []);
    const Loaded = loaded;
    return Loaded ? <Loaded {...props} /> : <Fallback />;
  };
}
