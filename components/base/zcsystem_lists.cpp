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

void TNotifierList::count(const TNotifierProc& Method, int Step)
{
    const auto add = [&](const void* o) {
        if (!o) return;
        auto it = FMentions.emplace(o, 0).first;
        it->second += Step;
        if (it->second <= 0) FMentions.erase(it);
    };
    add(Method.Data);
    if (static_cast<const void*>(Method.Object) != Method.Data) add(Method.Object);
}

bool TNotifierList::Mentions(const void* Object) const { return Object && FMentions.count(Object) > 0; }

TNotifierListItem* TNotifierList::AddMethod(const TNotifierProc& Method)
{
    DeleteMethod(Method);
    auto* item = static_cast<TNotifierListItem*>(FItems->Add());
    item->Method = Method;
    count(Method, 1);
    return item;
}

void TNotifierList::Delete(int Index)
{
    count(Item(Index)->Method, -1);
    delete Item(Index);
}

void TNotifierList::DeleteMethod(const TNotifierProc& Method)
{
    if (Method.Data && !Mentions(Method.Data)) return;
    // The newest first: an object that goes is most often one added lately.
    for (int i = FItems->Count() - 1; i >= 0; --i)
        if (Item(i)->Method == Method) {
            Delete(i);
            return;
        }
}

void TNotifierList::DeleteWithData(const void* Data)
{
    if (Data && !Mentions(Data)) return;
    for (int i = FItems->Count() - 1; i >= 0; --i) {
        if (i >= FItems->Count()) continue;
        if (Item(i)->Method.Data == Data) Delete(i);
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
