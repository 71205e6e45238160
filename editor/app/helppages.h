// The program's help pages and web links: every one goes to the desktop through the shell
// opener (openWithShell), a page of the documentation folder as a proper file address.
#pragma once

#include <string>

// Opens a page of the documentation folder. A missing page is said in the opener's box.
// 1 when the desktop accepted it, else 0.
int OpenHelpPage(const char* PageName);
