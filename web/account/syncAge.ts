// The short age of a sync time in the Sync panel. Each unit rounds the one below it, so an age
// moves to the next unit at the half: one minute from 60 s, two from 90 s, hours from 3,570 s.

export function formatSyncAge(time: number | null | undefined, now: number = Date.now()): string {
  if (!time) return 'never';
  const seconds = Math.max(0, Math.round((now - time) / 1000));
  if (seconds < 5) return 'just now';
  if (seconds < 60) return `${seconds}s ago`;
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return new Date(time).toLocaleDateString();
}
