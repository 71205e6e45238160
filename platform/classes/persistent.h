// Persistent objects, components and collections.
//
// TPersistent: assignment between objects and the hook for properties that are not published
// (DefineProperties). TComponent: an owner with its list of owned components, a Name unique
// among the owner's components, free notifications, Notification on insertion and removal, the
// loading/reading/writing/designing/destroying states and Loaded. TCollection and
// TCollectionItem: an owned list of items of one class with Update, BeginUpdate/EndUpdate and
// Changed.
#pragma once

#include "platform/classes/typinfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFiler;
class TReader;
class TWriter;
class TStream;

class TPersistent : public TObject {
    QOR_CLASS(TPersistent)
public:
    TPersistent() = default;

    // Copies Source into this object. The base asks Source->AssignTo(this); a class that
    // knows Source's class overrides Assign.
    virtual void Assign(TPersistent* Source);
    // The owner for naming and streaming; null in the base.
    virtual TPersistent* GetOwner() { return nullptr; }
    // "Owner.Name" style path of the object; the class name in the base.
    virtual std::string GetNamePath();
    // Declares properties that are streamed but not published (TFiler::DefineProperty).
    virtual void DefineProperties(TFiler* Filer) { (void)Filer; }

protected:
    // Raises EConvertError "Cannot assign a <source class> to a <dest class>".
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

enum TOperation { opInsert, opRemove };

// Component states (bits of ComponentState).
enum : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
using TComponentState = uint32_t;

// Component styles (bits of ComponentStyle).
enum : uint32_t {
    csInheritable = 1u << 0,
    csCheckPropAvail = 1u << 1,
    csSubComponent = 1u << 2,
    csTransient = 1u << 3,
};
using TComponentStyle = uint32_t;

class TComponent;
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TPersistent {
    QOR_CLASS(TComponent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    void BeforeDestruction() override;

    const std::string& GetName() const { return name_; }
    // Raises EComponentError "'<name>' is not a valid component name" or "A component named
    // <name> already exists"; an empty name is allowed.
    virtual void SetName(const std::string& NewName);
    int32_t GetTag() const { return tag_; }
    void SetTag(int32_t v) { tag_ = v; }

    TComponent* GetOwnerComponent() const { return owner_; }
    TPersistent* GetOwner() override { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int Index) const;
    int GetComponentIndex() const;
    void SetComponentIndex(int Index);
    // By name, without regard to case; null when none.
    TComponent* FindComponent(std::string_view AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, the last first.
    void DestroyComponents();

    TComponentState ComponentState() const { return state_; }
    TComponentStyle ComponentStyle() const { return style_; }
    void SetSubComponent(bool IsSubComponent);
    void SetDesigning(bool Value, bool SetChildren = true);
    void SetInline(bool Value);
    // Sets csDestroying and tells the owned components.
    virtual void Destroying();

    // Asks AComponent to tell this component (Notification with opRemove) when it is
    // destroyed; both sides remember the link, so it ends when either goes.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Walks the owned components, the last first, and gives each the notification.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Streaming hooks.
    virtual void Loaded();
    void Loading() { state_ |= csLoading; }
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);
    // The components streamed as children of this one when it is written as Root's child or
    // as the root itself; none in the base.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return this; }
    virtual void SetChildOrder(TComponent* Child, int Order);
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* Value) { (void)Value; }
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    std::string GetNamePath() override { return name_; }

    void DefineProperties(TFiler* Filer) override;

    // States used by the filers.
    void IncludeState(TComponentState s) { state_ |= s; }
    void ExcludeState(TComponentState s) { state_ &= ~s; }
    void IncludeStyle(TComponentStyle s) { style_ |= s; }
    void ExcludeStyle(TComponentStyle s) { style_ &= ~s; }

protected:
    virtual void ValidateInsert(TComponent* AComponent) { (void)AComponent; }
    virtual void ValidateContainer(TComponent* AComponent) { (void)AComponent; }
    void ChangeName(const std::string& NewName) { name_ = NewName; }

private:
    void insert(TComponent* c);
    void remove(TComponent* c);
    void removeNotification(TComponent* c);

    TComponent* owner_ = nullptr;
    std::string name_;
    int32_t tag_ = 0;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_ = 0;
    TComponentStyle style_ = csInheritable;
};

// ---- collections ---------------------------------------------------------------------------

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
    QOR_CLASS(TCollectionItem)
public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;

    TCollection* GetCollection() const { return collection_; }
    // Moves the item into another collection (or out of any with null).
    virtual void SetCollection(TCollection* Value);
    int32_t GetID() const { return id_; }
    int GetIndex() const;
    virtual void SetIndex(int Value);
    virtual std::string GetDisplayName();
    virtual void SetDisplayName(const std::string& Value);
    TPersistent* GetOwner() override;
    std::string GetNamePath() override;

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int32_t id_ = 0;
};

class TCollection : public TPersistent {
    QOR_CLASS(TCollection)
public:
    explicit TCollection(TClass ItemClass);
    ~TCollection() override;

    TClass ItemClass() const { return itemClass_; }
    int Count() const { return int(items_.size()); }
    // Raises EListError "List index out of bounds (<i>)".
    TCollectionItem* Items(int Index) const;
    void SetItem(int Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int32_t ID) const;
    void Exchange(int Index1, int Index2);

    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return nullptr; }
    std::string GetNamePath() override;
    // Which published property of the owner holds this collection ("" when unknown).
    std::string GetPropName();

    // Runs when an item (null: the whole collection) changed and no update is open.
    virtual void Update(TCollectionItem* Item) { (void)Item; }

protected:
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action)
    {
        (void)Item;
        (void)Action;
    }
    virtual void Added(TCollectionItem* Item) { (void)Item; }
    virtual void Deleting(TCollectionItem* Item) { (void)Item; }
    virtual void SetItemName(TCollectionItem* Item) { (void)Item; }
    // Update(null) unless an update is open.
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem* item);
    void removeItem(TCollectionItem* item);

    TClass itemClass_;
    std::vector<TCollectionItem*> items_;
    int updateCount_ = 0;
    int32_t nextId_ = 0;
};

// A collection that knows its owner (for naming and streaming).
class TOwnedCollection : public TCollection {
    QOR_CLASS(TOwnedCollection)
public:
    TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), owner_(AOwner) {}
    TPersistent* GetOwner() override { return owner_; }
    void SetOwner(TPersistent* o) { owner_ = o; }

private:
    TPersistent* owner_;
};
