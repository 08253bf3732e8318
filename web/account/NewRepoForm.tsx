// The form of the GitHub card that names a new repository. Its state belongs to the card, which
// keeps a typed name when Escape closes the form.
import { useEffect, useRef } from 'preact/hooks';

export interface NewRepoFormProps {
  name: string;
  isPrivate: boolean;
  creating: boolean;
  onName: (name: string) => void;
  onPrivate: (isPrivate: boolean) => void;
  onCreate: () => void;
  /** Escape closes and keeps the name; Cancel closes and empties it. */
  onClose: (keepName: boolean) => void;
}

export function NewRepoForm({ name, isPrivate, creating, onName, onPrivate, onCreate, onClose }: NewRepoFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      onCreate();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose(true);
    }
  };
  return (
    <div class="tv-sync-new-repo">
      <input
        ref={field}
        class="tv-sync-field"
        type="text"
        placeholder="new-repo-name"
        spellcheck={false}
        value={name}
        disabled={creating}
        onInput={(event) => onName(event.currentTarget.value)}
        onKeyDown={onKeyDown}
      />
      <label class="tv-sync-check">
        <input
          type="checkbox"
          checked={isPrivate}
          disabled={creating}
          onChange={(event) => onPrivate(event.currentTarget.checked)}
        />
        Private repository
      </label>
      <div class="tv-sync-actions">
        <button type="button" class="tv-sync-primary" disabled={creating || name.trim() === ''} onClick={onCreate}>
          {creating ? 'Creating…' : 'Create & sync here'}
        </button>
        <button type="button" class="tv-sync-secondary" disabled={creating} onClick={() => onClose(false)}>
          Cancel
        </button>
      </div>
    </div>
  );
}
