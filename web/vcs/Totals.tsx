// Added and removed line counts, "+n" and "−n" in their colours.
export function Totals({ added, removed }: { added: number; removed: number }) {
  return (
    <span class="tv-totals">
      <span class="tv-add">+{added}</span> <span class="tv-del">−{removed}</span>
    </span>
  );
}
