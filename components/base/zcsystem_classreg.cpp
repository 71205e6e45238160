// The class and parameter registry, and the collections of classes for the design environment.
#include "components/base/zcsystem_classreg.h"

#include "components/base/zcsystem_codedesigner.h"
#include "components/base/zcsystem_procparam.h"

#include <dlfcn.h>

#include <algorithm>

// Keeps searchable records of classes and objects with named parameters, plus collections of
// classes for the palette and for property editing. Registrations append items to one
// TObjectParamList, and findItem scans it by class relation and parameter values; code designers,
// verbs and text-style sets are items with agreed parameter names. New items are stamped with
// CurrentGroup, and the packaged collections listen for message 2058 to drop their items of a
// freed group. The registries are created on first use and freed by RegistryUnit, whose
// constructor also connects registerGroup to the component-registration hooks.
QOR_IMPLEMENT_CLASS(TParamListData, TObject, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TObjectParamListItem, TCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TObjectParamList, TCollection, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TVerbObject, TPersistent, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TPackagedCollectionItem, TCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TPackagedCollection, TCollection, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TClassItem, TPackagedCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TPopupClassInfo, TPackagedCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TEditClassInfo, TPackagedCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TEditSourceClassInfo, TPackagedCollectionItem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TClassItems, TPackagedCollection, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TListWrapper, TObject, "Zcsystem") {}

// Items copy this value when they are created, so it must be set before the registrations it is
// meant to mark; changing it later does not move existing items.
int32_t CurrentGroup = -1;
intptr_t _Package = 0;
bool UnderDelphiIDE = false;

TRegisterComponentsProc RegisterComponentsProc = nullptr;
TRegisterClassesProc RegisterNoIconProc = nullptr;
TRegisterClassesProc RegisterNonActiveXProc = nullptr;

