// The small turning ring that stands in for something on its way.
export function SpinnerRing({ keyframes = 'spin' }: { keyframes?: string }) {
  return (
    <div
      role="progressbar"
      aria-label="Loading"
      style={{
        width: 18,
        height: 18,
        borderRadius: '50%',
        border: '2px solid var(--dimmer)',
        borderTopColor: 'var(--accent)',
        animation: `${keyframes} .8s linear infinite`,
      }}
    />
  );
}
