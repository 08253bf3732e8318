// @vitest-environment node
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const serverPath = (name: string) => fileURLToPath(new URL(`../servers/${name}`, import.meta.url));

it.each([
  ['hostedService.mjs', '/api/auth/config', { method: 'GET' }],
  ['modelServer.mjs', '/api/generate', { method: 'OPTIONS' }],
])('%s runs alone and prints its address', async (file, pathname, init) => {
  const child = spawn(process.execPath, [serverPath(file), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const [chunk] = (await once(child.stdout, 'data')) as [Buffer];
    const url = chunk.toString().trim();
    expect(url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/);
    expect((await fetch(url + pathname, init)).ok).toBe(true);
  } finally {
    child.kill('SIGTERM');
    await once(child, 'exit');
  }
});
