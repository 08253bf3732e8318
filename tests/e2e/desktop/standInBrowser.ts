// A stand-in browser for one HOME: the default handler of the given link schemes, noting each URL
// it is asked to open.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/** Installs the stand-in under `home`; the answer reads the URLs it has opened, in order. */
export function installStandInBrowser(home: string, schemes: string[] = ['https']): () => string[] {
  const opened = join(home, 'opened.txt');
  const browser = join(home, 'browser.sh');
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  mkdirSync(join(home, '.local/share/applications'), { recursive: true });
  writeFileSync(
    join(home, '.local/share/applications/test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${browser} %u\n` +
      `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join('')}\n`,
  );
  mkdirSync(join(home, '.config'), { recursive: true });
  writeFileSync(
    join(home, '.config/mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=test-browser.desktop`).join('\n')}\n`,
  );
  return () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
}
