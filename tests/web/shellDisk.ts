// The desktop shell's file commands over a disk the test holds, by path: a file missing from the
// map does not exist, and `links` holds the symbolic links on it, each with the path it leads to.
// A link whose file is gone leads outside the shell's scope. The Open dialogs answer what `pick`
// gives.
import { installFakeShell } from './fakeShell';

export function installShellDisk(disk: Map<string, string>, pick: () => unknown, links = new Map<string, string>()) {
  const target = (path: string) => links.get(path) ?? path;
  const inScope = (path: string) => {
    if (links.has(path) && !disk.has(target(path))) throw `${path} is not within the allowed scope`;
  };
  return installFakeShell(async (cmd, args) => {
    const path = args.path as string;
    switch (cmd) {
      case 'plugin:dialog|open':
        return pick();
      case 'plugin:fs|read_text_file':
        if (!disk.has(target(path))) throw `cannot read ${path}: No such file or directory`;
        return disk.get(target(path));
      case 'plugin:fs|exists':
        inScope(path);
        return disk.has(target(path));
      case 'plugin:fs|write_text_file':
        disk.set(target(path), args.contents as string);
        return null;
      case 'plugin:fs|real_path':
        inScope(path);
        return target(path);
      case 'plugin:fs|read_dir':
        return [...disk.keys(), ...links.keys()]
          .filter((file) => file.startsWith(`${path}/`))
          .map((file) => ({ name: file.slice(path.length + 1), isFile: disk.has(target(file)), isDirectory: false, isSymlink: links.has(file) }));
      case 'plugin:fs|remove':
        // A link goes, not the file it leads to.
        if (!links.delete(path) && !disk.delete(path)) throw `cannot remove ${path}: No such file or directory`;
        return null;
    }
    throw `unknown command ${cmd}`;
  });
}
