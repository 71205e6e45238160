// Persistent objects, components and collections.
#include "platform/classes/persistent.h"

#include "platform/classes/filer.h"

#include <algorithm>
#include <iterator>

// Neither cast is checked at run time: the caller must already know that the object is of that
// class.
TComponent* qor_detail::asComponent(TObject* o) { return static_cast<TComponent*>(o); }
TCollection* qor_detail::asCollection(TObject* o) { return static_cast<TCollection*>(o); }

// ---- TPersistent ---------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TPersistent, TObject, "Classes") {}

// The source gets to do the copying through AssignTo, so a class can learn to copy itself into a
// target that knows nothing of it. If nobody handles the pair, the base AssignTo ends in an error
// that names both classes.
void TPersistent::Assign(TPersistent* Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    if (Dest) Dest->AssignError(this);
    // Reached for a null Dest; otherwise AssignError has already thrown.
    throw EConvertError("Cannot assign a " + ClassName() + " to nil");
}

void TPersistent::AssignError(TPersistent* Source)
{
    std::string from = Source ? Source->ClassName() : std::string("nil");
    throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

// Builds the path from the outermost owner inwards. An owner whose path is empty is left out, so
// the result does not start with a dot.
std::string TPersistent::GetNamePath()
{
    std::string s = ClassName();
    if (TPersistent* o = GetOwner()) {
        std::string owner = o->GetNamePath();
        if (!owner.empty()) return owner + "." + s;
    }
    return s;
}

// ---- TComponent ----------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TComponent, TPersistent, "Classes")
{
    // The name is part of the object's header in the stream, next to the class, so it is not
    // stored a second time as a property.
    b.Str("Name", &TComponent::GetName, &TComponent::SetName).Stored(false);
    b.Int("Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0);
}

// The owner is told of the new component while only its TComponent part exists. A handler of
// opInsert must not count on the derived class yet.
TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) AOwner->InsertComponent(this);
}

// Marks the whole tree while the derived object is still complete. The destructor repeats the test
// for objects deleted without Free.
void TComponent::BeforeDestruction()
{
    if (!(state_ & csDestroying)) Destroying();
}

void qor_forgetLoaded(TComponent* c);

TComponent::~TComponent()
{
    if (!(state_ & csDestroying)) Destroying();
    qor_forgetLoaded(this);
    // Tell everything that asked for a free notification, then drop the links both ways.
    while (!freeNotifies_.empty()) {
        // The link is dropped on both sides before the other component is told, and the list is
        // read afresh on each pass, so a handler may add or remove links without upsetting the
        // loop.
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        auto& theirs = c->freeNotifies_;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    // Owned components go first, while this one is still listed with its own owner.
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying()
{
    if (state_ & csDestroying) return;
    // Set before going down the tree, so a component reached a second time returns at once.
    state_ |= csDestroying;
    for (TComponent* c : components_) c->Destroying();
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= int(components_.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return components_[size_t(Index)];
}

int TComponent::GetComponentIndex() const
{
    if (!owner_) return -1;
    auto& v = owner_->components_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

// The index is the final place, counted with the component already taken out. In A B C D, moving B
// to 3 erases it, leaving A C D, and inserts it at 3: A C D B. Values out of range are clamped,
// not refused.
void TComponent::SetComponentIndex(int Index)
{
    if (!owner_) return;
    int cur = GetComponentIndex();
    if (cur < 0) return;
    auto& v = owner_->components_;
    Index = std::clamp(Index, 0, int(v.size()) - 1);
    if (Index == cur) return;
    v.erase(v.begin() + cur);
    v.insert(v.begin() + Index, this);
}

// An empty name matches nothing, although unnamed components may be present. The search covers
// direct components only, not what they own in turn.
TComponent* TComponent::FindComponent(std::string_view AName) const
{
    if (AName.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, AName)) return c;
    return nullptr;
}

// Called on the owner, whose list has the names to compare. Empty names may repeat, and a change
// of case alone, "button1" to "Button1", is not a new name. A null AComponent skips the test.
void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName)
{
    if (AComponent && !SameText(CurName, NewName) && !NewName.empty()) {
        TComponent* other = FindComponent(NewName);
        if (other && other != AComponent)
            throw EComponentError("A component named " + NewName + " already exists");
    }
}

void TComponent::SetName(const std::string& NewName)
{
    // This comparison respects case, so a change of case still reaches ChangeName. The checks
    // below come before the change, and a refused name leaves the old one in place.
    if (name_ == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (owner_)
        owner_->ValidateRename(this, name_, NewName);
    else
        ValidateRename(nullptr, name_, NewName);
    ChangeName(NewName);
}

// Sets the list entry and the owner link together, as remove clears them together. Neither checks
// nor notifies; that is left to InsertComponent and RemoveComponent.
void TComponent::insert(TComponent* c)
{
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::remove(TComponent* c)
{
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
    c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->owner_ == this) return;
    // Everything that can refuse the component runs before it leaves its old owner, so a refusal
    // leaves it where it was. The current name is passed as empty so that its real name is checked
    // like a new one.
    AComponent->ValidateContainer(this);
    ValidateRename(AComponent, std::string(), AComponent->name_);
    ValidateInsert(AComponent);
    if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
    insert(AComponent);
    if (state_ & csDesigning) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->owner_ != this) return;
    // Sent while the component is still in the list, so it also receives the notice of its own
    // removal.
    Notification(AComponent, opRemove);
    remove(AComponent);
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* c = components_.back();
        // Unlinking first clears owner_, so the child's destructor does not call back into
        // RemoveComponent. Taking the last one afresh on each pass allows for a destructor that
        // removes siblings. Destroying is called by hand because a plain delete skips
        // BeforeDestruction.
        remove(c);
        c->Destroying();
        delete c;
    }
}

void TComponent::SetSubComponent(bool IsSubComponent)
{
    if (IsSubComponent)
        style_ |= csSubComponent;
    else
        style_ &= ~csSubComponent;
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    if (Value)
        state_ |= csDesigning;
    else
        state_ &= ~csDesigning;
    if (SetChildren)
        for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::SetInline(bool Value)
{
    if (Value)
        state_ |= csInline;
    else
        state_ &= ~csInline;
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this) return;
    // A link is always made and dropped on both sides, so the shorter list alone says whether
    // it is there: a view that has shown thousands of buffers, or a parser that thousands share,
    // is not searched for every new one.
    auto& theirs = AComponent->freeNotifies_;
    const auto& shorter = freeNotifies_.size() <= theirs.size() ? freeNotifies_ : theirs;
    // The partner to look for depends on which list is searched: AComponent in this one's list,
    // this in the other's.
    const TComponent* other = &shorter == &freeNotifies_ ? AComponent : this;
    if (std::find(shorter.begin(), shorter.end(), other) == shorter.end()) {
        freeNotifies_.push_back(AComponent);
        theirs.push_back(this);
    }
    state_ |= csFreeNotification;
}

void TComponent::removeNotification(TComponent* c)
{
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
}

// Clears both sides, keeping the rule that FreeNotification relies on when it searches one list
// alone.
void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent) return;
    removeNotification(AComponent);
    AComponent->removeNotification(this);
}

