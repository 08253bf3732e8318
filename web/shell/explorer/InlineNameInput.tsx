// The name field of a row being renamed and of a new folder. Enter or leaving the field commits,
// Escape cancels; either ends the edit once, so the blur that follows Enter or Escape does nothing.
import { useEffect, useRef } from 'preact/hooks';

interface Props {
  /** The current name; the field starts with it. */
  value: string;
  /** Called with the trimmed text when it is neither empty nor the current name. */
  onCommit: (text: string) => void;
  onEnd: () => void;
  label: string;
}

export function InlineNameInput({ value, onCommit, onEnd, label }: Props) {
  const field = useRef<HTMLInputElement>(null);
  const ended = useRef(false);
  useEffect(() => field.current?.focus(), []);

  const end = (commit: boolean) => {
    if (ended.current) return;
    ended.current = true;
    const text = (field.current?.value ?? '').trim();
    onEnd();
    if (commit && text !== '' && text !== value) onCommit(text);
  };

  return (
    <input
      ref={field}
      class="tv-name-input"
      aria-label={label}
      defaultValue={value}
      spellcheck={false}
      onClick={(event) => event.stopPropagation()}
      onBlur={() => end(true)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          end(true);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          end(false);
        }
      }}
    />
  );
}
