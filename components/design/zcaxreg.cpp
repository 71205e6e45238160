// The ActiveX controls registered in the registry's class keys and the per-user list of type
// libraries the component set offers.
#include "components/design/zcaxreg.h"

#include "components/base/zcsystem_broadcast.h"
#include "components/base/zcsystem_design.h"
#include "components/base/zcsystem_options.h"
#include "platform/classes/sysutils.h"
#include "platform/registry.h"

#include <cctype>

// Reads the registered controls out of the registry's class keys into a collection, and keeps a
// per-user list of the type libraries on offer. Loading first finds the id of the control
// category, then walks the class ids and makes an item for each class that implements it. A
// missing key turns into an empty text or list, so a bare registry leaves the collection empty.
// The application object from App() holds the known libraries as GUID texts; registering or
// unregistering one changes that list, broadcasts the item and then saves.
QOR_IMPLEMENT_CLASS(TAxControlInfo, TCollectionItem, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TAxControlCollection, TCollection, "Zcgen") {}
QOR_IMPLEMENT_CLASS(TZcApplication, TObject, "Zcgen") {}

namespace {

using namespace qor::platform;

std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The default value of a key below the classes root; "" when it is missing.
std::string defaultOf(const std::string& key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly(key)) return std::string();
    try {
        return reg.ReadString("");
    } catch (const std::exception&) {
        return std::string();
    }
}

std::vector<std::string> subKeys(const std::string& key)
{
    std::vector<std::string> names;
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (reg.OpenKeyReadOnly(key)) reg.GetKeyNames(names);
    return names;
}

bool keyExists(const std::string& key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    return reg.KeyExists(key);
}

// A category's description: its "409" (English) value, else any text value.
std::string categoryDescription(const std::string& key)
{
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly(key)) return std::string();
    try {
        if (reg.ValueExists("409")) return reg.ReadString("409");
        std::vector<std::string> values;
        reg.GetValueNames(values);
        for (const std::string& v : values) {
            std::string s = reg.ReadString(v);
            if (!s.empty()) return s;
        }
    } catch (const std::exception&) {
    }
    return std::string();
}

