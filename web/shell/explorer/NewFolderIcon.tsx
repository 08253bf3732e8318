// The face of the explorer's "New folder" button: a folder outline with a plus.
import { iconProps, type IconProps } from '../icons';

export function NewFolderIcon(props: IconProps) {
  return (
    <svg {...iconProps(props)}>
      <path d="M2.75 6.25a1.5 1.5 0 0 1 1.5-1.5h3.5l1.75 2h6.25a1.5 1.5 0 0 1 1.5 1.5v6.5a1.5 1.5 0 0 1-1.5 1.5H4.25a1.5 1.5 0 0 1-1.5-1.5z" />
      <path d="M10 9.25v4.5M7.75 11.5h4.5" />
    </svg>
  );
}
