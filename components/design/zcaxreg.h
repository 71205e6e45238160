// The ActiveX controls registered with the system and the per-user list of type libraries the
// component set has been told to offer.
//
// There is no component-category manager here: the categories and the classes implementing
// them are read from where such a manager keeps them, the class keys of our registry
// ("Component Categories\{id}" with its description, "CLSID\{id}\Implemented Categories").
// Nothing is registered there unless a program writes it, so the collection is usually empty.
#pragma once

#include "components/base/zcsystem_strings.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"

#include <memory>
#include <string>

class TAxControlInfo : public TCollectionItem {
    QOR_CLASS(TAxControlInfo)
public:
    explicit TAxControlInfo(TCollection* Collection) : TCollectionItem(Collection) {}
    TGUID ClassID;
    std::string Description;
    std::string BitmapFile;
    int BitmapIndex = 0;
    std::string ServerFile;
    std::string ControlName;
    TGUID TypeLibID;
    bool HasTypeLib = false;
};

class TAxControlCollection : public TCollection {
    QOR_CLASS(TAxControlCollection)
public:
    TAxControlCollection();
    TAxControlInfo* Item(int Index) const { return static_cast<TAxControlInfo*>(Items(Index)); }
    // Clears the collection and reads the controls of the first category described as
    // "Control" or "Controls".
    void LoadRegisteredControls();
    // One line per type library (its first control): the library's registered name, else the
    // control's server file; the line's object is the control's item.
    void GetActiveXNames(TStrings* List);
    // The first item whose type library or class is Guid; null when none.
    TAxControlInfo* ItemByGUID(const TGUID& Guid);
};

// The application object of the design-time components.
class TZcApplication : public TObject {
    QOR_CLASS(TZcApplication)
public:
    TZcApplication();
    ~TZcApplication() override;
    // The known type libraries (GUID texts, sorted), read on first use.
    TStrings* GetGUIDS();
    bool ActiveXRegistered(const TGUID& Guid);
    // Adds the item's type library, broadcasts 2032 with the item and saves the list.
    void RegisterActiveX(TAxControlInfo* Info);
    // Removes it (broadcasting 2033 and saving) when it is known; nothing otherwise.
    void UnRegisterActiveX(TAxControlInfo* Info);
    void SaveActiveXConfig();

private:
    std::unique_ptr<TStringList> guids_;
};

TZcApplication* App();
