// The signed-in user's picture, or without one their initial on an accent disc.
import type { User } from '../account/service';
import { accountInitial } from './accountNames';

export function AccountAvatar({ user, class: className, initialClass }: { user: User; class: string; initialClass: string }) {
  const url = user.avatar_url;
  if (typeof url === 'string' && url !== '') return <img class={className} src={url} alt="" />;
  return <span class={`${className} ${initialClass}`}>{accountInitial(user)}</span>;
}