namespace {

// Sent when a design group is freed (WParam = the group) and after a group of classes was
// registered.
constexpr uint32_t kFreeGroupMessage = 2058;
constexpr uint32_t kClassesRegisteredMessage = 2069;

struct RegistryState {
    TObjectParamList* params = nullptr;
    TClassItems* classItems = nullptr;
    TPackagedCollection* popupClasses = nullptr;
    TPackagedCollection* editClasses = nullptr;
    TPackagedCollection* editSourceClasses = nullptr;
    // The global component lookup.
    bool lookupSaved = false;
    // What FindGlobalComponent held when the hook was first put in place; it answers while
    // findProc is null.
    TFindGlobalComponent savedLookup = nullptr;
    TFindGlobalCompProc findProc = nullptr;
    TObject* findFiler = nullptr;
};

// Never destroyed, so the unit-end code below may still look at it.
RegistryState& state()
{
    static RegistryState* s = new RegistryState;
    return *s;
}

// ---- parameter match

bool valuesMatch(const Variant& Have, const Variant& Want, TCompareParams CompareParams)
{
    // Types are compared before values. A parameter the item lacks reads as Null, so it fails here
    // against a wanted text.
    if (Have.VarType() != Want.VarType()) return false;
    if (Have.IsString()) {
        std::string a = Have.AsString(), b = Want.AsString();
        if (CompareParams & cpIgnoreCase) {
            a = AnsiUpperCase(a);
            b = AnsiUpperCase(b);
        }
        // Containment counts in both directions: "Button" matches "TButton" and the reverse. An
        // empty text is contained in any other, so with this flag it matches every text.
        if (CompareParams & cpPartialCompare)
            return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
        return a == b;
    }
    return Have.SameTypeAndValue(Want);
}

bool paramsMatch(const TObjectParamListItem* Item, const TParamNames& Names, const TParamValues& Values,
                 TCompareParams CompareParams)
{
    // Names drives the comparison: a name without a value asks for Null, surplus values are
    // ignored, and an empty Names accepts every item.
    for (size_t i = 0; i < Names.size(); ++i) {
        Variant want = i < Values.size() ? Values[i] : Variant::Null();
        if (!valuesMatch(Item->GetParamByName(Names[i]), want, CompareParams)) return false;
    }
    return true;
}

// Tells how the registered class must stand to the class asked for: inherited wants it among that
// class's ancestors, descendant wants it derived from that class.
enum class Relation { inherited, descendant, equal };

bool related(TClass ItemClass, TClass AClass, Relation R)
{
    if (!ItemClass || !AClass) return false;
    switch (R) {
        case Relation::inherited: return AClass->InheritsFrom(ItemClass);
        case Relation::descendant: return ItemClass->InheritsFrom(AClass);
        case Relation::equal: return ItemClass == AClass;
    }
    return false;
}

// One scan serves both kinds of lookup. With All null it returns the first match, so earlier
// registrations win; with a list it appends every match and returns null. Items registered for
// objects are passed over before their Target could be read as a class.
TObjectParamListItem* findItem(TClass AClass, Relation R, const TParamNames& Names,
                               const TParamValues& Values, TCompareParams CompareParams, TList* All)
{
    TObjectParamList* list = ObjectParamList();
    for (int i = 0; i < list->Count(); ++i) {
        TObjectParamListItem* item = list->Item(i);
        if (!item->IsClass || !related(item->GetClassPtr(), AClass, R)) continue;
        if (!paramsMatch(item, Names, Values, CompareParams)) continue;
        if (!All) return item;
        All->Add(item);
    }
    return nullptr;
}

TObjectParamListItem* registerTarget(const void* Target, bool IsClass, const TParamNames& Names,
                                     const TParamValues& Values)
{
    // Every call adds an item, even for a Target already listed, so one class can carry several
    // parameter sets. UnRegisterClassExt removes them all together.
    auto* item = static_cast<TObjectParamListItem*>(ObjectParamList()->Add());
    item->Target = Target;
    item->IsClass = IsClass;
    item->Group = CurrentGroup;
    for (size_t i = 0; i < Names.size(); ++i)
        item->SetParamByName(Names[i], i < Values.size() ? Values[i] : Variant::Null());
    return item;
}

// ---- text-style sets

const char* const kTextStylesID = "TextStylesClass.ID";

// A text-style set is recognised by a parameter whose value repeats its own name; the flags are 0,
// so the text must match in exact case.
bool isTextStylesSet(const TObjectParamListItem* Item)
{
    return Item->IsClass && paramsMatch(Item, {kTextStylesID}, {Variant(kTextStylesID)}, 0);
}

// ---- class groups

// Registers each class by name and in ClassItems with the categories (and the page, when its
// item has none yet), then tells the notifiers.
void registerGroup(const std::string& Page, const TComponentClasses& Classes, TClassItemCats Cats)
{
    for (TClass c : Classes) {
        if (!c) continue;
        ::RegisterClass(c);
        TClassItem* item = ClassItems()->RegisterClass(c, Cats);
        // ClassItems hands back the existing entry of a class it knows, so the first non-empty
        // page stays and a later registration under another page does not move the class.
        if (item->Page.empty()) item->Page = Page;
    }
    // One message covers the whole group, so receivers can refresh once after the last class; it
    // is sent for an empty group too.
    SimpleBroadCast(kClassesRegisteredMessage);
}

void registerComponentsHook(const std::string& Page, const TComponentClasses& Classes)
{
    registerGroup(Page, Classes, icShowinPalette);
}

void registerNoIconHook(const TComponentClasses& Classes) { registerGroup(std::string(), Classes, icNoIcon); }

void registerNonActiveXHook(const TComponentClasses& Classes)
{
    registerGroup(std::string(), Classes, icNonActiveX);
}

// ---- the global component lookup

TComponent* findGlobalComponentHook(const std::string& Name)
{
    RegistryState& s = state();
    // While a findProc is set its answer is final: a null from it is returned and not passed on to
    // savedLookup.
    if (s.findProc) return s.findProc(s.findFiler, Name);
    if (s.savedLookup) return s.savedLookup(Name);
    return nullptr;
}

template <class C>
C* makePackaged(TClass ItemClass)
{
    return New<C>(ItemClass);
}

// ---- unit start and end

struct RegistryUnit {
    RegistryUnit()
    {
        // Only empty slots are filled, so a handler that another unit installed earlier during
        // static initialisation is kept.
        if (!RegisterComponentsProc) RegisterComponentsProc = &registerComponentsHook;
        if (!RegisterNoIconProc) RegisterNoIconProc = &registerNoIconHook;
        if (!RegisterNonActiveXProc) RegisterNonActiveXProc = &registerNonActiveXHook;
    }
    ~RegistryUnit()
    {
        // Only the handlers from this unit are taken out; one that was put in their place stays.
        if (RegisterComponentsProc == &registerComponentsHook) RegisterComponentsProc = nullptr;
        if (RegisterNoIconProc == &registerNoIconHook) RegisterNoIconProc = nullptr;
        if (RegisterNonActiveXProc == &registerNonActiveXHook) RegisterNonActiveXProc = nullptr;
        RegistryState& s = state();
        // Each packaged collection unregisters from the broadcast list as it goes.
        // UnregisterNotifier does nothing when that list was freed first, so the two unit ends may
        // run in either order.
        FreeAndNil(s.classItems);
        FreeAndNil(s.popupClasses);
        FreeAndNil(s.editSourceClasses);
        FreeAndNil(s.editClasses);
        FreeAndNil(s.params);
    }
} registryUnit;

}  // namespace

