// The link to a form designer: the design-time components install GetDesignerProc, and the
// property editors tell the designer of an object that it changed.
#pragma once

#include "platform/classes/persistent.h"

// Installed by the design-time components: the designer of an object (null when none).
extern TObject* (*GetDesignerProc)(TPersistent* Instance);
// The designer's Modified notification (a designer object answering message 2026 here).
void DesignerModified(TPersistent* Instance);
