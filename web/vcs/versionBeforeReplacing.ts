// Placeholder until the local version snapshots are part of the build: nothing is kept yet.
export function keepVersionBeforeReplacing(_path: string, _text: string): void {}
