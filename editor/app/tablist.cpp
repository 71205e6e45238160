// The document tab controls, kept in step with the one document list.
#include "editor/app/tablist.h"

#include "editor/app/document.h"
#include "editor/app/mainwindow.h"
#include "platform/visual/stdctrls_qt.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A tab control's record; the control's own tag is too small to hold it.
std::map<TTabControl*, tabinfoclass*>& recordOfControl()
{
    // The map is built at its first use. It owns nothing: an entry goes when its record is
    // destroyed or attached elsewhere.
    static std::map<TTabControl*, tabinfoclass*> records;
    return records;
}

tabinfoclass* recordAt(PointerArrayManager* records, int i)
{
    return static_cast<tabinfoclass*>(records->getPointer(i));
}

}  // namespace

tabinfoclass::~tabinfoclass()
{
    // A control may have been attached to a newer record since. If record A and then B took
    // control c, the entry holds B, and destroying A must leave it alone.
    if (tabcontrol) {
        auto it = recordOfControl().find(tabcontrol);
        if (it != recordOfControl().end() && it->second == this) recordOfControl().erase(it);
    }
}

void tabinfoclass::Attach(TTabControl* control)
{
    // The old entry goes first, so attaching the same control again simply puts it back, and a
    // null control leaves the record unattached.
    if (tabcontrol) recordOfControl().erase(tabcontrol);
    tabcontrol = control;
    if (control) recordOfControl()[control] = this;
}

// Has the form of a list's delete function, where 0 would mean a refusal that keeps the item, so
// it returns 1.
int deleteTabInfo(void* item)
{
    delete static_cast<tabinfoclass*>(item);
    return 1;
}

tabinfoclass* TabInfoOfControl(TTabControl* control)
{
    auto it = recordOfControl().find(control);
    return it == recordOfControl().end() ? nullptr : it->second;
}

// Index -1 means the control's selected tab. The lookup also writes the index into the document,
// because DeleteTab does not renumber the documents behind a removed one.
fileinfoclass* tabinfoclass::GetFileInfo(int index)
{
    if (!filearray) return nullptr;
    if (index == -1) {
        if (!tabcontrol) return nullptr;
        index = tabcontrol->GetTabIndex();
    }
    auto* f = static_cast<fileinfoclass*>(filearray->getPointer(index));
    if (f) f->tabindex = index;
    return f;
}

fileinfoclass* GetTabFileInfo(TTabControl* control, int index)
{
    tabinfoclass* t = control ? TabInfoOfControl(control) : nullptr;
    if (!t || !t->filearray) return nullptr;
    return t->GetFileInfo(index);
}

// Adds the caption to the controls that show this list and returns their common tab index. The
// result is -1 when no record shows the list, -2 for a missing argument and -3 for a record
// without a control. The list itself is not touched, so placing the document in it is the caller's
// part.
int AddTab(PointerArrayManager* tabinfoarray, const char* caption, PointerArrayManager* list)
{
    if (!tabinfoarray || !caption || !list) return -2;
    int index = -1;
    for (int i = 0; i < tabinfoarray->getCount(); ++i) {
        tabinfoclass* t = recordAt(tabinfoarray, i);
        if (!t || t->filearray != list) continue;
        if (!t->tabcontrol) return -3;
        const int at = t->tabcontrol->Tabs()->Add(caption);
        // One index has to mean the same document in the controls of a list, so differing
        // positions are an error.
        if (index >= 0 && at != index) return -4;
        index = at;
    }
    return index;
}