// ---- TObjectParamListItem --------------------------------------------------------------------

TObjectParamListItem::TObjectParamListItem(TCollection* Collection) : TCollectionItem(Collection)
{
    Params = new TStringList;
    // Find works by binary search and needs the sorted order. The list owns the TParamListData
    // objects, so deleting Params in the destructor frees the values too.
    Params->SetSorted(true);
    Params->SetDuplicates(dupIgnore);
    Params->OwnsObjects = true;
}

TObjectParamListItem::~TObjectParamListItem() { delete Params; }

Variant TObjectParamListItem::GetParamByName(const std::string& Name) const
{
    int i;
    // The caller cannot tell a missing parameter from one stored as Null; paramsMatch treats the
    // two alike.
    if (!Params->Find(Name, i)) return Variant::Null();
    return static_cast<TParamListData*>(Params->Objects(i))->Data;
}

void TObjectParamListItem::SetParamByName(const std::string& Name, const Variant& Value)
{
    int i;
    // A known name is updated in place, because under dupIgnore a second entry of the same name
    // would be passed over and the old value would remain.
    if (Params->Find(Name, i)) {
        static_cast<TParamListData*>(Params->Objects(i))->Data = Value;
        return;
    }
    auto* data = new TParamListData;
    data->Data = Value;
    // The list owns data only once AddObject has succeeded, so a throw before that has to free it
    // here.
    try {
        Params->AddObject(Name, data);
    } catch (...) {
        delete data;
        throw;
    }
}

// ---- TObjectParamList ------------------------------------------------------------------------

TObjectParamListItem* TObjectParamList::ItemByDataPtr(const void* Data) const
{
    // A Target registered several times yields its earliest item.
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Target == Data) return Item(i);
    return nullptr;
}

TObjectParamList* ObjectParamList()
{
    RegistryState& s = state();
    if (!s.params) s.params = New<TObjectParamList>();
    return s.params;
}

TObjectParamListItem* RegisterClassExt(TClass AClass, const TParamNames& Names, const TParamValues& Values)
{
    return registerTarget(AClass, true, Names, Values);
}

TObjectParamListItem* RegisterObjectEx(TObject* Obj, const TParamNames& Names, const TParamValues& Values)
{
    return registerTarget(Obj, false, Names, Values);
}

void UnRegisterClassExt(const void* Data)
{
    TObjectParamList* list = ObjectParamList();
    // Walking down keeps a deletion from shifting items that are still to be checked; the count is
    // reread in case a deletion takes other items with it.
    for (int i = list->Count() - 1; i >= 0; --i)
        if (i < list->Count() && list->Item(i)->Target == Data) list->Delete(i);
}

