// The narrow bar at the left edge of the window. Its items are not part of the build yet.
import './placeholders.css';
export function ActivityRail() {
  return <nav class="tv-rail" aria-label="Activity" />;
}
