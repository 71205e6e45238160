// The class and parameter registry, and the collections of classes for the design environment.
//
// One process-wide registry (ObjectParamList) lets any unit attach named parameters to a class
// or an object and lets any other unit find registrations by class relation and parameter
// values. Keyboard schemes, option sets ("Environment.Options"), code designers by file
// extension ("CodeDes.ForUnit", "CodeDes.Extension"), named verbs ("Verb.Name",
// "Verb.GetState", "Verb.Execute") and text-style sets are registrations in it.
//
// Parameter match (every search): for each i, the item's value of the parameter Names[i] (Null
// when the item has none) is compared with Values[i] (Null when Values is shorter). Values of
// different variant types never match; two strings compare under the compare flags
// (cpIgnoreCase: both in upper case; cpPartialCompare: either contains the other; neither:
// exact); other values are equal when their values are. Items are visited from the first
// registered to the last, only class registrations take part, the class relation is tested
// first, then the parameters; the first hit wins.
//
// Beside it: the design collections (palette classes with categories, property popup and edit
// classes, edit sources), each item remembering the design group that registered it, so that
// broadcasting 2058 for a group frees its items; and small class utilities.
#pragma once

#include "components/base/vovadeviru_lists.h"
#include "components/base/zcsystem_broadcast.h"
#include "platform/classes/filer.h"
#include "platform/classes/persistent.h"
#include "platform/classes/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The class library's current design group (the group of the package being registered).
extern int32_t CurrentGroup;
// The package being loaded; 0 otherwise.
extern intptr_t _Package;
// True only inside the development environment; false in the program.
extern bool UnderDelphiIDE;

// ---- the class and parameter registry --------------------------------------------------------

class TParamListData : public TObject {
    QOR_CLASS(TParamListData)
public:
    TParamListData() = default;
    Variant Data;
};

class TObjectParamListItem : public TCollectionItem {
    QOR_CLASS(TObjectParamListItem)
public:
    explicit TObjectParamListItem(TCollection* Collection);
    ~TObjectParamListItem() override;

    // A copy of the value; Null when the item has no such parameter (names ignore case).
    Variant GetParamByName(const std::string& Name) const;
    // Replaces the value of a parameter or adds the parameter.
    void SetParamByName(const std::string& Name, const Variant& Value);
    // The registered object (null for a class registration) and class (null for an object).
    TObject* GetObjectPtr() const
    {
        return IsClass ? nullptr : static_cast<TObject*>(const_cast<void*>(Target));
    }
    TClass GetClassPtr() const { return IsClass ? static_cast<TClass>(Target) : nullptr; }

    TStringList* Params;  // sorted, name -> TParamListData, owned
    const void* Target = nullptr;
    bool IsClass = false;
    int32_t Group = 0;  // CurrentGroup at registration
};

class TObjectParamList : public TCollection {
    QOR_CLASS(TObjectParamList)
public:
    TObjectParamList() : TCollection(TObjectParamListItem::StaticClass()) {}
    TObjectParamListItem* Item(int Index) const { return static_cast<TObjectParamListItem*>(Items(Index)); }
    // The first item, in order, registered for Data (a class or an object); null when none.
    TObjectParamListItem* ItemByDataPtr(const void* Data) const;
};

// The registry, made on first use.
TObjectParamList* ObjectParamList();

enum : uint32_t {
    cpIgnoreCase = 1u << 0,
    cpPartialCompare = 1u << 1,
};
using TCompareParams = uint32_t;

using TParamNames = std::vector<std::string>;
using TParamValues = std::vector<Variant>;

// Appends a registration with the parameters in order (a name without a value gets Null).
TObjectParamListItem* RegisterClassExt(TClass AClass, const TParamNames& Names, const TParamValues& Values);
TObjectParamListItem* RegisterObjectEx(TObject* Obj, const TParamNames& Names, const TParamValues& Values);
// Frees every registration of Data (a class or an object).
void UnRegisterClassExt(const void* Data);

