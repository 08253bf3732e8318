// Stands in for the whole interface while the user or a lazily loaded layout is on its way.
import { fullScreenLayer } from './fullScreenLayer';
import { SpinnerRing } from './SpinnerRing';

export function FullScreenSpinner() {
  return (
    <div style={fullScreenLayer}>
      <SpinnerRing />
    </div>
  );
}
