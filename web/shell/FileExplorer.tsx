// The side panel that the layout shows beside the editor. Its trees are not part of the build yet.
import './placeholders.css';
export function FileExplorer() {
  return (
    <aside class="tv-explorer" aria-label="Explorer">
      <div class="tv-explorer-head">TOVREN-CORE</div>
    </aside>
  );
}