// Turns the conversion error into a false result. The guid is assigned only after a successful
// conversion, so it keeps its old value on failure.
bool parseGuid(const std::string& text, TGUID& guid)
{
    try {
        guid = StringToGUID(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string knownPath() { return GetDuverRegKey("KnownActiveXs"); }

}  // namespace

TAxControlCollection::TAxControlCollection() : TCollection(TAxControlInfo::StaticClass()) { LoadRegisteredControls(); }

void TAxControlCollection::LoadRegisteredControls()
{
    // Clearing comes first, so the early return for a missing category leaves an empty collection,
    // not a stale one.
    Clear();
    std::string category;
    for (const std::string& id : subKeys("Component Categories")) {
        std::string d = upper(categoryDescription("Component Categories\\" + id));
        if (d == "CONTROL" || d == "CONTROLS") {
            category = id;
            break;
        }
    }
    if (category.empty()) return;
    for (const std::string& id : subKeys("CLSID")) {
        const std::string key = "CLSID\\" + id;
        if (!keyExists(key + "\\Implemented Categories\\" + category)) continue;
        TGUID cls;
        // The id is parsed before Add, so a key below CLSID that is not a GUID leaves no
        // half-filled item behind.
        if (!parseGuid(id, cls)) continue;
        auto* info = static_cast<TAxControlInfo*>(Add());
        info->ClassID = cls;
        info->Description = defaultOf(key);
        std::string bitmap = defaultOf(key + "\\ToolboxBitmap32");
        auto comma = bitmap.find(',');
        // A value "ctl.ocx,102" gives the file "ctl.ocx" and the index 102. Without a comma, find
        // returns npos, substr takes the whole text and the index stays 0, as it does for a tail
        // that is not a number.
        info->BitmapFile = bitmap.substr(0, comma);
        if (comma != std::string::npos) {
            int64_t index = 0;
            info->BitmapIndex = TryStrToInt64(bitmap.substr(comma + 1), index) ? int(index) : 0;
        }
        info->ServerFile = defaultOf(key + "\\InprocServer32");
        std::string progId = defaultOf(key + "\\ProgID");
        info->ControlName = progId.empty() ? std::string() : ExtractControlName(progId);
        std::string lib = defaultOf(key + "\\TypeLib");
        // HasTypeLib becomes true only when the id parses, so it has to be tested before TypeLibID
        // is used.
        if (!lib.empty()) info->HasTypeLib = parseGuid(lib, info->TypeLibID);
    }
}

void TAxControlCollection::GetActiveXNames(TStrings* List)
{
    List->BeginUpdate();
    List->Clear();
    std::vector<TGUID> seen;
    for (int i = 0; i < Count(); ++i) {
        TAxControlInfo* info = Item(i);
        // Only items with a type library are compared, so each control without one gets its own
        // line. The objects of the lines point to the collection's items and go stale once the
        // collection is cleared or reloaded.
        if (info->HasTypeLib) {
            bool dup = false;
            for (const TGUID& g : seen) dup |= g == info->TypeLibID;
            if (dup) continue;
            seen.push_back(info->TypeLibID);
        }
        std::string name = info->HasTypeLib ? GetTypeLibName(info->TypeLibID) : std::string();
        List->AddObject(name.empty() ? info->ServerFile : name, info);
    }
    List->EndUpdate();
}

TAxControlInfo* TAxControlCollection::ItemByGUID(const TGUID& Guid)
{
    for (int i = 0; i < Count(); ++i)
        if ((Item(i)->HasTypeLib && Item(i)->TypeLibID == Guid) || Item(i)->ClassID == Guid) return Item(i);
    return nullptr;
}

TZcApplication::TZcApplication() = default;
TZcApplication::~TZcApplication() = default;

TStrings* TZcApplication::GetGUIDS()
{
    if (!guids_) {
        guids_ = std::make_unique<TStringList>();
        // Sorting and dupIgnore are set before anything is added, so a text stored twice, or added
        // again later, ends up as one entry.
        guids_->SetSorted(true);
        guids_->SetDuplicates(dupIgnore);
        try {
            TStringList stored;
            ReadStringsFromRegistry(knownPath(), &stored);
            for (int i = 0; i < stored.Count(); ++i)
                if (!stored.Get(i).empty()) guids_->Add(stored.Get(i));
        } catch (const std::exception&) {
            // An unreadable store leaves the list empty.
        }
    }
    return guids_.get();
}

bool TZcApplication::ActiveXRegistered(const TGUID& Guid) { return GetGUIDS()->IndexOf(GUIDToString(Guid)) >= 0; }

void TZcApplication::RegisterActiveX(TAxControlInfo* Info)
{
    if (!Info) return;
    GetGUIDS()->Add(GUIDToString(Info->TypeLibID));
    // The list changes before the broadcast, so a receiver that calls ActiveXRegistered already
    // gets the new answer. Registering a known library again adds no second entry but still
    // broadcasts and saves.
    BroadCastToNotifiers(this, 2032, WPARAM(Info), 0);
    SaveActiveXConfig();
}

void TZcApplication::UnRegisterActiveX(TAxControlInfo* Info)
{
    if (!Info) return;
    int i = GetGUIDS()->IndexOf(GUIDToString(Info->TypeLibID));
    if (i < 0) return;
    GetGUIDS()->Delete(i);
    BroadCastToNotifiers(this, 2033, WPARAM(Info), 0);
    SaveActiveXConfig();
}

void TZcApplication::SaveActiveXConfig()
{
    try {
        WriteStringsToRegistry(knownPath(), GetGUIDS());
    } catch (const std::exception&) {
        // A store that cannot be written keeps the list for this run only.
    }
}

TZcApplication* App()
{
    static TZcApplication app;
    return &app;
}
