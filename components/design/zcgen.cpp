// Control update brackets and the freeing of property-editor groups.
#include "components/design/zcgen.h"

#include <QWidget>

#include "components/base/zcsystem_classreg.h"
#include "platform/visual/controls.h"

// Switches a control's drawing off and on through its widget's updates flag, and hands the release
// of property editors, group by group, to a procedure installed from outside.
void (*FreeEditorGroupProc)(int32_t group) = nullptr;

void BeginControlUpdate(TWinControl* control)
{
    if (!control || !control->HandleAllocated()) return;
    control->WidgetIfAllocated()->setUpdatesEnabled(false);
}

void FinishControlUpdate(TWinControl* control)
{
    if (!control || !control->HandleAllocated()) return;
    control->WidgetIfAllocated()->setUpdatesEnabled(true);
    control->Invalidate();
}

void FreeEditorGroup(int32_t group)
{
    if (FreeEditorGroupProc) FreeEditorGroupProc(group);
}

void FreePropEditors()
{
    // With CurrentGroup at 1, groups -1, 0 and 1 go in that order.
    for (int32_t group = -1; group <= CurrentGroup; ++group) FreeEditorGroup(group);
}
