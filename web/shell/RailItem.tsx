// One cell of the activity rail: its icon, an optional badge, and the accent while it is active.
import type { ComponentChild } from 'preact';

export interface RailItemProps {
  id: 'files' | 'search' | 'scm' | 'cloud' | 'settings';
  icon: ComponentChild;
  badge?: string;
  active: boolean;
  onClick: () => void;
}

export function RailItem({ id, icon, badge, active, onClick }: RailItemProps) {
  return (
    <button
      type="button"
      class={`tv-rail-item${active ? ' tv-rail-item-active' : ''}`}
      title={id}
      aria-label={id}
      aria-pressed={active}
      onClick={onClick}
    >
      {icon}
      {badge !== undefined && <span class="tv-rail-badge">{badge}</span>}
    </button>
  );
}
