// The phone and tablet layout, loaded on first use.
import { AppFrame } from './AppFrame';

export default function MobileShell() {
  return <AppFrame />;
}