// The first registration for AClass or an ancestor of it.
TObjectParamListItem* GetItemInherited(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                       TCompareParams CompareParams = 0);
// The first registration for AClass or a descendant of it.
TObjectParamListItem* GetItemEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                TCompareParams CompareParams = 0);
// All of them, appended to List in registration order.
void GetItemsEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                TCompareParams CompareParams, TList* List);
// The first registration for exactly AClass.
TObjectParamListItem* GetItemEqual(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                                   TCompareParams CompareParams = 0);
// The class of what GetItemEx / GetItemInherited finds; null when nothing.
TClass GetClassEx(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                  TCompareParams CompareParams = 0);
TClass GetClassInherited(TClass AClass, const TParamNames& Names, const TParamValues& Values,
                         TCompareParams CompareParams = 0);
// GetItemEx for AClass, then for each parent in turn while nothing is found and the class
// searched is not StopClass (AClass or one of its ancestors).
TObjectParamListItem* GetItemExParent(TClass AClass, TClass StopClass, const TParamNames& Names,
                                      const TParamValues& Values, TCompareParams CompareParams = 0);
// Clears List and adds the class of every class registration (one entry per registration, in
// order) that is AClass or a descendant.
void GetRegisteredClasses(TClass AClass, TList* List);

// Called by ForEveryClass; setting Finish stops the walk; the result becomes ForEveryClass's.
using TObjectParamListIterator =
    std::function<Variant(TObjectParamListItem* Item, const Variant& Params, bool& Finish)>;
// Walks the class registrations from the last to the first and calls Iterator for those of
// AClass or a descendant; the index is clamped to the count after each call, so the iterator
// may register and unregister. Each registration is visited at most once; those made during
// the walk are not visited.
Variant ForEveryClass(TClass AClass, const Variant& Params, const TObjectParamListIterator& Iterator);

// ---- code designers --------------------------------------------------------------------------

// Registers a designer class for a file extension (kept as given).
void RegisterUnitCodeDesigner(TClass DesignerClass, const std::string& Ext);
void RegisterFormCodeDesigner(TClass DesignerClass, const std::string& Ext);
// The designer class for Ext (every "." removed, compared ignoring case), null when none: a
// registration made with a dot in its extension is never found.
TClass GetUnitCodeDesignerClass(const std::string& Ext);
TClass GetFormCodeDesignerClass(const std::string& Ext);

// ---- verbs -----------------------------------------------------------------------------------

// Verb state bits.
enum : uint8_t {
    vsVisible = 1u << 0,
    vsEnabled = 1u << 1,
    vsChecked = 1u << 2,
};
using TVerbStates = uint8_t;
using TGetVerbStateProc = void (*)(TVerbStates& State);
using TExecuteVerbProc = void (*)();

// The class verbs are registered under.
class TVerbObject : public TPersistent {
    QOR_CLASS(TVerbObject)
public:
    TVerbObject() = default;
};

struct TVerbData {
    std::string Name;
    TGetVerbStateProc GetState = nullptr;
    TExecuteVerbProc Execute = nullptr;
};

// Registers a verb (the procedures kept as integers), then IDEChanged.
void RegisterVerb(const std::string& Name, TGetVerbStateProc GetStateProc, TExecuteVerbProc ExecuteProc);
// RegisterVerb for each inside one design-update bracket.
void RegisterVerbArray(const std::vector<TVerbData>& Verbs);
// The verb's registration by name (ignoring case), with its procedures in the out parameters
// (left alone when there is none); null when unknown.
TObjectParamListItem* GetVerbProcAddr(const std::string& Name, TGetVerbStateProc& GetStateProc,
                                      TExecuteVerbProc& ExecuteProc);
// Runs the verb's execute procedure when the verb exists and has one.
void CallVerbByName(const std::string& Name);

// ---- text-style sets -------------------------------------------------------------------------