// Drops any link to the component being removed, then passes the notice down the tree. The loop
// runs backwards and checks the size again, because a handler may remove components: if 3 are left
// when i is 4, i becomes 3, the loop step makes it 2, and it goes on with the last one left.
void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    for (int i = int(components_.size()) - 1; i >= 0; --i) {
        if (i >= int(components_.size())) {
            i = int(components_.size());
            continue;
        }
        components_[size_t(i)]->Notification(AComponent, Operation);
    }
}

void TComponent::Loaded() { state_ &= ~csLoading; }

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }

void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    (void)Proc;
    (void)Root;
}

void TComponent::SetChildOrder(TComponent* Child, int Order)
{
    (void)Child;
    (void)Order;
}

void TComponent::DefineProperties(TFiler* Filer) { TPersistent::DefineProperties(Filer); }

// ---- TCollectionItem -----------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TCollectionItem, TPersistent, "Classes") {}

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem()
{
    // Items take themselves out of their collection. The loops in Clear and in the collection's
    // destructor depend on this, since they delete the last item without removing it from the
    // list.
    if (collection_) collection_->removeItem(this);
}

// Moving to another collection gives the item a new id there, as insertItem numbers whatever it
// takes in.
void TCollectionItem::SetCollection(TCollection* Value)
{
    if (collection_ == Value) return;
    if (collection_) collection_->removeItem(this);
    if (Value) Value->insertItem(this);
}