// Flag 1 also removes and deletes the document, flag 2 leaves out the SelectTab calls, and flag 4
// is handed on to SelectTab. Returns the index, or -2 or -3 on an error; with flag 1 the document
// is already gone when -3 comes back.
int DeleteTab(PointerArrayManager* tabinfoarray, int index, PointerArrayManager* list, int flags)
{
    if (!tabinfoarray || !list || index < 0) return -2;
    if (flags & 1) {
        void* doc = list->getPointer(index);
        // Taken out of the list before it goes, so that nothing it calls sees it there.
        list->setPointer(nullptr, index, 0, 0, 1);
        list->compact(1);
        deleteFileInfo(doc);
    }
    MainWindow& window = CurrentMainWindow();
    EditorDrawingPause pause(window);
    // Selecting waits until the loop has been through the controls, so SelectTab does not run
    // while a later one still has the removed tab.
    std::vector<std::pair<TTabControl*, int>> reselect;
    int r = index;
    for (int i = 0; i < tabinfoarray->getCount(); ++i) {
        tabinfoclass* t = recordAt(tabinfoarray, i);
        if (!t || t->filearray != list) continue;
        if (!t->tabcontrol) {
            r = -3;
            break;
        }
        TTabControl* c = t->tabcontrol;
        const int current = c->GetTabIndex();
        if (index < c->Tabs()->Count()) c->Tabs()->Delete(index);
        const int count = c->Tabs()->Count();
        // The selection follows its document: with 4 tabs and tab 3 selected, deleting tab 1 gives
        // 2. Deleting the selected last tab 3 also gives 2, through the limit of count - 1.
        // Deleting the only tab gives -1, which the loop over reselect skips.
        int j = current;
        if (index < current) --j;
        j = std::min(j, count - 1);
        if (index == current) {
            reselect.emplace_back(c, j);
            if (count > 0) {
                c->SetTabIndex(0);
                c->SetTabIndex(j);
            }
        } else if (count > 0) {
            // The index passes through another value before it is set to j: 0 then 2 for j = 2,
            // but 1 then 0 for j = 0 when there are at least two tabs.
            c->SetTabIndex(j == 0 && count >= 2 ? 1 : 0);
            c->SetTabIndex(j);
        }
    }
    pause.End();
    if (r < 0) return r;
    if (!(flags & 2))
        for (auto& [control, j] : reselect)
            if (j >= 0) window.SelectTab(control, j, flags & 4);
    RepaintTabControls(tabinfoarray);
    return index;
}

int UpdateTabName(PointerArrayManager* tabinfoarray, int index, PointerArrayManager* list, int flags)
{
    if (!tabinfoarray || !list) return -2;
    auto* f = static_cast<fileinfoclass*>(list->getPointer(index));
    // Flag 1 makes an empty slot acceptable (1) instead of an error (-4).
    if (!f) return (flags & 1) ? 1 : -4;
    const std::string caption = f->GetName(NameTabCaption);
    for (int i = 0; i < tabinfoarray->getCount(); ++i) {
        tabinfoclass* t = recordAt(tabinfoarray, i);
        if (!t || t->filearray != list) continue;
        if (!t->tabcontrol) return -3;
        TStrings* tabs = t->tabcontrol->Tabs();
        // A control with too few tabs is passed over, and an unchanged caption is not written
        // again.
        if (index < tabs->Count() && tabs->Get(index) != caption) tabs->Put(index, caption);
    }
    return 0;
}

int tabinfoclass::UpdateForFileInfoChange(PointerArrayManager* tabinfoarray, fileinfoclass* document,
                                          int index, PointerArrayManager* list, int flags)
{
    if (!tabinfoarray || !document || !list || index < 0) return -2;
    // With flag 1 the document enters the list before the loop, so SelectTab already finds it at
    // this index.
    if ((flags & 1) && !list->setPointer(document, index, 0, 0, 1)) return -2;
    for (int i = 0; i < tabinfoarray->getCount(); ++i) {
        tabinfoclass* t = recordAt(tabinfoarray, i);
        if (!t || t->filearray != list) continue;
        if (!t->tabcontrol) return -3;
        // Only a control now showing this tab needs selecting again; the others fetch the document
        // from the list when the tab is chosen.
        if (t->tabcontrol->GetTabIndex() == index) CurrentMainWindow().SelectTab(t->tabcontrol, index, 1);
    }
    if (flags & 4) document->RefreshTabCaption(1);
    return 0;
}

void RepaintTabControls(PointerArrayManager* tabinfoarray)
{
    if (!tabinfoarray) return;
    for (int i = 0; i < tabinfoarray->getCount(); ++i) {
        // Goes through the records whatever list they show, and passes over one without a control
        // rather than failing.
        tabinfoclass* t = recordAt(tabinfoarray, i);
        if (t && t->tabcontrol) t->tabcontrol->Invalidate();
    }
}
