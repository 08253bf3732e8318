import { afterEach, describe, expect, it } from 'vitest';
import { readFile, readTextFileLines } from '../../web/bridge/fs';
import { installFakeShell } from './fakeShell';

/** Stands in for the shell, answering each command from `answers` in turn. */
function fakeShell(answers: Record<string, unknown[]>) {
  return installFakeShell(async (cmd: string) => {
    const queue = answers[cmd];
    if (!queue?.length) throw `unexpected ${cmd}`;
    return queue.shift();
  }).bridge.invoke;
}

afterEach(() => {
  delete window.__TOVREN_INTERNALS__;
});

describe('readTextFileLines', () => {
  it('yields the lines of every batch and stops at the end the shell reports', async () => {
    const invoke = fakeShell({
      'plugin:fs|read_text_file_lines': [7],
      'plugin:fs|read_text_file_lines_next': [['a', 'b'], [''], ['c'], null],
    });
    const lines: string[] = [];
    for await (const line of readTextFileLines('/home/u/f.txt')) lines.push(line);
    expect(lines).toEqual(['a', 'b', '', 'c']);
    expect(invoke).toHaveBeenCalledWith('plugin:fs|read_text_file_lines', { path: '/home/u/f.txt' });
    expect(invoke).toHaveBeenLastCalledWith('plugin:fs|read_text_file_lines_next', { id: 7 });
  });

  it('passes a failed batch on to the caller', async () => {
    fakeShell({ 'plugin:fs|read_text_file_lines': [1], 'plugin:fs|read_text_file_lines_next': [] });
    const reading = (async () => {
      for await (const _ of readTextFileLines('/home/u/f.txt'));
    })();
    await expect(reading).rejects.toBe('unexpected plugin:fs|read_text_file_lines_next');
  });
});

describe('readFile', () => {
  it('turns the answered numbers into bytes', async () => {
    fakeShell({ 'plugin:fs|read_file': [[0, 127, 255]] });
    expect(await readFile('/home/u/b.bin')).toEqual(new Uint8Array([0, 127, 255]));
  });
});
