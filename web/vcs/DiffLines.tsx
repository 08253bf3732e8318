// The diff rows in either layout: one element per row, carrying its index for the hunk navigator,
// drawn in full only near the visible part.
import { Component, type ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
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

/** Rows drawn together: the unit of lazy drawing and of the visibility watch. */
const BLOCK_ROWS = 50;
/** Blocks drawn at once, before any visibility report: more than a tall window shows. */
const FIRST_BLOCKS = 2;
/** How far beyond the visible rows blocks are drawn ahead of the scrolling, in px. */
const AHEAD = 1200;

interface BlockProps {
  rows: readonly DiffRow[];
  start: number;
  layout: Layout;
  drawn: boolean;
}

/**
 * One block of rows. Until it comes near the visible part, each row is an empty element of the
 * row's height, so a long file costs a few elements per row and the navigator can still scroll to any.
 */
class Block extends Component<BlockProps> {
  shouldComponentUpdate(next: BlockProps) {
    const now = this.props;
    return next.rows !== now.rows || next.start !== now.start || next.layout !== now.layout || next.drawn !== now.drawn;
  }

  render({ rows, start, layout, drawn }: BlockProps) {
    const Row = layout === 'split' ? SplitRow : InlineRow;
    const end = Math.min(rows.length, start + BLOCK_ROWS);
    const items = [];
    for (let index = start; index < end; index++) {
      const row = rows[index];
      items.push(
        drawn ? (
          <div key={index} class="tv-diff-row" data-hunk-row={index}>
            <Row row={row} />
          </div>
        ) : (
          <div
            key={index}
            class={`tv-diff-row tv-diff-pending${layout === 'inline' && row.kind === 'changed' ? ' tv-diff-pending-double' : ''}`}
            data-hunk-row={index}
          />
        ),
      );
    }
    return (
      <div class={`tv-diff-block${drawn ? '' : ' tv-diff-block-pending'}`} data-block={start / BLOCK_ROWS}>
        {items}
      </div>
    );
  }
}

/** Whether a block near enough to the visible part of the rows area to be drawn is not drawn yet. */
export function undrawnNear(area: HTMLElement): boolean {
  const box = area.getBoundingClientRect();
  for (const block of area.querySelectorAll('.tv-diff-block-pending')) {
    const place = block.getBoundingClientRect();
    if (place.bottom >= box.top - AHEAD && place.top <= box.bottom + AHEAD) return true;
  }
  return false;
}

interface Drawn {
  rows: readonly DiffRow[];
  blocks: ReadonlySet<number>;
}

const FIRST: ReadonlySet<number> = new Set(Array.from({ length: FIRST_BLOCKS }, (_, i) => i));

export function DiffLines({ rows, layout }: { rows: readonly DiffRow[]; layout: Layout }) {
  const list = useRef<HTMLDivElement>(null);
  // Without a visibility watch every block is drawn.
  const watched = typeof IntersectionObserver !== 'undefined';
  const [drawn, setDrawn] = useState<Drawn>({ rows, blocks: FIRST });
  const blocks = drawn.rows === rows ? drawn.blocks : FIRST;

  useLayoutEffect(() => {
    const own = list.current;
    if (!own || !watched) return;
    const observer = new IntersectionObserver(
      (entries) => {
        const near = entries.filter((entry) => entry.isIntersecting).map((entry) => Number((entry.target as HTMLElement).dataset.block));
        setDrawn((before) => {
          const known = before.rows === rows ? before.blocks : FIRST;
          if (near.every((block) => known.has(block))) return before.rows === rows ? before : { rows, blocks: known };
          return { rows, blocks: new Set([...known, ...near]) };
        });
      },
      { root: own.parentElement, rootMargin: `${AHEAD}px 0px` },
    );
    for (const block of own.children) observer.observe(block);
    return () => observer.disconnect();
  }, [rows, layout]);

  const items = [];
  for (let start = 0, block = 0; start < rows.length; start += BLOCK_ROWS, block++) {
    items.push(<Block key={block} rows={rows} start={start} layout={layout} drawn={!watched || blocks.has(block)} />);
  }
  return (
    <div class="tv-diff-lines" ref={list}>
      {items}
    </div>
  );
}
