// The file operations that go through a picker or a file handle. The file back-ends are not part
// of the build yet, so each of them fails, and every caller drops the failure: nothing is opened
// or saved, and nothing is reported as done.
import type { FileRecord, FolderListing } from './files';

function noBackend(): Promise<never> {
  return Promise.reject(new Error('no file back-end in this build'));
}

export function openFile(): Promise<FileRecord | null> {
  return noBackend();
}

export function saveFile(_record: FileRecord, _text: string): Promise<FileRecord> {
  return noBackend();
}

export function saveFileAs(_name: string, _text: string): Promise<FileRecord | null> {
  return noBackend();
}

export function openFolder(): Promise<FolderListing | null> {
  return noBackend();
}
