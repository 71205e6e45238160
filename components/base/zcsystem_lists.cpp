// Notifier lists: methods an object calls with the sender and two numbers, newest first.
#include "components/base/zcsystem_lists.h"

#include <algorithm>
#include <vector>

QOR_IMPLEMENT_CLASS(TNotifierListItem, TCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TNotifierList, TObject, "Zcsystem") {}

TNotifierList::TNotifierList() : FItems(new TCollection(TNotifierListItem::StaticClass())) {}

TNotifierList::~TNotifierList() { delete FItems; }

TNotifierListItem* TNotifierList::Item(int Index) const
{
    return static_cast<TNotifierListItem*>(FItems->Items(Index));
}

TNotifierListItem* TNotifierList::AddMethod(const TNotifierProc& Method)
{
    DeleteMethod(Method);
    auto* item = static_cast<TNotifierListItem*>(FItems->Add());
    item->Method = Method;
    return item;
}

void TNotifierList::DeleteMethod(const TNotifierProc& Method)
{
    for (int i = 0; i < FItems->Count(); ++i)
        if (Item(i)->Method == Method) {
            delete Item(i);
            return;
        }
}

void TNotifierList::DeleteWithData(const void* Data)
{
    for (int i = FItems->Count() - 1; i >= 0; --i) {
        if (i >= FItems->Count()) continue;
        if (Item(i)->Method.Data == Data) delete Item(i);
    }
}

// Walks List from the last entry to the first and calls Visit with each entry once. After each
// call the index is clamped to the current count, so a callee may add or remove entries; an
// entry is known by its collection ID, so one that moved down because an entry below it went is
// not visited twice, and entries added during the walk (newer IDs) are not visited at all.
template <class F>
static void walkNewestFirst(TNotifierList* List, F Visit)
{
    int n = List->Count();
    if (n == 0) return;
    int32_t newest = 0;
    for (int k = 0; k < n; ++k) newest = std::max(newest, List->Item(k)->GetID());
    std::vector<int32_t> visited;
    int i = n - 1;
    while (i >= 0) {
        TNotifierListItem* item = List->Item(i);
        int32_t id = item->GetID();
        if (id <= newest && std::find(visited.begin(), visited.end(), id) == visited.end()) {
            visited.push_back(id);
            // A copy: the callee may free its own entry.
            TNotifierProc m = item->Method;
            Visit(m);
        }
        i = std::min(i, List->Count()) - 1;
    }
}

void TNotifierList::NotifyEvents(TObject* Sender, int32_t wParam, int32_t lParam)
{
    walkNewestFirst(this, [&](const TNotifierProc& m) { m(Sender, wParam, lParam); });
}

void NotifyDestroying(TComponent* Component, TNotifierList* List)
{
    if (!List) return;
    walkNewestFirst(List, [&](const TNotifierProc& m) {
        if (auto* c = dynamic_cast<TComponent*>(m.Object)) c->Notification(Component, opRemove);
    });
}
