// The property store: a non-visual component that, placed on a form or data module, keeps
// chosen published properties of the owner's components (and the form's window placement)
// between runs. It saves them when the form closes or the data module is destroyed, and loads
// them when the owner has been loaded; the values go to the registry as one binary value or
// to a section of an INI file. The stored data is described in zcsystem_propstore.h.
#pragma once

#include "platform/classes/filer.h"
#include "platform/classes/lists.h"

#include <string>

class TCustomForm;
class TDataModule;

// Called first by Load and Save; a handler that sets Processed has done the work itself.
using TProcessChangesProc = TEvent<void(TObject* Sender, bool& Processed)>;

class TZcPropStore : public TComponent {
    QOR_CLASS(TZcPropStore)
public:
    explicit TZcPropStore(TComponent* AOwner);
    ~TZcPropStore() override;

    bool GetIgnoreErrors() const { return ignoreErrors_; }
    void SetIgnoreErrors(bool v) { ignoreErrors_ = v; }
    const std::string& GetIniFile() const { return iniFile_; }
    void SetIniFile(const std::string& v) { iniFile_ = v; }
    const std::string& GetIniSection() const { return iniSection_; }
    void SetIniSection(const std::string& v) { iniSection_ = v; }
    // The registry path of the stored value: Key when set, otherwise the owner's name and the
    // store's name ("Owner\Store").
    std::string GetKey() const;
    const std::string& GetKeyValue() const { return key_; }
    void SetKey(const std::string& v) { key_ = v; }
    TStrings* GetPropList() const { return propList_; }
    void SetPropList(TStrings* v) { propList_->Assign(v); }
    bool GetStorePos() const { return storePos_; }
    void SetStorePos(bool v) { storePos_ = v; }
    bool GetUseIniFile() const { return useIniFile_; }
    void SetUseIniFile(bool v) { useIniFile_ = v; }
    const std::string& GetVersion() const { return version_; }
    void SetVersion(const std::string& v) { version_ = v; }

    TProcessChangesProc OnLoadChanges, OnSaveChanges;
    TNotifyEvent OnChangesLoaded, OnChangesSaved;

    void Loaded() override;
    // Chains the store to the owner's closing: a data module's OnDestroy, otherwise the
    // OnCloseQuery of the first form along the owner chain (the old handler is kept and called).
    void HookOnClose();
    void Load();
    void Save();
    void SaveToStream(TStream* Stream);
    // Reads stored data; errors go to ReaderError. Data that is not well formed, or a read
    // stopped at an error, changes nothing.
    void LoadFromStream(TStream* Stream);
    void SaveToIniFile(const std::string& FileName, const std::string& Section);
    void LoadFromIniFile(const std::string& FileName, const std::string& Section);
    // With IgnoreErrors the error is handled; otherwise the box "Error reading properties"
    // asks: OK goes on, Cancel stops.
    void ReaderError(TReader* Reader, const std::string& Message, bool& Handled);

    void MyCloseQuery(TObject* Sender, bool& CanClose);
    void MyOnDestroy(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* ownerForm() const;
    bool readerError(const std::string& Message);

    bool ignoreErrors_ = true;
    std::string iniFile_, iniSection_, key_, version_;
    TStringList* propList_;
    bool storePos_ = true;
    bool useIniFile_ = false;
    TCustomForm* hookedForm_ = nullptr;
    TDataModule* hookedModule_ = nullptr;
    TEvent<void(TObject*, bool&)> oldCloseQuery_;
    TNotifyEvent oldOnDestroy_;
};
