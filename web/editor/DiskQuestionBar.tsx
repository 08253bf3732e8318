// The bar above the editor that asks about a file another program changed or deleted. It never
// takes the keyboard focus, not even when pressed: the keys typed meanwhile stay the editor's.
import { diskQuestion } from '../account/diskQuestion';
import './diskQuestionBar.css';

const keepFocus = (event: MouseEvent) => event.preventDefault();

export function DiskQuestionBar() {
  const question = diskQuestion.value;
  if (!question) return null;
  const { name, deleted, answer } = question;
  const [write, keep] = deleted ? ['Write it again', 'Keep it deleted'] : ['Overwrite', "Keep the disk's text"];
  return (
    <div class="tv-disk-question" role="alert">
      <div class="tv-disk-question-text">
        <strong>
          “{name}” was {deleted ? 'deleted' : 'changed'} on disk since Tovren last read or saved it.
        </strong>{' '}
        {deleted
          ? `${write} puts the editor's text back on disk. ${keep} leaves it gone and keeps the text typed in the version history; it is written again only when you save it (Ctrl+S).`
          : `${write} writes the editor's text over it. ${keep} shows the disk's text in the editor and keeps the text typed in the version history.`}
      </div>
      <button type="button" class="tv-disk-question-button tv-disk-question-write" tabIndex={-1} onMouseDown={keepFocus} onClick={() => answer(true)}>
        {write}
      </button>
      <button type="button" class="tv-disk-question-button" tabIndex={-1} onMouseDown={keepFocus} onClick={() => answer(false)}>
        {keep}
      </button>
    </div>
  );
}
