// Dark or light theme for the whole interface.
import { coarsePointer } from './platform';
import { SegmentSwitch, type Segment } from './SegmentSwitch';
import { setTheme, theme, type Theme } from './store';

const SEGMENTS: readonly Segment<Theme>[] = [
  { value: 'dark', label: 'Dark', title: 'Dark theme' },
  { value: 'light', label: 'Light', title: 'Light theme' },
];

export function ThemeSwitch() {
  return <SegmentSwitch label="Theme" segments={SEGMENTS} selected={theme.value} onSelect={setTheme} large={coarsePointer} />;
}
