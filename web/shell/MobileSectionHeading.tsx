// A section title of the phone's file list.

export function MobileSectionHeading({ text }: { text: string }) {
  return <div class="tv-phone-heading">{text}</div>;
}