TObjectParamListItem* GetItemInherited(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                       TCompareParams CompareParams)
{
    // The earliest registration wins, not the nearest ancestor: with TControl registered before
    // TButton, a lookup for a class derived from TButton returns the TControl item.
    return findItem(AClass, Relation::inherited, Names, Values, CompareParams, nullptr);
}

TObjectParamListItem* GetItemEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                TCompareParams CompareParams)
{
    return findItem(AClass, Relation::descendant, Names, Values, CompareParams, nullptr);
}

void GetItemsEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                TCompareParams CompareParams, TList* List)
{
    // Matches are appended to what List already holds; unlike GetRegisteredClasses, this does not
    // clear it.
    if (List) findItem(AClass, Relation::descendant, Names, Values, CompareParams, List);
}

TObjectParamListItem* GetItemEqual(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                   TCompareParams CompareParams)
{
    return findItem(AClass, Relation::equal, Names, Values, CompareParams, nullptr);
}

TClass GetClassEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                  TCompareParams CompareParams)
{
    TObjectParamListItem* item = GetItemEx(AClass, Names, Values, CompareParams);
    return item ? item->GetClassPtr() : nullptr;
}

TClass GetClassInherited(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                         TCompareParams CompareParams)
{
    TObjectParamListItem* item = GetItemInherited(AClass, Names, Values, CompareParams);
    return item ? item->GetClassPtr() : nullptr;
}

TObjectParamListItem* GetItemExParent(TClass AClass, TClass StopClass, const TParamNames& Names,
                                      const TParamValues& Values, TCompareParams CompareParams)
{
    // Widens the search one parent at a time. Each step accepts any registered descendant of c, so
    // relatives through a near parent are found before distant ones. StopClass itself is still
    // searched, and a null StopClass lets the walk run up to the root class.
    for (TClass c = AClass; c; c = c->ClassParent()) {
        if (TObjectParamListItem* item = GetItemEx(c, Names, Values, CompareParams)) return item;
        if (c == StopClass) break;
    }
    return nullptr;
}

void GetRegisteredClasses(TClass AClass, TList* List)
{
    if (!List) return;
    // Clearing comes first, so no match leaves an empty list. A class registered several times is
    // listed as often.
    List->Clear();
    TObjectParamList* list = ObjectParamList();
    for (int i = 0; i < list->Count(); ++i) {
        TObjectParamListItem* item = list->Item(i);
        if (item->IsClass && related(item->GetClassPtr(), AClass, Relation::descendant))
            List->Add(const_cast<TMetaClass*>(item->GetClassPtr()));
    }
}

Variant ForEveryClass(TClass AClass, const Variant& Params, const TObjectParamListIterator& Iterator)
{
    Variant result;
    if (!Iterator) return result;
    TObjectParamList* list = ObjectParamList();
    // Items are known by their IDs: one that moved down because an item below it went is not
    // visited twice, and items registered during the walk (newer IDs) are not visited.
    int32_t newest = -1;
    for (int k = 0; k < list->Count(); ++k) newest = std::max(newest, list->Item(k)->GetID());
    std::vector<int32_t> visited;
    int i = list->Count() - 1;
    while (i >= 0) {
        TObjectParamListItem* item = list->Item(i);
        const int32_t id = item->GetID();
        if (id <= newest && std::find(visited.begin(), visited.end(), id) == visited.end()) {
            visited.push_back(id);
            if (item->IsClass && related(item->GetClassPtr(), AClass, Relation::descendant)) {
                bool finish = false;
                // Each call overwrites result, so the caller gets the answer of the last item
                // visited; an iterator that is looking for one value sets finish to keep it.
                result = Iterator(item, Params, finish);
                if (finish) break;
            }
        }
        // With A, B, C at 0 to 2, deleting A while C is visited moves C to 1, and min(2, 2) - 1 =
        // 1 reaches it again; its ID in visited prevents a second call, and B follows at 0.
        i = std::min(i, list->Count()) - 1;
    }
    return result;
}