using TEnumTextStylesProc = std::function<void(const std::string& InitName)>;
// For every registration (of any class) whose "TextStylesClass.ID" is the text
// "TextStylesClass.ID", in order: Proc with its "TextStylesClass.InitName".
void EnumTextStylesSets(const TEnumTextStylesProc& Proc);
// Frees every such registration, the last first.
void FreeTextStylesSets();

// ---- design collections ----------------------------------------------------------------------

// An item that remembers the package and design group it was added under.
class TPackagedCollectionItem : public TCollectionItem {
    QOR_CLASS(TPackagedCollectionItem)
public:
    explicit TPackagedCollectionItem(TCollection* Collection);
    intptr_t Package = 0;
    int32_t Group = 0;
};

// A collection in the broadcast list for its whole life: message 2058 (WParam = a design
// group) frees its items of that group, the last first.
class TPackagedCollection : public TCollection {
    QOR_CLASS(TPackagedCollection)
public:
    explicit TPackagedCollection(TClass ItemClass);
    ~TPackagedCollection() override;
    void Dispatch(TMessage& Message) override;
};

// Palette categories (bits).
enum : uint8_t {
    icNonActiveX = 1,
    icField = 2,
    icNoIcon = 4,
    icShowinPalette = 8,
};
using TClassItemCats = uint8_t;

class TClassItem : public TPackagedCollectionItem {
    QOR_CLASS(TClassItem)
public:
    explicit TClassItem(TCollection* Collection) : TPackagedCollectionItem(Collection) {}
    TClass ItemClass = nullptr;
    TClassItemCats Categories = 0;
    std::string Page;
};

class TPopupClassInfo : public TPackagedCollectionItem {
    QOR_CLASS(TPopupClassInfo)
public:
    explicit TPopupClassInfo(TCollection* Collection) : TPackagedCollectionItem(Collection) {}
    TClass PopupClass = nullptr;
    const TTypeInfo* PropType = nullptr;
    std::string PropertyName;
    TClass ComponentClass = nullptr;
};

class TEditClassInfo : public TPackagedCollectionItem {
    QOR_CLASS(TEditClassInfo)
public:
    explicit TEditClassInfo(TCollection* Collection) : TPackagedCollectionItem(Collection) {}
    TClass EditClass = nullptr;
    const TTypeInfo* PropType = nullptr;
    std::string PropertyName;
    TClass ComponentClass = nullptr;
    bool IsTextEdit = false;
};

class TEditSourceClassInfo : public TPackagedCollectionItem {
    QOR_CLASS(TEditSourceClassInfo)
public:
    explicit TEditSourceClassInfo(TCollection* Collection) : TPackagedCollectionItem(Collection) {}
    TClass EditSourceClass = nullptr;
};

class TClassItems : public TPackagedCollection {
    QOR_CLASS(TClassItems)
public:
    TClassItems() : TPackagedCollection(TClassItem::StaticClass()) {}
    TClassItem* Item(int Index) const { return static_cast<TClassItem*>(Items(Index)); }
    // The item of exactly AClass (added when missing) with Cats added to its categories.
    TClassItem* RegisterClass(TClass AClass, TClassItemCats Cats);
    // Clears List and adds the classes whose categories hold icField, in order.
    void ListFieldClasses(TList* List) const;
    // The first item whose class is AClass or an ancestor decides: true unless it holds
    // icNoIcon; true when there is none.
    bool IsIconClass(TClass AClass) const;
};

// The four collections, made on first use.
TClassItems* ClassItems();
TPackagedCollection* PopupClasses();       // of TPopupClassInfo
TPackagedCollection* EditClasses();        // of TEditClassInfo
TPackagedCollection* EditSourceClasses();  // of TEditSourceClassInfo

bool IsIconClass(TClass AClass);
// Registers the classes with no page and icNoIcon (see RegisterComponents).
void RegisterNonInstant(const std::vector<TClass>& Classes);

