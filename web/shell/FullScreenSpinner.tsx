// Stands in for the whole interface while the user or a lazily loaded layout is on its way.
import { fullScreenLayer } from './fullScreenLayer';

export function FullScreenSpinner() {
  return (
    <div style={fullScreenLayer}>
      <div
        role="progressbar"
        aria-label="Loading"
        style={{
          width: 18,
          height: 18,
          borderRadius: '50%',
          border: '2px solid var(--dimmer)',
          borderTopColor: 'var(--accent)',
          animation: 'spin .8s linear infinite',
        }}
      />
    </div>
  );
}
