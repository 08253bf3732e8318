// The badge that tells the user that Tab takes a prediction, for a few seconds after a file opens.
import { useEffect, useState } from 'preact/hooks';

export const PREDICTION_HINT_MS = 6000;

/** True from mount and from every change of `path` until `PREDICTION_HINT_MS` later. */
export function usePredictionHint(path: string): boolean {
  const [visible, setVisible] = useState(true);
  useEffect(() => {
    setVisible(true);
    const timer = setTimeout(() => setVisible(false), PREDICTION_HINT_MS);
    return () => clearTimeout(timer);
  }, [path]);
  return visible;
}

export function PredictionHint() {
  return (
    <div class="tv-hint mono">
      <span class="tv-hint-dot">●</span>
      <span class="tv-hint-lead">Tovren predicts</span>
      <span class="tv-key">Tab</span>
      <span>to accept</span>
    </div>
  );
}