// ---- code designers --------------------------------------------------------------------------

namespace {
const char* const kForUnit = "CodeDes.ForUnit";
const char* const kExtension = "CodeDes.Extension";

TClass codeDesignerClass(const std::string& Ext, bool ForUnit)
{
    std::string ext = Ext;
    // A lookup for ".cpp" or "cpp" searches for "cpp". The registering functions store Ext as
    // given, so it has to be registered without the dot to be found.
    ext.erase(std::remove(ext.begin(), ext.end(), '.'), ext.end());
    // Both parameters must match, which keeps unit and form designers of one extension apart;
    // cpIgnoreCase affects only the extension text.
    return GetClassEx(TCodeDesigner::StaticClass(), {kForUnit, kExtension}, {Variant(ForUnit), Variant(ext)},
                      cpIgnoreCase);
}
}  // namespace

void RegisterUnitCodeDesigner(TClass DesignerClass, const std::string& Ext)
{
    RegisterClassExt(DesignerClass, {kForUnit, kExtension}, {Variant(true), Variant(Ext)});
}

void RegisterFormCodeDesigner(TClass DesignerClass, const std::string& Ext)
{
    RegisterClassExt(DesignerClass, {kForUnit, kExtension}, {Variant(false), Variant(Ext)});
}

TClass GetUnitCodeDesignerClass(const std::string& Ext) { return codeDesignerClass(Ext, true); }

TClass GetFormCodeDesignerClass(const std::string& Ext) { return codeDesignerClass(Ext, false); }

// ---- verbs -----------------------------------------------------------------------------------

void RegisterVerb(const std::string& Name, TGetVerbStateProc GetStateProc, TExecuteVerbProc ExecuteProc)
{
    // Verbs have no class of their own: each is another item on TVerbObject, told apart by its
    // name, with both routines kept as parameter values.
    RegisterClassExt(TVerbObject::StaticClass(), {"Verb.Name", "Verb.GetState", "Verb.Execute"},
                     {Variant(Name), ParamFromProc(GetStateProc), ParamFromProc(ExecuteProc)});
    IDEChanged();
}

void RegisterVerbArray(const std::vector<TVerbData>& Verbs)
{
    // The open bracket holds back the IDEChanged of each RegisterVerb, so a whole array ends in
    // one 2045. The catch must close it as well, or IDEUpdateCount would stay raised and later
    // changes would go unannounced.
    IDEBeginUpdate();
    try {
        for (const TVerbData& v : Verbs) RegisterVerb(v.Name, v.GetState, v.Execute);
    } catch (...) {
        IDEEndUpdate();
        throw;
    }
    IDEEndUpdate();
}

TObjectParamListItem* GetVerbProcAddr(const std::string& Name, TGetVerbStateProc& GetStateProc,
                                      TExecuteVerbProc& ExecuteProc)
{
    // Verbs are registered on TVerbObject itself, so this search relies on a class counting as its
    // own descendant. Of several verbs whose names differ only in case, the earliest is returned.
    TObjectParamListItem* item =
        GetItemEx(TVerbObject::StaticClass(), {"Verb.Name"}, {Variant(Name)}, cpIgnoreCase);
    // For an unknown verb the two outputs keep their old values, so the caller should initialise
    // them or test the returned item.
    if (item) {
        GetStateProc = ProcFromParam<TGetVerbStateProc>(item->GetParamByName("Verb.GetState"));
        ExecuteProc = ProcFromParam<TExecuteVerbProc>(item->GetParamByName("Verb.Execute"));
    }
    return item;
}

void CallVerbByName(const std::string& Name)
{
    TGetVerbStateProc state = nullptr;
    TExecuteVerbProc execute = nullptr;
    // The state routine is fetched but not called, so a verb runs here whatever state it would
    // report.
    if (GetVerbProcAddr(Name, state, execute) && execute) execute();
}

// ---- text-style sets -------------------------------------------------------------------------

