// The editor view of the interface: the tabs, one editor for the active file, the floating
// prediction hint and buttons, the version history and the command palette, and the global
// shortcuts while it is mounted. The palette, the history and the markdown views load on first
// use, so a first screen without them does not wait for them; the palette and the markdown
// toolbar are fetched as soon as that screen has painted.
import { Text } from '@codemirror/state';
import { useComputed, useSignal, type ReadonlySignal } from '@preact/signals';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ShareControl } from '../account/ShareControl';
import { SearchIcon } from '../shell/icons';
import { lazyComponent, preloadWhenIdle } from '../shell/lazyComponent';
import { holdPaletteKeys } from '../shell/paletteKeys';
import { isMobileShell } from '../shell/platform';
import { activePath, currentEditor, markdownMode, narrow, paletteOpen, versionHistoryRequest } from '../shell/store';
import { restoreVersion } from './activeFileSave';
import { CodeSilhouette } from './CodeSilhouette';
import { DiskQuestionBar } from './DiskQuestionBar';
import { openEditorSearch } from './createEditor';
import { onGlobalKeyDown } from './globalShortcuts';
import { PredictionHint, usePredictionHint } from './PredictionHint';
import { Tabs } from './Tabs';
import { useCollabBinding } from './useCollabBinding';
import { shownLanguage, useLanguageHighlighting, useSearchRequest } from './useEditorRequests';
import { silhouetteText } from './silhouette';
import { useFileEditor } from './useFileEditor';
import { useMarkdownPreview } from './useMarkdownPreview';
import './editorPane.css';

function ClockIcon() {
  return (
    <svg width={15} height={15} viewBox="0 0 20 20" fill="none" stroke="currentColor" stroke-width={1.5} stroke-linecap="round" stroke-linejoin="round" aria-hidden>
      <circle cx="10" cy="10" r="6.5" />
      <path d="M10 6.4V10l2.5 1.7" />
    </svg>
  );
}

const Nothing = () => null;
// The toolbar's empty bar holds its height until its buttons arrive.
const ToolbarPlaceholder = () => <div class="cm-md-toolbar" />;
const CommandPalette = lazyComponent(() => import('../shell/CommandPalette'), Nothing);
const VersionHistory = lazyComponent(() => import('../vcs/VersionHistory'), Nothing);
const MarkdownPreview = lazyComponent(() => import('./MarkdownPreview'), Nothing);
const MarkdownToolbar = lazyComponent(() => import('./MarkdownToolbar'), ToolbarPlaceholder);

const MARKDOWN_PATH = /\.(md|markdown|mdx)$/i;

function findInFile(): void {
  const editor = currentEditor.peek();
  if (!editor) return;
  editor.focus();
  openEditorSearch(editor);
}

/** The phone's switch between the rendering and the source of a markdown file. */
function PreviewSwitch({ previewOn }: { previewOn: boolean }) {
  return (
    <button
      type="button"
      class="tv-float-button tv-float-text"
      title={previewOn ? 'Edit source' : 'Preview'}
      onClick={() => (markdownMode.value = previewOn ? 'source' : 'preview')}
    >
      {previewOn ? 'Source' : 'Preview'}
    </button>
  );
}

/** The palette while it is asked for; the keys typed before its input has the focus are its. */
function OpenPalette() {
  useLayoutEffect(() => holdPaletteKeys(), []);
  return <CommandPalette onClose={() => (paletteOpen.value = false)} />;
}

/** Redrawn only when the lines it shows change, so typing further down does not touch it. */
function PaneSilhouette({ content }: { content: ReadonlySignal<Text> }) {
  const lines = useComputed(() => silhouetteText(content.value));
  return <CodeSilhouette doc={lines.value} />;
}

/** Opens the history popover when the palette asks for it. */
function useHistoryRequest(open: () => void): void {
  const requested = versionHistoryRequest.value;
  useEffect(() => {
    if (!requested) return;
    open();
    versionHistoryRequest.value = false;
  }, [requested]);
}

export function EditorPane() {
  const path = activePath.value;
  const host = useRef<HTMLDivElement>(null);
  // The text as the pane last saw it, read only by the preview and the silhouette: an edit renders
  // neither the pane nor its tabs again.
  const content = useSignal(Text.empty);
  const editor = useFileEditor(host, path, (doc) => {
    content.value = doc;
  });
  useCollabBinding(editor, path);
  useLanguageHighlighting(editor);
  useSearchRequest(editor);
  const hintVisible = usePredictionHint(path);
  const isMarkdown = MARKDOWN_PATH.test(path);
  const previewOn = isMarkdown && markdownMode.value === 'preview';
  const overlayPreview = previewOn && narrow.value;
  const previewHtml = useMarkdownPreview(content, previewOn);
  const [historyOpen, setHistoryOpen] = useState(false);
  useHistoryRequest(() => setHistoryOpen(true));

  useEffect(() => {
    window.addEventListener('keydown', onGlobalKeyDown);
    return () => window.removeEventListener('keydown', onGlobalKeyDown);
  }, []);
  // Keys typed and clicks made before these arrive would find nothing there to take them.
  useEffect(() => preloadWhenIdle([CommandPalette, MarkdownToolbar]), []);

  return (
    <div class="tv-pane">
      <Tabs />
      {isMarkdown && <MarkdownToolbar />}
      <DiskQuestionBar />
      <div class="tv-pane-row">
        <div class="tv-pane-column">
          <div class="tv-editor-host" ref={host} />
          {overlayPreview && <MarkdownPreview html={previewHtml} overlay />}
          <div class="tv-overlay-bar">
            {hintVisible && !previewOn && <PredictionHint />}
            {isMobileShell && isMarkdown && <PreviewSwitch previewOn={previewOn} />}
            {isMobileShell && !overlayPreview && <ShareControl />}
            {isMobileShell && !overlayPreview && (
              <button type="button" class="tv-float-button" title="Find in file" aria-label="Find in file" onClick={findInFile}>
                <SearchIcon size={15} />
              </button>
            )}
            <button
              type="button"
              class={`tv-float-button${historyOpen ? ' tv-float-button-on' : ''}`}
              title="Version history"
              aria-pressed={historyOpen}
              onClick={() => setHistoryOpen(!historyOpen)}
            >
              <ClockIcon />
            </button>
          </div>
          {historyOpen && (
            <VersionHistory
              path={path}
              lang={shownLanguage()}
              onRestore={(text) => {
                restoreVersion(text);
                setHistoryOpen(false);
              }}
              onClose={() => setHistoryOpen(false)}
            />
          )}
        </div>
        {previewOn && !narrow.value && <MarkdownPreview html={previewHtml} overlay={false} />}
        {!isMarkdown && !narrow.value && <PaneSilhouette content={content} />}
      </div>
      {paletteOpen.value && <OpenPalette />}
    </div>
  );
}
