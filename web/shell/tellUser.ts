// A message through the page's alert dialog. The shell's dialog answers asynchronously with a
// promise, the browser's once it is closed, so the answer is always awaited.

export async function tellUser(text: string): Promise<void> {
  await (window.alert(text) as unknown);
}
