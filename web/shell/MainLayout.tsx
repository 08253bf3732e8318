// The frame of the desktop and the hosted web app.
import { AppFrame } from './AppFrame';

export function MainLayout() {
  return <AppFrame />;
}
