// A decorative column beside code: each of the first lines as a few coloured bars.
import { SILHOUETTE_MAX_LINES, silhouetteRows } from './silhouette';

const HIGHLIGHTED_ROW = 8;

export function CodeSilhouette({ doc }: { doc: string }) {
  const lines = doc.split('\n', SILHOUETTE_MAX_LINES);
  const rows = silhouetteRows(lines, Math.min(HIGHLIGHTED_ROW, lines.length - 1));
  return (
    <div class="tv-silhouette" aria-hidden="true">
      <div class="tv-silhouette-band" />
      {rows.map((bars, i) => (
        <div class="tv-silhouette-row" key={i}>
          {bars.map((bar, j) => (
            <span key={j} class="tv-silhouette-bar" style={{ width: `${bar.w}px`, background: bar.color, opacity: bar.op }} />
          ))}
        </div>
      ))}
    </div>
  );
}
