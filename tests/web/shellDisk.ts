// The desktop shell's file commands over a disk the test holds, by path: a file missing from the
// map does not exist. The Open dialogs answer what `pick` gives.
import { installFakeShell } from './fakeShell';

export function installShellDisk(disk: Map<string, string>, pick: () => unknown) {
  return installFakeShell(async (cmd, args) => {
    const path = args.path as string;
    switch (cmd) {
      case 'plugin:dialog|open':
        return pick();
      case 'plugin:fs|read_text_file':
        if (!disk.has(path)) throw `cannot read ${path}: No such file or directory`;
        return disk.get(path);
      case 'plugin:fs|exists':
        return disk.has(path);
      case 'plugin:fs|write_text_file':
        disk.set(path, args.contents as string);
        return null;
      case 'plugin:fs|read_dir':
        return [...disk.keys()]
          .filter((file) => file.startsWith(`${path}/`))
          .map((file) => ({ name: file.slice(path.length + 1), isFile: true, isDirectory: false, isSymlink: false }));
      case 'plugin:fs|remove':
        if (!disk.delete(path)) throw `cannot remove ${path}: No such file or directory`;
        return null;
    }
    throw `unknown command ${cmd}`;
  });
}
