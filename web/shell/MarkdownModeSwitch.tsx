// Preview or source for the active markdown file.
import { isMarkdownPath } from './paths';
import { SegmentSwitch, type Segment } from './SegmentSwitch';
import { activePath, markdownMode } from './store';

type Mode = 'preview' | 'source';

const SEGMENTS: readonly Segment<Mode>[] = [
  { value: 'preview', label: 'Preview', title: 'Rendered preview' },
  { value: 'source', label: 'Source', title: 'Markdown source' },
];

export function MarkdownModeSwitch() {
  if (!isMarkdownPath(activePath.value)) return null;
  return (
    <SegmentSwitch
      label="Markdown mode"
      segments={SEGMENTS}
      selected={markdownMode.value}
      onSelect={(mode) => (markdownMode.value = mode)}
    />
  );
}
