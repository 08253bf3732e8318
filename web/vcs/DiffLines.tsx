// The diff rows in either layout: one element per row, carrying its index for the hunk navigator.
import type { ComponentChildren } from 'preact';
import { colorizeLine, emphasisSpans, type StyledSpan } from './diffColoring';
import type { DiffRow } from './lineDiff';
import { diffTokens } from './wordDiff';

export type Layout = 'split' | 'inline';
type Side = 'old' | 'new';

const SIGNS: Record<Side, string> = { old: '−', new: '+' };
const STRONG: Record<Side, string> = { old: 'var(--del-strong)', new: 'var(--add-strong)' };

/** A line's coloured tokens, neighbours of one colour joined, so a long file stays few nodes. */
function Plain({ text }: { text: string }) {
  const runs: { text: string; color?: string }[] = [];
  for (const token of colorizeLine(text)) {
    const last = runs[runs.length - 1];
    if (last && last.color === token.color) last.text += token.text;
    else runs.push({ ...token });
  }
  return <>{runs.map((run, i) => (run.color ? <span key={i} style={{ color: run.color }}>{run.text}</span> : run.text))}</>;
}

function Emphasised({ spans }: { spans: StyledSpan[] }) {
  return (
    <>
      {spans.map((span, i) => (
        <span key={i} class={span.strong ? 'tv-diff-strong' : undefined} style={{ color: span.color, background: span.background }}>
          {span.text}
        </span>
      ))}
    </>
  );
}

/** The word emphasis of both lines of a changed row. */
function emphasis(row: DiffRow): Record<Side, StyledSpan[]> {
  const segments = diffTokens(row.oldText, row.newText);
  return {
    old: emphasisSpans(row.oldText, segments.old, STRONG.old),
    new: emphasisSpans(row.newText, segments.new, STRONG.new),
  };
}

interface LineProps {
  numbers: (number | null)[];
  side: Side | null;
  children: ComponentChildren;
}

function Line({ numbers, side, children }: LineProps) {
  return (
    <div class={`tv-diff-line${side ? ` tv-diff-${side}` : ''}`}>
      {numbers.map((n, i) => (
        <span key={i} class="tv-diff-no">
          {n ?? ''}
        </span>
      ))}
      <span class="tv-diff-sign">{side ? SIGNS[side] : ''}</span>
      <span class="tv-diff-text">{children}</span>
    </div>
  );
}

function Filler() {
  return (
    <div class="tv-diff-line tv-diff-filler">
      <span class="tv-diff-no" />
      <span class="tv-diff-sign" />
      <span class="tv-diff-text"> </span>
    </div>
  );
}

function SplitRow({ row }: { row: DiffRow }) {
  const strong = row.kind === 'changed' ? emphasis(row) : null;
  const oldSide = row.kind === 'equal' ? null : 'old';
  const newSide = row.kind === 'equal' ? null : 'new';
  return (
    <div class="tv-diff-split">
      {row.kind === 'added' ? (
        <Filler />
      ) : (
        <Line numbers={[row.oldNo]} side={oldSide}>
          {strong ? <Emphasised spans={strong.old} /> : <Plain text={row.oldText} />}
        </Line>
      )}
      {row.kind === 'removed' ? (
        <Filler />
      ) : (
        <Line numbers={[row.newNo]} side={newSide}>
          {strong ? <Emphasised spans={strong.new} /> : <Plain text={row.newText} />}
        </Line>
      )}
    </div>
  );
}

function InlineRow({ row }: { row: DiffRow }) {
  if (row.kind === 'equal') {
    return (
      <Line numbers={[row.oldNo, row.newNo]} side={null}>
        <Plain text={row.newText} />
      </Line>
    );
  }
  const strong = row.kind === 'changed' ? emphasis(row) : null;
  return (
    <>
      {row.kind !== 'added' && (
        <Line numbers={[row.oldNo, null]} side="old">
          {strong ? <Emphasised spans={strong.old} /> : <Plain text={row.oldText} />}
        </Line>
      )}
      {row.kind !== 'removed' && (
        <Line numbers={[null, row.newNo]} side="new">
          {strong ? <Emphasised spans={strong.new} /> : <Plain text={row.newText} />}
        </Line>
      )}
    </>
  );
}

export function DiffLines({ rows, layout }: { rows: readonly DiffRow[]; layout: Layout }) {
  const Row = layout === 'split' ? SplitRow : InlineRow;
  return (
    <>
      {rows.map((row, index) => (
        <div key={index} class="tv-diff-row" data-hunk-row={index}>
          <Row row={row} />
        </div>
      ))}
    </>
  );
}
