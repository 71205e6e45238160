// Named collections: a collection of named items bound to an owner component, with lookup by
// name and two change events. Text styles, gutter images, code templates and verb lists build
// on it; TZcNamedItems (zcsystem_nameditems.h) adds file and stream persistence.
#pragma once

#include "components/base/zchook.h"
#include "platform/classes/persistent.h"

#include <string>

// The class of the items (a TZcNamedItem class).
using TZcNamedItemClass = TClass;

using TUpdateCollectionEvent = TEvent<void(TObject* Sender, TCollectionItem* Item)>;

class TZcNamedItem;

class TCustomZcNamedItems : public TCollection {
    QOR_CLASS(TCustomZcNamedItems)
public:
    // AOwner may be null. The collection watches its owner's destruction, so it may outlive it:
    // GetOwner then answers null.
    TCustomZcNamedItems(TComponent* AOwner, TZcNamedItemClass ItemClass);
    ~TCustomZcNamedItems() override;

    TPersistent* GetOwner() override { return Owner; }
    // The index of the first item whose stored Name equals Name without regard to the case of
    // A to Z; -1 when none.
    int IndexOfName(const std::string& Name) const;
    // The index of that very item; -1 when none.
    int IndexOf(const TZcNamedItem* Item) const;
    // The collection's own Update, then OnCollectionChange and OnItemUpdate.
    void Update(TCollectionItem* Item) override;

    TNotifyEvent OnCollectionChange;
    TUpdateCollectionEvent OnItemUpdate;

protected:
    TComponent* Owner = nullptr;  // not owned

private:
    void FreeNotificationProc(TObject* Instance);
};

class TZcNamedItem : public TCollectionItem {
    QOR_CLASS(TZcNamedItem)
public:
    explicit TZcNamedItem(TCollection* Collection) : TCollectionItem(Collection) {}

    // From another named item (of any named-item class): every published property the two
    // classes share, by name. Anything else goes to the inherited Assign.
    void Assign(TPersistent* Source) override;
    // Name; the inherited display name when Name is empty.
    std::string GetDisplayName() override;
    // Sets Name, without a uniqueness check or a change notification.
    void SetDisplayName(const std::string& Value) override;
    // Tells the collection that this item changed (its Update runs and both events fire).
    // Subclasses hook it to their sub-objects' change events.
    virtual void OnChange(TObject* Sender);

    // Published as "Name" by the subclasses that want it.
    std::string Name;
};
