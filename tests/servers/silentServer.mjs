// A loopback TCP server that accepts connections and never answers, like a
// remote that hangs; closing it drops every connection it holds.
import { createServer } from 'node:net';

/**
 * @returns {Promise<{ port: number, connections: () => number, close: () => Promise<void> }>}
 */
export async function startSilentServer() {
  /** @type {Set<import('node:net').Socket>} */
  const sockets = new Set();
  let accepted = 0;
  const server = createServer((socket) => {
    accepted += 1;
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
    socket.resume(); // read and drop whatever the client sends
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(undefined)));
  const address = server.address();
  return {
    port: typeof address === 'object' && address ? address.port : 0,
    connections: () => accepted,
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
