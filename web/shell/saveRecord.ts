// The save both file back-ends share: through the record's handle when it has a usable one, else
// to a target the user picks. A cancelled pick still answers the record with the new text, so a
// save never answers null.
import type { FileRecord } from './files';

export async function saveRecord(
  record: FileRecord,
  text: string,
  writeThroughHandle: (() => Promise<void>) | null,
  saveFileAs: (suggestedName: string, text: string) => Promise<FileRecord | null>,
): Promise<FileRecord> {
  if (writeThroughHandle) {
    await writeThroughHandle();
    return { ...record, content: text };
  }
  return (await saveFileAs(record.name, text)) ?? { ...record, content: text };
}
