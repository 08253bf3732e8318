// The keyboard-first list of workspace commands over the middle of the window: typing filters
// it, the arrows choose, Enter or a click runs the chosen command and closes the palette.
import type { JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { filterCommands, type PaletteCommand } from './paletteCommands';
import { takePaletteKeys } from './paletteKeys';
import './commandPalette.css';

function runCommand(command: PaletteCommand, onClose: () => void): void {
  // Pickers, saves, push and pull go on after the palette has closed; their failures are dropped.
  void (async () => command.run())().catch(() => {});
  onClose();
}

/** Mounted afresh at every open, so the query and the selection start empty each time. */
export default function CommandPalette({ onClose }: { onClose: () => void }) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const commands = filterCommands(query);

  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      input.current?.focus();
      // What was typed since the palette was asked for starts the query.
      const early = takePaletteKeys();
      if (early) setQuery(early);
    });
    return () => cancelAnimationFrame(frame);
  }, []);

  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [selected]);

  const onInput = (event: JSX.TargetedEvent<HTMLInputElement>) => {
    const next = event.currentTarget.value;
    setQuery(next);
    if (selected >= filterCommands(next).length) setSelected(0);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const count = commands.length;
    switch (event.key) {
      case 'ArrowDown':
        if (count > 0) setSelected((selected + 1) % count);
        break;
      case 'ArrowUp':
        if (count > 0) setSelected((selected - 1 + count) % count);
        break;
      case 'Enter':
        // With nothing listed the palette stays open.
        if (commands[selected]) runCommand(commands[selected], onClose);
        break;
      case 'Escape':
        onClose();
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  return (
    <div
      class="tv-palette-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-label="Command palette" class="tv-palette">
        <div class="tv-palette-input-row">
          <span class="tv-palette-prompt mono">&gt;</span>
          <div class="tv-palette-field">
            {query === '' && <span class="tv-palette-caret" aria-hidden />}
            <input
              ref={input}
              class="tv-palette-input mono"
              value={query}
              spellcheck={false}
              autocomplete="off"
              aria-label="Command"
              onInput={onInput}
              onKeyDown={onKeyDown}
            />
          </div>
        </div>
        <div class="tv-palette-group">{commands[0]?.group ?? 'Commands'}</div>
        <div class="tv-palette-list" role="listbox" ref={list}>
          {commands.length === 0 && <div class="tv-palette-empty">No matching commands</div>}
          {commands.map((command, index) => (
            <div
              key={command.id}
              role="option"
              aria-selected={index === selected}
              class={`tv-palette-row${index === selected ? ' tv-palette-row-selected' : ''}`}
              onMouseMove={() => index !== selected && setSelected(index)}
              onClick={() => runCommand(command, onClose)}
            >
              <span class="tv-palette-glyph mono">{command.glyph}</span>
              <span class="tv-palette-label">{command.label}</span>
              {index === selected && <span class="tv-palette-hint mono">⌘↵</span>}
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
