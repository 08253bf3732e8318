import { afterEach, expect, it, vi } from 'vitest';
import { collaboratorName } from '../../web/account/savePipeline';

const KEY = 'tovren.collab.name';
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  localStorage.clear();
});

it('keeps a stored name', () => {
  localStorage.setItem(KEY, 'Ada');
  expect(collaboratorName()).toBe('Ada');
});

it('makes "User nnnn" once and keeps it', () => {
  const first = collaboratorName();
  expect(first).toMatch(/^User [1-9]\d{3}$/);
  expect(localStorage.getItem(KEY)).toBe(first);
  expect(collaboratorName()).toBe(first);
});

it.each([
  [0, 'User 1000'],
  [0.99999, 'User 9999'],
])('draws evenly from 1000 to 9999 (random %f)', (random, name) => {
  vi.spyOn(Math, 'random').mockReturnValue(random);
  expect(collaboratorName()).toBe(name);
});

it('without storage every call draws anew and stores nothing', () => {
  const denied = () => {
    throw new Error('denied');
  };
  vi.stubGlobal('localStorage', { getItem: denied, setItem: denied });
  vi.spyOn(Math, 'random').mockReturnValueOnce(0).mockReturnValueOnce(0.5);
  expect([collaboratorName(), collaboratorName()]).toEqual(['User 1000', 'User 5500']);
});
