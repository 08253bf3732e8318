// The row of the other participants' discs: the first few, then one "+N" for the rest.
import { collaborators } from './collabSession';
import './shareControl.css';

const OVERLAP_PX = 7;

function inkOn(colour: string): string {
  return colour === '#c792ea' ? '#1a0d22' : '#04140c';
}

export function CollaboratorAvatars({ max = 2, size = 22 }: { max?: number; size?: number }) {
  const list = collaborators.value;
  if (list.length === 0) return null;
  const shown = list.slice(0, max);
  const more = list.length - shown.length;
  const disc = (index: number) => ({ width: `${size}px`, height: `${size}px`, marginLeft: index === 0 ? 0 : `-${OVERLAP_PX}px` });
  return (
    <div class="tv-avatars">
      {shown.map((person, index) => (
        <span class="tv-avatar" key={index} title={person.user} style={{ ...disc(index), background: person.color, color: inkOn(person.color) }}>
          {person.initials}
        </span>
      ))}
      {more > 0 && (
        <span class="tv-avatar tv-avatar-more" style={disc(shown.length)}>
          +{more}
        </span>
      )}
    </div>
  );
}
