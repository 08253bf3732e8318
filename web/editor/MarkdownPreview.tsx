// Rendered markdown beside the editor or over it, with the styles of the rendering. The HTML
// comes from the sanitizing renderer.
import { handleRenderedLinkClick } from './markdownLinks';
import { markdownStyles } from './markdownStyles';

export default function MarkdownPreview({ html, overlay }: { html: string; overlay: boolean }) {
  return (
    <>
      <div
        class={overlay ? 'tv-preview tv-preview-overlay' : 'tv-preview tv-preview-side'}
        onClick={(event) => handleRenderedLinkClick(event)}
        dangerouslySetInnerHTML={{ __html: html }}
      />
      <style>{markdownStyles}</style>
    </>
  );
}