void EnumTextStylesSets(const TEnumTextStylesProc& Proc)
{
    if (!Proc) return;
    TObjectParamList* list = ObjectParamList();
    for (int i = 0; i < list->Count(); ++i) {
        TObjectParamListItem* item = list->Item(i);
        if (isTextStylesSet(item)) Proc(VarToStr(item->GetParamByName("TextStylesClass.InitName")));
    }
}

void FreeTextStylesSets()
{
    TObjectParamList* list = ObjectParamList();
    // Deletes downward for the same reason as UnRegisterClassExt; other items, including classes
    // registered with different parameters, stay.
    for (int i = list->Count() - 1; i >= 0; --i)
        if (i < list->Count() && isTextStylesSet(list->Item(i))) list->Delete(i);
}

// ---- design collections ----------------------------------------------------------------------

TPackagedCollectionItem::TPackagedCollectionItem(TCollection* Collection)
    : TCollectionItem(Collection), Package(_Package), Group(CurrentGroup)
{}

TPackagedCollection::TPackagedCollection(TClass ItemClass) : TCollection(ItemClass)
{
    // Being on the broadcast list is what brings the freed-group message to Dispatch; the
    // destructor has to undo it before the object goes.
    RegisterNotifier(this);
}

TPackagedCollection::~TPackagedCollection() { UnregisterNotifier(this); }

void TPackagedCollection::Dispatch(TMessage& Message)
{
    // Only 2058 is handled here. Result is left as it was, so the message also reaches the
    // remaining notifiers, and each packaged collection clears its own items.
    if (Message.Msg != kFreeGroupMessage) {
        TCollection::Dispatch(Message);
        return;
    }
    const auto group = static_cast<int32_t>(Message.WParam);
    for (int i = Count() - 1; i >= 0; --i) {
        // Deleting an item may run code that removes others, so an index beyond the current count
        // is skipped rather than read.
        if (i >= Count()) continue;
        auto* item = dynamic_cast<TPackagedCollectionItem*>(Items(i));
        if (item && item->Group == group) Delete(i);
    }
}

TClassItem* TClassItems::RegisterClass(TClass AClass, TClassItemCats Cats)
{
    TClassItem* item = nullptr;
    for (int i = 0; i < Count() && !item; ++i)
        if (Item(i)->ItemClass == AClass) item = Item(i);
    if (!item) {
        item = static_cast<TClassItem*>(Add());
        item->ItemClass = AClass;
    }
    // Bits are only ever added here: a class registered with icShowinPalette and later with
    // icNoIcon carries both.
    item->Categories |= Cats;
    return item;
}

void TClassItems::ListFieldClasses(TList* List) const
{
    if (!List) return;
    List->Clear();
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Categories & icField) List->Add(const_cast<TMetaClass*>(Item(i)->ItemClass));
}

bool TClassItems::IsIconClass(TClass AClass) const
{
    for (int i = 0; i < Count(); ++i) {
        TClass c = Item(i)->ItemClass;
        // The first entry that AClass inherits from decides, so an ancestor listed earlier is
        // consulted before the class's own entry. A class with no such entry counts as having an
        // icon.
        if (c && AClass && AClass->InheritsFrom(c)) return !(Item(i)->Categories & icNoIcon);
    }
    return true;
}

TClassItems* ClassItems()
{
    RegistryState& s = state();
    if (!s.classItems) s.classItems = New<TClassItems>();
    return s.classItems;
}

TPackagedCollection* PopupClasses()
{
    RegistryState& s = state();
    // The item class given here is what Add creates, and the static_casts in RegisterPopupClass
    // and UnRegisterPopupClass depend on it.
    if (!s.popupClasses) s.popupClasses = makePackaged<TPackagedCollection>(TPopupClassInfo::StaticClass());
    return s.popupClasses;
}

TPackagedCollection* EditClasses()
{
    RegistryState& s = state();
    if (!s.editClasses) s.editClasses = makePackaged<TPackagedCollection>(TEditClassInfo::StaticClass());
    return s.editClasses;
}