int TCollectionItem::GetIndex() const
{
    if (!collection_) return -1;
    auto& v = collection_->items_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TCollectionItem::SetIndex(int Value)
{
    int cur = GetIndex();
    if (cur < 0 || cur == Value) return;
    auto& v = collection_->items_;
    // Unlike a component's index, a bad value here is an error and is not clamped. Value is the
    // final place after the move.
    if (Value < 0 || Value >= int(v.size()))
        throw EListError("List index out of bounds (" + IntToStr(Value) + ")");
    v.erase(v.begin() + cur);
    v.insert(v.begin() + Value, this);
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() { return ClassName(); }

void TCollectionItem::SetDisplayName(const std::string& Value)
{
    (void)Value;
    Changed(false);
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

std::string TCollectionItem::GetNamePath()
{
    if (collection_) return collection_->GetNamePath() + "[" + IntToStr(GetIndex()) + "]";
    return ClassName();
}

// Passes the item itself when it alone changed, or null for the whole collection. During an update
// nothing is sent, and the closing EndUpdate reports null, so which item changed is no longer
// known.
void TCollectionItem::Changed(bool AllItems)
{
    if (!collection_ || collection_->updateCount_ != 0) return;
    if (AllItems)
        collection_->Update(nullptr);
    else
        collection_->Update(this);
}

// ---- TCollection ---------------------------------------------------------------------------

QOR_IMPLEMENT_CLASS(TCollection, TPersistent, "Classes") {}
QOR_IMPLEMENT_CLASS(TOwnedCollection, TCollection, "Classes") {}

TCollection::TCollection(TClass ItemClass) : itemClass_(ItemClass) {}

TCollection::~TCollection()
{
    updateCount_ = 1;  // no Update while the items go
    while (!items_.empty()) {
        TCollectionItem* it = items_.back();
        delete it;
    }
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= int(items_.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return items_[size_t(Index)];
}

TCollectionItem* TCollection::Add()
{
    if (!itemClass_) throw EInvalidOperation("Collection has no item class");
    // The item joins the collection from its base constructor; the update waits until the
    // item is whole, because an update reads fields its own class has not made yet.
    BeginUpdate();
    TObject* o = nullptr;
    try {
        o = itemClass_->Create(this);
    } catch (...) {
        EndUpdate();
        throw;
    }
    // An item class may turn out to make something else; that object is deleted and the update
    // closed before the error is thrown.
    auto* item = dynamic_cast<TCollectionItem*>(o);
    if (!item) {
        delete o;
        EndUpdate();
        throw EInvalidOperation("Item class " + itemClass_->ClassName() + " is not a collection item");
    }
    // Covers an item class whose constructor does not hand the collection on to its base.
    if (item->collection_ != this) item->SetCollection(this);
    EndUpdate();
    Added(item);
    return item;
}

TCollectionItem* TCollection::Insert(int Index)
{
    // The outer update makes Add's own EndUpdate go from 2 to 1, so a single Update follows, after
    // the item has reached its place. An index of 99 with three items after Add becomes 2, a
    // negative one 0.
    BeginUpdate();
    TCollectionItem* item = nullptr;
    try {
        item = Add();
        item->SetIndex(std::clamp(Index, 0, Count() - 1));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

void TCollection::Delete(int Index)
{
    // Items throws on a bad index before anyone is told. Deleting the item then leads to
    // removeItem, so cnExtracting follows cnDeleting.
    TCollectionItem* item = Items(Index);
    Notify(item, cnDeleting);
    Deleting(item);
    delete item;
}

void TCollection::Clear()
{
    if (items_.empty()) return;
    BeginUpdate();
    try {
        while (!items_.empty()) {
            TCollectionItem* item = items_.back();
            Notify(item, cnDeleting);
            delete item;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t ID) const
{
    for (TCollectionItem* i : items_)
        if (i->id_ == ID) return i;
    return nullptr;
}

void TCollection::Exchange(int Index1, int Index2)
{
    // Both calls are there for their range check; their results are not needed.
    Items(Index1);
    Items(Index2);
    std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
    Changed();
}

void TCollection::BeginUpdate() { ++updateCount_; }

// Only the outermost call sends an Update, and it does so whether or not anything changed in
// between.
void TCollection::EndUpdate()
{
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TCollection::Changed()
{
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::insertItem(TCollectionItem* item)
{
    // The item is listed, linked and numbered before the notice goes out, so a handler finds it
    // complete in the collection.
    items_.push_back(item);
    item->collection_ = this;
    item->id_ = nextId_++;
    SetItemName(item);
    Notify(item, cnAdded);
    Changed();
}

void TCollection::removeItem(TCollectionItem* item)
{
    Notify(item, cnExtracting);
    // Items mostly leave from the end (Clear, the destructor): looking there first keeps
    // emptying a collection linear instead of a search over all that is left per item.
    auto it = std::find(items_.rbegin(), items_.rend(), item);
    // A reverse iterator's base lies one element behind the one it refers to. For C in A B C,
    // base() is the end and next(it).base() is C itself.
    if (it != items_.rend()) items_.erase(std::next(it).base());
    item->collection_ = nullptr;
    Changed();
}

void TCollection::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TCollection*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this test Clear would delete the very items that are about to be copied.
    if (src == this) return;
    BeginUpdate();
    try {
        Clear();
        // Items are made anew from this collection's own item class and copy their contents one by
        // one. If a copy fails, the old items are gone and those made so far stay.
        for (TCollectionItem* i : src->items_) Add()->Assign(i);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TCollection::GetPropName()
{
    TPersistent* owner = GetOwner();
    if (!owner) return std::string();
    // Finds the name by asking each class-typed property of the owner for its object and comparing
    // it with this collection.
    for (const TPropInfo* p : GetPropList(owner, 1u << tkClass))
        if (p->GetObj && p->GetObj(owner) == this) return p->Name;
    return std::string();
}

// With an owner path "Grid1" and a property "Columns" the result is "Grid1.Columns", to which an
// item adds its index, as in "Grid1.Columns[2]". Without a property name the owner's path stands
// alone.
std::string TCollection::GetNamePath()
{
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    std::string prop = GetPropName();
    std::string path = owner->GetNamePath();
    if (prop.empty()) return path.empty() ? ClassName() : path;
    return path.empty() ? prop : path + "." + prop;
}
