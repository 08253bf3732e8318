// The formatting buttons above a markdown file. They act on press and keep the press from
// moving the focus, so the editor keeps its selection.
import type { ComponentChildren, JSX } from 'preact';
import { ImageIcon, LinkIcon, ListIcon } from '../shell/icons';
import { insertAtSelection, toggleLinePrefix, toggleNumberedList, wrapSelection } from './markdownEdits';

interface ToolbarButtonProps {
  title: string;
  action: () => void;
  face?: JSX.CSSProperties;
  children: ComponentChildren;
}

function ToolbarButton({ title, action, face, children }: ToolbarButtonProps) {
  return (
    <button
      type="button"
      class="tv-md-button"
      title={title}
      style={face}
      onMouseDown={(event) => {
        event.preventDefault();
        action();
      }}
    >
      {children}
    </button>
  );
}

function ToolbarSeparator() {
  return <span class="tv-md-separator" />;
}

const PROSE = "'Patrick Hand', system-ui";
const MONO = "'JetBrains Mono', monospace";
const SERIF = 'Georgia, serif';

// A face is a font shorthand, which resets the line height too: each sets it back to 1.
export default function MarkdownToolbar() {
  return (
    <div class="cm-md-toolbar">
      <ToolbarButton title="Heading 1" face={{ font: `700 12px/1 ${PROSE}` }} action={() => toggleLinePrefix('# ')}>
        H1
      </ToolbarButton>
      <ToolbarButton title="Heading 2" face={{ font: `700 11px/1 ${PROSE}` }} action={() => toggleLinePrefix('## ')}>
        H2
      </ToolbarButton>
      <ToolbarSeparator />
      <ToolbarButton title="Bold" face={{ font: `800 13px/1 ${PROSE}` }} action={() => wrapSelection('**')}>
        B
      </ToolbarButton>
      <ToolbarButton title="Italic" face={{ font: `italic 600 14px/1 ${SERIF}` }} action={() => wrapSelection('*')}>
        I
      </ToolbarButton>
      <ToolbarButton title="Inline code" face={{ font: `600 13px/1 ${MONO}` }} action={() => wrapSelection('`')}>
        `
      </ToolbarButton>
      <ToolbarButton title="Link" action={() => wrapSelection('[', '](url)')}>
        <LinkIcon size={16} />
      </ToolbarButton>
      <ToolbarSeparator />
      <ToolbarButton title="Bullet list" action={() => toggleLinePrefix('- ')}>
        <ListIcon size={16} />
      </ToolbarButton>
      <ToolbarButton title="Numbered list" face={{ font: `600 11px/1 ${MONO}` }} action={toggleNumberedList}>
        1.
      </ToolbarButton>
      <ToolbarButton title="Quote" face={{ font: `700 16px/1 ${SERIF}` }} action={() => toggleLinePrefix('> ')}>
        {'\u201D'}
      </ToolbarButton>
      <ToolbarButton title="Image" action={() => insertAtSelection('![alt](url)', 2)}>
        <ImageIcon size={16} />
      </ToolbarButton>
    </div>
  );
}