// Appends an entry and registers PopupClass / EditClass by name (SafeRegisterClass).
void RegisterPopupClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                        TClass PopupClass);
void RegisterEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                       TClass EditClass);
// RegisterEditClass, and the new entry is a text editor.
void RegisterTextEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                           TClass EditClass);
// Frees the first entry whose four values equal the arguments (the name compared exactly).
void UnRegisterPopupClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                          TClass PopupClass);
void UnRegisterEditClass(const TTypeInfo* PropType, TClass ComponentClass, const std::string& PropertyName,
                         TClass EditClass);
bool IsTextEditClass(TClass AClass);
void RegisterEditSource(TClass AClass);

// ---- the class library's registration hooks --------------------------------------------------

using TComponentClasses = std::vector<TClass>;
using TRegisterComponentsProc = void (*)(const std::string& Page, const TComponentClasses& ComponentClasses);
using TRegisterClassesProc = void (*)(const TComponentClasses& ComponentClasses);

// Taken by this unit when it starts (when free) and given back when it ends (when still its
// own): each registers the classes by name, records them in ClassItems (palette page and
// icShowinPalette, icNoIcon, icNonActiveX) and broadcasts 2069.
extern TRegisterComponentsProc RegisterComponentsProc;
extern TRegisterClassesProc RegisterNoIconProc;
extern TRegisterClassesProc RegisterNonActiveXProc;
// Raises EComponentError "Invalid component registration" while no hook is set.
void RegisterComponents(const std::string& Page, const TComponentClasses& ComponentClasses);
// Do nothing while no hook is set.
void RegisterNoIcon(const TComponentClasses& ComponentClasses);
void RegisterNonActiveX(const TComponentClasses& ComponentClasses);

// ---- classes ---------------------------------------------------------------------------------

// Registers AClass by name unless it is null or a class of that name is registered; errors are
// swallowed.
void SafeRegisterClass(TClass AClass);
void SafeRegisterClasses(const std::vector<TClass>& Classes);
// B when A inherits from B, A when B inherits from A, else the common parent of the parents;
// null when either is null.
TClass GetCommonParent(TClass A, TClass B);
// The common parent of the classes of the objects of List; null for an empty list.
TClass GetCommonClassesParent(TList* List);
// The unit named in the type information of the object's class ("" for null).
std::string GetClassUnit(const TObject* Obj);
// The base address of the loaded module (the program or a shared library) whose image holds
// Address; null when none does.
void* GetClassModule(const void* Address);

// A lookup of components by name for the class library's global component lookup.
using TFindGlobalCompProc = TComponent* (*)(TObject* Filer, const std::string& Name);
// Fails while another procedure is set. Otherwise saves the class library's lookup (the first
// time) and installs one of ours that asks Proc(Filer, Name) while it is set, else the saved
// lookup, else answers null.
bool SetFindGlobalCompProc(TFindGlobalCompProc Proc, TObject* Filer);
// Forgets the procedure; the installed lookup then falls through to the saved one.
void RemoveFindGlobalCompProc();

// Calls Proc.
void RegisterForDelphi(void (*Proc)());
// Calls Proc unless UnderDelphiIDE.
void RegisterForInstant(void (*Proc)());

TList* CreateList();
// The item's display name ("" for null) / sets it (nothing for null).
std::string GetColItemDisplayName(TCollectionItem* Item);
void SetColItemDisplayName(TCollectionItem* Item, const std::string& Name);

// A sorted list of pointers (classes or objects) owned with the wrapper.
class TListWrapper : public TObject {
    QOR_CLASS(TListWrapper)
public:
    TListWrapper();
    ~TListWrapper() override;
    int Add(const void* Item);
    int Remove(const void* Item);
    int GetCount() const { return FList->Count(); }
    TClass GetClass(int Index) const { return static_cast<TClass>(FList->Get(Index)); }
    TObject* GetObject(int Index) const { return static_cast<TObject*>(FList->Get(Index)); }

private:
    TSortedList* FList;
};
