// The main window's commands that reach the desktop and the network: adding and removing the
// file associations, checking for a new version, and the idle pass's offer of that check.
#pragma once

class TQorQEForm;
struct RemoteCommandActions;

// Binds the Options and Help items of these commands (making the items where the menus lack
// them). Call once the menus exist.
void BindDesktopCommands(TQorQEForm* Form);
// The remote commands "-6" and "-x".
void BindDesktopRemoteCommands(RemoteCommandActions& Actions);
// When a check is due and the option asks for it: the question, the check on Yes; the day
// is stored in both cases. 1 when the question was asked, else 0.
int OfferUpdateCheck(TQorQEForm* Form);
