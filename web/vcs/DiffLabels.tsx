// The line that names the two compared sides.
import type { DiffSource } from './changeRows';
import type { Layout } from './DiffLines';

const SIDES: Record<DiffSource, { old: [string, string]; new: [string, string] }> = {
  git: { old: ['HEAD', 'committed'], new: ['Working Tree', 'on disk'] },
  cloud: { old: ['Last saved', 'snapshot'], new: ['Now', 'buffer'] },
};

function Label({ text, note, side }: { text: string; note: string; side: 'del' | 'add' }) {
  return (
    <span class="tv-diff-side">
      <span class={`tv-${side}`}>●</span> {text} <span class="tv-dimmer">· {note}</span>
    </span>
  );
}

export function DiffLabels({ mode, layout }: { mode: DiffSource; layout: Layout }) {
  const { old, new: now } = SIDES[mode];
  const oldLabel = <Label text={old[0]} note={old[1]} side="del" />;
  const newLabel = <Label text={now[0]} note={now[1]} side="add" />;
  return layout === 'split' ? (
    <div class="tv-diff-labels tv-diff-split">
      <div class="tv-diff-labels-half">{oldLabel}</div>
      <div class="tv-diff-labels-half">{newLabel}</div>
    </div>
  ) : (
    <div class="tv-diff-labels">
      {oldLabel} <span class="tv-dimmer">→</span> {newLabel}
    </div>
  );
}
