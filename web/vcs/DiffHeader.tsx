// The diff column's header: the file, the layout switch, the counts and the hunk navigator.
import { SegmentSwitch, type Segment } from '../shell/SegmentSwitch';
import type { Layout } from './DiffLines';
import { Totals } from './Totals';

const LAYOUTS: readonly Segment<Layout>[] = [
  { value: 'split', label: 'Side-by-side', title: 'Side-by-side' },
  { value: 'inline', label: 'Inline', title: 'Inline' },
];

interface Props {
  label: string | null;
  /** Absent when the layout cannot be chosen. */
  layout: Layout | null;
  onLayout: (layout: Layout) => void;
  added: number;
  removed: number;
  hunk: number;
  hunks: number;
  onMove: (step: number) => void;
}

export function DiffHeader({ label, layout, onLayout, added, removed, hunk, hunks, onMove }: Props) {
  const arrows = `tv-hunk-arrow${hunks > 0 ? ' tv-hunk-live' : ''}`;
  return (
    <div class="tv-diff-header">
      <span class="tv-diff-file">{label ?? '—'}</span>
      {layout && <SegmentSwitch label="Diff layout" segments={LAYOUTS} selected={layout} onSelect={onLayout} />}
      <span class="tv-diff-header-end">
        <Totals added={added} removed={removed} />
        <span class="tv-hunk-nav">
          <button type="button" class={arrows} title="Previous change" onClick={() => onMove(-1)}>
            ‹
          </button>
          <span class="tv-hunk-position">{hunks > 0 ? `${hunk + 1} / ${hunks}` : '0 / 0'}</span>
          <button type="button" class={arrows} title="Next change" onClick={() => onMove(1)}>
            ›
          </button>
        </span>
      </span>
    </div>
  );
}
