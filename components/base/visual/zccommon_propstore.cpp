// The property store: a component that keeps chosen properties of a form's components between runs.
#include "components/base/visual/zccommon_propstore.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/zcsystem_options.h"
#include "components/base/zcsystem_propstore.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/streams.h"
#include "platform/uiservice.h"

#include <vector>

// Keeps chosen properties of the owner's components, and the window placement of an owner form,
// between runs. Loaded hooks the owner's closing event and then calls Load; the hooked handler
// later calls Save. Both work on an INI section or a registry value, and in either case the
// properties pass through a memory stream. Read errors end in ReaderError, which decides whether
// reading goes on. The handler found on the owner is kept, called first and put back by the
// destructor.
QOR_IMPLEMENT_CLASS(TZcPropStore, TComponent, "Zccommon")
{
    // The defaults given here repeat the initial values of the fields in the header (true, true,
    // false), so the two must be changed together.
    b.Bool("IgnoreErrors", &TZcPropStore::GetIgnoreErrors, &TZcPropStore::SetIgnoreErrors).Default(1);
    b.Str("IniFile", &TZcPropStore::GetIniFile, &TZcPropStore::SetIniFile);
    b.Str("IniSection", &TZcPropStore::GetIniSection, &TZcPropStore::SetIniSection);
    b.Str("Key", &TZcPropStore::GetKeyValue, &TZcPropStore::SetKey);
    b.Obj("PropList", &TZcPropStore::GetPropList, &TZcPropStore::SetPropList, &TStrings::StaticClass);
    b.Bool("StorePos", &TZcPropStore::GetStorePos, &TZcPropStore::SetStorePos).Default(1);
    b.Bool("UseIniFile", &TZcPropStore::GetUseIniFile, &TZcPropStore::SetUseIniFile).Default(0);
    b.Str("Version", &TZcPropStore::GetVersion, &TZcPropStore::SetVersion).Stored(false);
    b.Event("OnLoadChanges", &TZcPropStore::OnLoadChanges, &TZcPropStore::OnLoadChanges);
    b.Event("OnSaveChanges", &TZcPropStore::OnSaveChanges, &TZcPropStore::OnSaveChanges);
    b.Event("OnChangesLoaded", &TZcPropStore::OnChangesLoaded, &TZcPropStore::OnChangesLoaded);
    b.Event("OnChangesSaved", &TZcPropStore::OnChangesSaved, &TZcPropStore::OnChangesSaved);
}

namespace {

TComponent* globalFind(const std::string& Name) { return GlobalFindObject(Name); }

}  // namespace

TZcPropStore::TZcPropStore(TComponent* AOwner) : TComponent(AOwner), propList_(new TStringList) {}

TZcPropStore::~TZcPropStore()
{
    // Give the owner its own handlers back when the store goes first.
    const TCloseQueryEvent mine(this, &TZcPropStore::MyCloseQuery);
    // The old handler goes back only while the store's own is still in place; if something else
    // was assigned later, restoring would throw that away.
    if (hookedForm_ && !(hookedForm_->ComponentState() & csDestroying) && hookedForm_->OnCloseQuery == mine)
        hookedForm_->OnCloseQuery = oldCloseQuery_;
    const TNotifyEvent mineDestroy(this, &TZcPropStore::MyOnDestroy);
    if (hookedModule_ && !(hookedModule_->ComponentState() & csDestroying) &&
        hookedModule_->OnDestroy == mineDestroy)
        hookedModule_->OnDestroy = oldOnDestroy_;
    delete propList_;
}

std::string TZcPropStore::GetKey() const
{
    if (!key_.empty()) return key_;
    return (GetOwnerComponent() ? GetOwnerComponent()->GetName() : std::string()) + "\\" + GetName();
}

TCustomForm* TZcPropStore::ownerForm() const
{
    for (TComponent* o = GetOwnerComponent(); o; o = o->GetOwnerComponent())
        if (auto* f = dynamic_cast<TCustomForm*>(o)) return f;
    return nullptr;
}

void TZcPropStore::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Clearing the pointer keeps the destructor and MyCloseQuery from touching a form that is
    // already gone.
    if (AComponent == hookedForm_) hookedForm_ = nullptr;
    if (AComponent == hookedModule_) hookedModule_ = nullptr;
}

void TZcPropStore::Loaded()
{
    TComponent::Loaded();
    if (ComponentState() & csDesigning) return;
    HookOnClose();
    // Begin and End must balance, so the catch below ends the global loading before it passes the
    // exception on.
    BeginGlobalLoading();
    try {
        Load();
        NotifyGlobalLoading();
    } catch (...) {
        EndGlobalLoading();
        throw;
    }
    EndGlobalLoading();
}

void TZcPropStore::HookOnClose()
{
    if (ComponentState() & csDesigning) return;
    // Only a data module that owns the store directly is hooked, whereas a form is looked for
    // along the whole owner chain.
    if (auto* module = dynamic_cast<TDataModule*>(GetOwnerComponent())) {
        const TNotifyEvent mine(this, &TZcPropStore::MyOnDestroy);
        // A second call must stop here: otherwise the store's own handler would be kept as the old
        // one and the real old one lost.
        if (module->OnDestroy == mine) return;
        oldOnDestroy_ = module->OnDestroy;
        module->OnDestroy = mine;
        hookedModule_ = module;
        module->FreeNotification(this);
        return;
    }
    TCustomForm* form = ownerForm();
    if (!form) return;
    const TCloseQueryEvent mine(this, &TZcPropStore::MyCloseQuery);
    if (form->OnCloseQuery == mine) return;
    oldCloseQuery_ = form->OnCloseQuery;
    form->OnCloseQuery = mine;
    hookedForm_ = form;
    form->FreeNotification(this);
}

