// The standard buttons of the library's dialogs and the size of a check box.
#pragma once

#include "components/base/zcsystem_design.h"
#include "platform/visual/stdctrls_qt.h"

// Shows HelpButton only when boolShowHelpButton is on; without it OK and Cancel move into the
// places of Cancel and Help, so the pair closes up to the right. Then the captions become
// "OK", "Cancel" and "&Help".
void UpdateStandardButtons(TButton* OkButton, TButton* CancelButton, TButton* HelpButton);

// The width and height of the system's check box, measured on first use.
int DefaultCheckWidth();
int DefaultCheckHeight();