TPackagedCollection* EditSourceClasses()
{
    RegistryState& s = state();
    if (!s.editSourceClasses)
        s.editSourceClasses = makePackaged<TPackagedCollection>(TEditSourceClassInfo::StaticClass());
    return s.editSourceClasses;
}

bool IsIconClass(TClass AClass) { return ClassItems()->IsIconClass(AClass); }

void RegisterNonInstant(const std::vector<TClass>& Classes)
{
    registerGroup(std::string(), Classes, icNoIcon);
}

void RegisterPopupClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                        TClass PopupClass)
{
    // Equal registrations are not merged; UnRegisterPopupClass removes one matching entry per
    // call, so the calls have to be paired.
    auto* item = static_cast<TPopupClassInfo*>(PopupClasses()->Add());
    item->PopupClass = PopupClass;
    item->PropType = PropType;
    item->PropertyName = PropertyName;
    item->ComponentClass = ComponentClass;
    SafeRegisterClass(PopupClass);
}

void RegisterEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                       TClass EditClass)
{
    auto* item = static_cast<TEditClassInfo*>(EditClasses()->Add());
    item->EditClass = EditClass;
    item->PropType = PropType;
    item->PropertyName = PropertyName;
    item->ComponentClass = ComponentClass;
    SafeRegisterClass(EditClass);
}

void RegisterTextEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                           TClass EditClass)
{
    RegisterEditClass(PropType, ComponentClass, PropertyName, EditClass);
    TPackagedCollection* list = EditClasses();
    // RegisterEditClass returns nothing, so the item it has just added is picked up as the last
    // one of the collection.
    static_cast<TEditClassInfo*>(list->Items(list->Count() - 1))->IsTextEdit = true;
}

void UnRegisterPopupClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                          TClass PopupClass)
{
    TPackagedCollection* list = PopupClasses();
    for (int i = 0; i < list->Count(); ++i) {
        auto* item = static_cast<TPopupClassInfo*>(list->Items(i));
        if (item->PopupClass == PopupClass && item->PropType == PropType &&
            item->PropertyName == PropertyName && item->ComponentClass == ComponentClass) {
            list->Delete(i);
            return;
        }
    }
}

void UnRegisterEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                         TClass EditClass)
{
    TPackagedCollection* list = EditClasses();
    for (int i = 0; i < list->Count(); ++i) {
        auto* item = static_cast<TEditClassInfo*>(list->Items(i));
        if (item->EditClass == EditClass && item->PropType == PropType &&
            item->PropertyName == PropertyName && item->ComponentClass == ComponentClass) {
            // Deleting shifts the later items down, so the upward walk has to end here; a second
            // equal entry stays for the next call.
            list->Delete(i);
            return;
        }
    }
}

bool IsTextEditClass(TClass AClass)
{
    TPackagedCollection* list = EditClasses();
    for (int i = 0; i < list->Count(); ++i) {
        auto* item = static_cast<TEditClassInfo*>(list->Items(i));
        // The class must be the registered one itself, not a descendant. One entry marked as text
        // edit is enough, even if others for the same class are not.
        if (item->EditClass == AClass && item->IsTextEdit) return true;
    }
    return false;
}

void RegisterEditSource(TClass AClass)
{
    auto* item = static_cast<TEditSourceClassInfo*>(EditSourceClasses()->Add());
    item->EditSourceClass = AClass;
    SafeRegisterClass(AClass);
}

// ---- the class library's registration hooks --------------------------------------------------

void RegisterComponents(const std::string& Page, const TComponentClasses& ComponentClasses)
{
    // Only this registration insists on a handler; RegisterNoIcon and RegisterNonActiveX quietly
    // do nothing without one.
    if (!RegisterComponentsProc) throw EComponentError("Invalid component registration");
    RegisterComponentsProc(Page, ComponentClasses);
}

void RegisterNoIcon(const TComponentClasses& ComponentClasses)
{
    if (RegisterNoIconProc) RegisterNoIconProc(ComponentClasses);
}

void RegisterNonActiveX(const TComponentClasses& ComponentClasses)
{
    if (RegisterNonActiveXProc) RegisterNonActiveXProc(ComponentClasses);
}

