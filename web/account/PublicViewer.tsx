// A signed-out visitor who opened a share link: the link's gate when it has one, then the shared
// document, live and read-only. Loaded on first use.
import { PasscodeForm } from './PasscodeForm';
import { SharedDocumentView } from './SharedDocumentView';
import { usePublicViewer } from './usePublicViewer';
import { PrimaryButton, ViewerMessage, ViewerSpinner } from './ViewerCards';

export interface PublicViewerProps {
  code: string;
  onSignIn: () => void;
}

export default function PublicViewer({ code, onSignIn }: PublicViewerProps) {
  const viewer = usePublicViewer(code);
  switch (viewer.state) {
    case 'loading':
      return <ViewerSpinner />;
    case 'error':
      return (
        <ViewerMessage title="This link is no longer available" text="It may have been revoked or expired. Ask the owner for a fresh link.">
          <PrimaryButton label="Sign in to Tovren" onClick={onSignIn} />
        </ViewerMessage>
      );
    case 'needSignin':
      return (
        <ViewerMessage title="Sign in to view this document" text="The owner limited this link to people with a Tovren account.">
          <PrimaryButton label="Sign in to view" onClick={onSignIn} />
        </ViewerMessage>
      );
    case 'needPasscode':
      return (
        <ViewerMessage title="Enter passcode" text="This document is protected. Enter the passcode the owner gave you.">
          <PasscodeForm {...viewer} />
        </ViewerMessage>
      );
    case 'ready':
      return <SharedDocumentView {...viewer} onSignIn={onSignIn} />;
  }
}
