#include "components/base/zcsystem_lists.h"

#include <algorithm>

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

void TNotifierList::NotifyEvents(TObject* Sender, int32_t wParam, int32_t lParam)
{
    int i = FItems->Count() - 1;
    while (i >= 0) {
        // A copy: the method may free its own entry.
        TNotifierProc m = Item(i)->Method;
        m(Sender, wParam, lParam);
        i = std::min(i, FItems->Count()) - 1;
    }
}

void NotifyDestroying(TComponent* Component, TNotifierList* List)
{
    if (!List) return;
    int i = List->Count() - 1;
    while (i >= 0) {
        TObject* o = List->Item(i)->Method.Object;
        if (auto* c = dynamic_cast<TComponent*>(o)) c->Notification(Component, opRemove);
        i = std::min(i, List->Count()) - 1;
    }
}
