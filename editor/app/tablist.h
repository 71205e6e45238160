// The document tab controls: both show the one document list, tab i showing document i. A
// tabinfoclass ties one tab control to its editor view and the list; the operations keep the
// tabs of every control in step with the list when a document comes, is replaced, renamed or
// goes.
#pragma once

#include "foundation/pointerarraymanager.h"

class TTabControl;
class TZOVedu;
class fileinfoclass;

class tabinfoclass {
public:
    tabinfoclass() = default;
    ~tabinfoclass();
    tabinfoclass(const tabinfoclass&) = delete;
    tabinfoclass& operator=(const tabinfoclass&) = delete;

    // Ties the record to its tab control (the control's record is looked up through it).
    void Attach(TTabControl* control);

    TTabControl* tabcontrol = nullptr;
    PointerArrayManager* filearray = nullptr;
    TZOVedu* memo = nullptr;

    fileinfoclass* GetFileInfo(int index);
    static int UpdateForFileInfoChange(PointerArrayManager* tabinfoarray, fileinfoclass* document, int index,
                                       PointerArrayManager* list, int flags);
};

// The record a tab control belongs to (none when it has none).
tabinfoclass* TabInfoOfControl(TTabControl* control);
fileinfoclass* GetTabFileInfo(TTabControl* control, int index);
int AddTab(PointerArrayManager* tabinfoarray, const char* caption, PointerArrayManager* list);
int DeleteTab(PointerArrayManager* tabinfoarray, int index, PointerArrayManager* list, int flags);
int UpdateTabName(PointerArrayManager* tabinfoarray, int index, PointerArrayManager* list, int flags);
void RepaintTabControls(PointerArrayManager* tabinfoarray);
int deleteTabInfo(void* item);