// ---- classes ---------------------------------------------------------------------------------

void SafeRegisterClass(TClass AClass)
{
    // The check goes by name, so a different class already known under the same name stays in
    // place and AClass is not registered.
    if (!AClass || GetClass(AClass->ClassName())) return;
    // A failure derived from std::exception is dropped, so functions such as RegisterEditClass
    // keep the item they have already added.
    try {
        ::RegisterClass(AClass);
    } catch (const std::exception&) {}
}

void SafeRegisterClasses(const std::vector<TClass>& Classes)
{
    for (TClass c : Classes) SafeRegisterClass(c);
}

TClass GetCommonParent(TClass A, TClass B)
{
    // Both sides climb together, and InheritsFrom evens out unequal depths. For A two levels and B
    // three levels below X, two steps bring A to X and B one below it, so X is returned. A null
    // argument gives null.
    while (A && B) {
        if (A->InheritsFrom(B)) return B;
        if (B->InheritsFrom(A)) return A;
        A = A->ClassParent();
        B = B->ClassParent();
    }
    return nullptr;
}

TClass GetCommonClassesParent(TList* List)
{
    if (!List || List->Count() == 0) return nullptr;
    auto classOf = [List](int i) -> TClass {
        auto* o = static_cast<TObject*>(List->Get(i));
        return o ? o->ClassType() : nullptr;
    };
    TClass result = classOf(0);
    // Once result is null it stays null, so a single null entry makes the whole answer null.
    for (int i = 1; i < List->Count(); ++i) result = GetCommonParent(result, classOf(i));
    return result;
}

std::string GetClassUnit(const TObject* Obj) { return Obj ? Obj->UnitName() : std::string(); }

void* GetClassModule(const void* Address)
{
    Dl_info info;
    // dladdr returns 0 for an address in no loaded module. dli_fbase is the module's load address,
    // so addresses from the same library give the same result.
    if (!Address || !dladdr(Address, &info)) return nullptr;
    return info.dli_fbase;
}

bool SetFindGlobalCompProc(TFindGlobalCompProc Proc, TObject* Filer)
{
    RegistryState& s = state();
    // There is one handler at a time: a second caller gets false until RemoveFindGlobalCompProc
    // has run.
    if (s.findProc) return false;
    if (!s.lookupSaved) {
        s.lookupSaved = true;
        // The earlier lookup is saved once only. Comparing with the hook keeps it from being saved
        // as its own fallback, which would make findGlobalComponentHook call itself without end.
        s.savedLookup = FindGlobalComponent == &findGlobalComponentHook ? nullptr : FindGlobalComponent;
    }
    FindGlobalComponent = &findGlobalComponentHook;
    s.findProc = Proc;
    s.findFiler = Filer;
    return true;
}

void RemoveFindGlobalCompProc()
{
    RegistryState& s = state();
    // The hook stays in FindGlobalComponent; with findProc null it passes lookups on to
    // savedLookup.
    s.findProc = nullptr;
    s.findFiler = nullptr;
}

void RegisterForDelphi(void (*Proc)())
{
    if (Proc) Proc();
}

void RegisterForInstant(void (*Proc)())
{
    if (Proc && !UnderDelphiIDE) Proc();
}

// The caller owns the returned list and has to free it.
TList* CreateList() { return new TList; }

std::string GetColItemDisplayName(TCollectionItem* Item)
{
    return Item ? Item->GetDisplayName() : std::string();
}

void SetColItemDisplayName(TCollectionItem* Item, const std::string& Name)
{
    if (Item) Item->SetDisplayName(Name);
}

TListWrapper::TListWrapper() : FList(new TSortedList) {}

TListWrapper::~TListWrapper() { delete FList; }

// The const is cast away only because the list takes plain void pointers; the wrapper itself does
// not write through them.
int TListWrapper::Add(const void* Item) { return FList->Add(const_cast<void*>(Item)); }

int TListWrapper::Remove(const void* Item) { return FList->Remove(const_cast<void*>(Item)); }
