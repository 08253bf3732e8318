// Whether the page's focus lies inside an editor (its text or one of its panels, such as search).
import { useEffect, useState } from 'preact/hooks';

function focusInEditor(): boolean {
  return document.activeElement?.closest('.cm-editor') != null;
}

export function useFocusInEditor(): boolean {
  const [inEditor, setInEditor] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const check = () => setInEditor(focusInEditor());
    // While focus-out runs the focus has not arrived anywhere yet; a moment later it has.
    const checkSoon = () => {
      clearTimeout(timer);
      timer = setTimeout(check, 0);
    };
    check();
    window.addEventListener('focusin', check);
    window.addEventListener('focusout', checkSoon);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('focusin', check);
      window.removeEventListener('focusout', checkSoon);
    };
  }, []);
  return inEditor;
}
