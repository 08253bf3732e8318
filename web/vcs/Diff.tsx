// The Changes view, loaded on first use. Its file list and diff are not part of the build yet.
import '../shell/placeholders.css';

export default function DiffView() {
  return (
    <section class="tv-view-placeholder">
      <h2>Changes</h2>
    </section>
  );
}
