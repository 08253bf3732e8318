// The phone's Files tab: the sample project shows as it is defined, whatever the desktop explorer
// has deleted or renamed in it.
import { afterEach, describe, expect, it } from 'vitest';
import { freshApp, mount, step, unmount } from './freshApp';

afterEach(unmount);

describe('the Files tab', () => {
  it('shows the sample tree without the explorer\'s deletions and renames, and a tap opens the sample path', async () => {
    const { store, FilesTab } = await freshApp(async () => ({ FilesTab: (await import('../../web/shell/FilesTab')).FilesTab }));
    store.deleteDemoFile('src/cloud.ts');
    store.renameDemoFile('src/model.ts', 'src/shape.ts');
    const host = await mount(<FilesTab />);
    const sample = host.querySelector('section[aria-label="Sample project"]')!;
    expect([...sample.querySelectorAll('.tv-phone-row-name')].map((name) => name.textContent)).toEqual([
      'src', 'model.ts', 'editor.ts', 'predict.ts', 'cloud.ts', 'components', 'Toolbar.tsx',
      'tests', 'predict.test.ts', 'docs', 'README.md', 'package.json', 'tsconfig.json',
    ]);
    const model = [...sample.querySelectorAll<HTMLButtonElement>('.tv-phone-row')].find((row) => row.textContent === 'model.ts')!;
    await step(() => model.click());
    expect(store.activePath.value).toBe('src/model.ts');
  });
});