void TZcPropStore::MyCloseQuery(TObject* Sender, bool& CanClose)
{
    const TCloseQueryEvent mine(this, &TZcPropStore::MyCloseQuery);
    // The earlier handler runs first and may refuse the close, in which case nothing is saved. The
    // comparison prevents endless recursion should the kept handler be this one.
    if (oldCloseQuery_ && !(oldCloseQuery_ == mine)) oldCloseQuery_(Sender, CanClose);
    if (CanClose && hookedForm_ && hookedForm_->HandleAllocated()) Save();
}

void TZcPropStore::MyOnDestroy(TObject* Sender)
{
    const TNotifyEvent mine(this, &TZcPropStore::MyOnDestroy);
    // The owner's own handler runs before Save, so property changes it makes are still stored.
    if (oldOnDestroy_ && !(oldOnDestroy_ == mine)) oldOnDestroy_(Sender);
    Save();
}

void TZcPropStore::Load()
{
    bool processed = false;
    // A handler that sets processed replaces the reading below, but OnChangesLoaded is still
    // called at the end.
    if (OnLoadChanges) OnLoadChanges(this, processed);
    if (!processed) {
        // The placement needs a form as direct owner. A store owned by a frame on a form hooks
        // that form's closing yet keeps no window position.
        auto* form = dynamic_cast<TCustomForm*>(GetOwnerComponent());
        if (useIniFile_) {
            // With either name empty nothing is loaded; there is no falling back to the registry.
            if (!iniFile_.empty() && !iniSection_.empty()) {
                LoadFromIniFile(iniFile_, iniSection_);
                if (storePos_ && form) ReadWinPosFromIni(form, nullptr, iniFile_, iniSection_);
            }
        } else {
            const std::string key = GetKey();
            const int size = GetRegBufSize(key);
            if (size > 0) {
                std::vector<unsigned char> bytes(size_t(size), 0);
                // A value that comes back with another length than announced is dropped whole
                // rather than read in part.
                if (ReadBufFromRegistry(key, bytes.data(), size) == size) {
                    TMemoryStream stream;
                    stream.WriteBuffer(bytes.data(), size);
                    // Writing left the position at the end, so the stream is rewound before it is
                    // read.
                    stream.SetPosition(0);
                    LoadFromStream(&stream);
                }
            }
            if (storePos_ && form) ReadWinPosFromReg(form, key);
        }
    }
    if (OnChangesLoaded) OnChangesLoaded(this);
}

void TZcPropStore::Save()
{
    bool processed = false;
    if (OnSaveChanges) OnSaveChanges(this, processed);
    if (!processed) {
        auto* form = dynamic_cast<TCustomForm*>(GetOwnerComponent());
        if (useIniFile_) {
            if (!iniFile_.empty() && !iniSection_.empty()) {
                SaveToIniFile(iniFile_, iniSection_);
                // The placement is written after the properties because SaveToIniFile erases the
                // whole section first.
                if (storePos_ && form) WriteWinPosToIni(form, nullptr, iniFile_, iniSection_);
            }
        } else {
            const std::string key = GetKey();
            TMemoryStream stream;
            SaveToStream(&stream);
            WriteBufToRegistry(key, stream.Memory(), int(stream.Size()));
            if (storePos_ && form) WriteWinPosToReg(form, key);
        }
    }
    if (OnChangesSaved) OnChangesSaved(this);
}

void TZcPropStore::SaveToStream(TStream* Stream)
{
    WriteStoredProps(Stream, GetOwnerComponent(), propList_, globalFind);
}

bool TZcPropStore::readerError(const std::string& Message)
{
    bool handled = false;
    ReaderError(nullptr, Message, handled);
    return handled;
}

void TZcPropStore::LoadFromStream(TStream* Stream)
{
    try {
        // The callback's answer tells the reader whether to go on after an error (true) or to stop
        // (false).
        ReadStoredProps(Stream, GetOwnerComponent(), propList_, globalFind,
                        [this](const std::string& Message) { return readerError(Message); });
    } catch (const Exception& e) {
        // The data as a whole could not be read, or a value was refused: nothing changed.
        readerError(e.Message);
    }
}

void TZcPropStore::SaveToIniFile(const std::string& FileName, const std::string& Section)
{
    TMemoryStream stream;
    SaveToStream(&stream);
    TStringList lines;
    BufferToText(stream.Memory(), int(stream.Size()), &lines);
    TIniFile ini(FileName);
    // Erasing first keeps lines of an earlier, longer value from staying behind the new ones.
    ini.EraseSection(Section);
    ini.WriteSectionLines(Section, &lines);
}

void TZcPropStore::LoadFromIniFile(const std::string& FileName, const std::string& Section)
{
    TStringList lines;
    TMemoryStream stream;
    try {
        TIniFile ini(FileName);
        ini.ReadSectionLines(Section, &lines);
        // The text is converted completely before any property is set, so a failure here leaves
        // the components as they were.
        TextToStream(&lines, &stream);
    } catch (const Exception& e) {
        readerError(e.Message);
        return;
    }
    // A section that yields no data, as on a first run, is not reported as an error.
    if (stream.Size() == 0) return;
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

void TZcPropStore::ReaderError(TReader* Reader, const std::string& Message, bool& Handled)
{
    (void)Reader;
    if (ignoreErrors_) {
        Handled = true;
        return;
    }
    // Any answer but OK leaves Handled false, which readerError hands back to the reader.
    Handled = qor::platform::uiService().messageBox(0, "Error reading properties", Message,
                                                    qor::platform::MB_OKCANCEL | qor::platform::MB_ICONERROR |
                                                        qor::platform::MB_TASKMODAL) == qor::platform::IDOK;
}
