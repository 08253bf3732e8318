// Serves a built web app the way the hosted static host does: its files, and index.html for
// every other path so the app's own routes (such as "/app") load the app.
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { send } from './http.mjs';

/** @type {Record<string, string>} */
const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.map': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
};

/** @param {string} file */
async function isFile(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

/**
 * The file under root that a request path names, or null when it names none or would leave root.
 * @param {string} root absolute folder
 * @param {string} pathname
 */
export async function resolveStatic(root, pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, `.${path.posix.normalize(`/${decoded}`)}`);
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return (await isFile(file)) ? file : null;
}

/**
 * @param {string} root absolute folder
 * @param {import('node:http').IncomingMessage} req
 * @param {import('node:http').ServerResponse} res
 * @param {Record<string, string>} headers
 */
export async function serveStatic(root, req, res, headers) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    send(res, { status: 405, body: 'method not allowed', headers: { ...headers, allow: 'GET, HEAD' } });
    return;
  }
  const { pathname } = new URL(req.url ?? '/', 'http://127.0.0.1');
  const file = (await resolveStatic(root, pathname)) ?? (await resolveStatic(root, '/index.html'));
  if (file === null) {
    send(res, { status: 404, body: 'not found', headers });
    return;
  }
  const data = await readFile(file);
  const type = CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
  res.writeHead(200, { ...headers, 'content-type': type, 'content-length': String(data.length) });
  res.end(req.method === 'HEAD' ? undefined : data);
}
