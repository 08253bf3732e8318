// The phone layout's own icons, drawn on a 24-unit grid in the colour of the text around them.
import { iconProps, type IconProps } from './icons';

function phoneIconProps(props: IconProps) {
  return { ...iconProps(props), viewBox: '0 0 24 24' };
}

export function FolderIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <path d="M3 7.5A1.5 1.5 0 0 1 4.5 6h4.25l2 2.25h8.75A1.5 1.5 0 0 1 21 9.75v8.75A1.5 1.5 0 0 1 19.5 20h-15A1.5 1.5 0 0 1 3 18.5z" />
    </svg>
  );
}

export function CodeIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <path d="M8.5 7L3.5 12l5 5M15.5 7l5 5-5 5" />
    </svg>
  );
}

export function PhoneBranchIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <circle cx="7" cy="5.5" r="2" />
      <circle cx="7" cy="18.5" r="2" />
      <circle cx="17" cy="8" r="2" />
      <path d="M7 7.5v9M17 10c0 4.25-10 3-10 6.5" />
    </svg>
  );
}

export function PhoneCloudIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <path d="M7 18.5h10a4 4 0 0 0 .6-7.95A5.75 5.75 0 0 0 6.55 9.4 4.55 4.55 0 0 0 7 18.5z" />
    </svg>
  );
}

export function NewFileIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <path d="M13.5 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8.5z" />
      <path d="M13.5 3v5.5H19M12 11.5v6M9 14.5h6" />
    </svg>
  );
}

/** A keyboard with a downward triangle under it. */
export function HideKeyboardIcon(props: IconProps) {
  return (
    <svg {...phoneIconProps(props)}>
      <rect x="2.5" y="3.5" width="19" height="11" rx="2" />
      <path d="M6 7h.01M9.33 7h.01M12.67 7h.01M16 7h.01M18 7h.01M6 10.5h.01M18 10.5h.01M9 10.5h6" />
      <path d="M9 18h6l-3 3z" fill="currentColor" />
    </svg>
  );
}
