// Where the command palette opens. Its commands are not part of the build yet: this shows the
// empty panel in its place, and a press outside it closes it.
import './placeholders.css';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
}

export function CommandPalette({ open, onClose }: CommandPaletteProps) {
  if (!open) return null;
  return (
    <div
      class="tv-palette-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-label="Command palette" class="tv-palette mono">
        <span class="tv-palette-prompt">&gt;</span>
      </div>
    </div>
  );
}
