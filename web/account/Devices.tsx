// The Sync panel, loaded on first use. Its storage and GitHub cards are not part of the build yet.
import '../shell/placeholders.css';

export default function Devices() {
  return (
    <section class="tv-view-placeholder">
      <h2>Sync</h2>
    </section>
  );
}
