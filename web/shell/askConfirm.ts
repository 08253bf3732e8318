// A yes-or-no question through the page's confirm dialog. The shell's dialog answers
// asynchronously with a promise, the browser's at once, so the answer is always awaited.

export async function askConfirm(question: string): Promise<boolean> {
  const answer: boolean | Promise<boolean> = window.confirm(question);
  return (await answer) === true;
}
