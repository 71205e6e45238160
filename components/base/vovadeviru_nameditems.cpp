// Named collections: named items bound to an owner component, looked up by name.
#include "components/base/vovadeviru_nameditems.h"

#include "components/base/vovadeviru_props.h"

// Keeps a collection whose items are found by name without regard to case, and passes updates on
// to two event handlers. The collection only refers to its owner: it registers a free notification
// on construction and withdraws it when either side goes, so Owner is null once the owner has been
// freed.
QOR_IMPLEMENT_CLASS(TCustomZcNamedItems, TCollection, "Vovadeviru") {}
QOR_IMPLEMENT_CLASS(TZcNamedItem, TCollectionItem, "Vovadeviru") {}

// ---- TCustomZcNamedItems ---------------------------------------------------------------------

TCustomZcNamedItems::TCustomZcNamedItems(TComponent* AOwner, TZcNamedItemClass ItemClass)
    : TCollection(ItemClass), Owner(AOwner)
{
    if (Owner)
        zcAddFreeNotification(Owner, TFreeNotifyProc(this, &TCustomZcNamedItems::FreeNotificationProc));
}

TCustomZcNamedItems::~TCustomZcNamedItems()
{
    if (Owner)
        zcRemoveFreeNotification(Owner, TFreeNotifyProc(this, &TCustomZcNamedItems::FreeNotificationProc));
    Owner = nullptr;
}

void TCustomZcNamedItems::FreeNotificationProc(TObject* Instance)
{
    // The owner is going: forget it. Instance is only an address here.
    zcRemoveFreeNotification(Instance, TFreeNotifyProc(this, &TCustomZcNamedItems::FreeNotificationProc));
    if (Instance == Owner) Owner = nullptr;
}

int TCustomZcNamedItems::IndexOfName(const std::string& Name) const
{
    for (int i = 0; i < Count(); ++i) {
        auto* item = dynamic_cast<TZcNamedItem*>(Items(i));
        // The first match wins when names repeat, and items of other classes are skipped.
        if (item && CompareText(item->Name, Name) == 0) return i;
    }
    return -1;
}

int TCustomZcNamedItems::IndexOf(const TZcNamedItem* Item) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == Item) return i;
    return -1;
}

void TCustomZcNamedItems::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    // The handlers run after the inherited update, the one for the whole collection first.
    if (OnCollectionChange) OnCollectionChange(this);
    if (OnItemUpdate) OnItemUpdate(this, Item);
}

// ---- TZcNamedItem ----------------------------------------------------------------------------

void TZcNamedItem::Assign(TPersistent* Source)
{
    // Any other source, null included, is left to the inherited Assign.
    if (dynamic_cast<TZcNamedItem*>(Source))
        AssignAllProps(Source, this);
    else
        TCollectionItem::Assign(Source);
}

// An unnamed item falls back to the inherited display name.
std::string TZcNamedItem::GetDisplayName() { return Name.empty() ? TCollectionItem::GetDisplayName() : Name; }

void TZcNamedItem::SetDisplayName(const std::string& Value) { Name = Value; }

void TZcNamedItem::OnChange(TObject* Sender)
{
    (void)Sender;
    // The sender does not matter: whichever object reports, the change is announced as this item's
    // own.
    Changed(false);
}
