// The settings registry's API: TRegistry's keys and typed values over the store
// (registry_store.h), with the checks of names and access made before the store is asked.
#include "platform/registry.h"

#include "platform/registry_store.h"

#include <cstring>

namespace qor::platform {

using namespace registrystore;

namespace {

// Both limits count bytes, and this one applies to each name between two backslashes, not to the
// path as a whole.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Splits a key path into names. A leading '\' has been dealt with by the caller; a
// trailing one is allowed. False for an empty name inside the path, a name that is too
// long, or a NUL byte.
bool splitPath(const std::string& path, std::vector<std::string>& names)
{
    // After a false answer the list may still hold the names that came before the bad one, so
    // callers must test the result before using it.
    names.clear();
    if (path.find('\0') != std::string::npos) return false;
    size_t start = 0;
    // For "a\b\" the passes take "a" (0 to 1) and "b" (2 to 3), then start is 4, the size, so the
    // trailing backslash adds no empty name. In "a\\b" the second pass finds end == start and the
    // path is refused. An empty path gives no names and true: it stands for the root.
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end == start || end - start > kMaxKeyName) return false;
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

bool validValueName(const std::string& name)
{
    return name.size() <= kMaxValueName && name.find('\0') == std::string::npos;
}

// Does not return: callers such as ReadInteger rely on the throw to stop before they touch bytes
// of the wrong type or length.
void raise(const char* what, const std::string& name)
{
    throw ERegistryException(std::string(what) + " '" + name + "'");
}

}  // namespace

// ---- TRegistry ----------------------------------------------------------------------------

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(uint32_t access) : root_(HKEY_CURRENT_USER), access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

// path_ is relative to the root, so the open key is dropped with it; otherwise the old path would
// be looked up under the new root.
void TRegistry::SetRootKey(HKEY root)
{
    CloseKey();
    root_ = root;
}

// The cursor is only these fields, with no store handle behind it. An empty path_ is also what an
// open root has, so open_ alone tells the two apart.
void TRegistry::CloseKey()
{
    open_ = false;
    openAccess_ = 0;
    path_.clear();
}

// With "Software\Qor" open, "Editor" becomes "Software\Qor\Editor", while "\Editor" becomes
// "Editor". When *ok is false the returned text is only the part before the bad name and must not
// be used.
std::string TRegistry::absolutePath(const std::string& key, bool* ok) const
{
    std::string path;
    // An open root has an empty path_ and takes the last branch: joining it would put a backslash
    // in front, which splitPath refuses as an empty name.
    if (!key.empty() && key[0] == '\\')
        path = key.substr(1);
    else if (open_ && !path_.empty())
        path = key.empty() ? path_ : path_ + "\\" + key;
    else
        path = key;
    std::vector<std::string> names;
    *ok = splitPath(path, names);
    // Joining the names again drops a trailing backslash, so a path kept in path_ can later take
    // "\" and a further name without an empty name arising between them.
    std::string joined;
    for (const std::string& n : names) {
        if (!joined.empty()) joined += '\\';
        joined += n;
    }
    return joined;
}

// The cursor changes only after the key was found or made: a false answer or an exception leaves
// the earlier key open with its earlier rights.
bool TRegistry::openKey(const std::string& key, bool canCreate, uint32_t access)
{
    bool valid;
    const std::string path = absolutePath(key, &valid);
    std::vector<std::string> names;
    if (!valid || !splitPath(path, names) || rootId(root_) == 0) return false;
    int64_t id;
    const HKEY root = root_;
    Rc r = findKey(root, names, canCreate, id);
    if (r == Rc::Failed) raise("Failed to open key", key);
    if (r != Rc::Ok) return false;
    open_ = true;
    // The rights are fixed at opening; a later SetAccess counts only from the next OpenKey.
    openAccess_ = access;
    path_ = path;
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return openKey(key, canCreate, access_); }

// KEY_READ lacks the KEY_SET_VALUE bit (0x20019 & 0x0002 is 0), which is what makes writeValue and
// DeleteValue refuse.
bool TRegistry::OpenKeyReadOnly(const std::string& key) { return openKey(key, false, KEY_READ); }

// Unlike OpenKey, this raises for a malformed path or an unknown root too, so it never answers
// false.
bool TRegistry::CreateKey(const std::string& key)
{
    bool valid;
    const std::string path = absolutePath(key, &valid);
    std::vector<std::string> names;
    if (!valid || !splitPath(path, names) || rootId(root_) == 0) raise("Failed to create key", key);
    int64_t id;
    const HKEY root = root_;
    if (findKey(root, names, true, id) != Rc::Ok) raise("Failed to create key", key);
    return true;
}

bool TRegistry::KeyExists(const std::string& key)
{
    bool valid;
    const std::string path = absolutePath(key, &valid);
    std::vector<std::string> names;
    if (!valid || !splitPath(path, names)) return false;
    int64_t id;
    const HKEY root = root_;
    // A store failure also counts as "not there" here, where openKey raises for it.
    return findKey(root, names, false, id) == Rc::Ok;
}

bool TRegistry::DeleteKey(const std::string& key)
{
    bool valid;
    const std::string path = absolutePath(key, &valid);
    std::vector<std::string> names;
    // No names means the root, reached by "\" or by an empty key while no key below the root is
    // open. With such a key open, an empty key means that key itself; the cursor then stays on the
    // deleted path.
    if (!valid || !splitPath(path, names) || names.empty()) return false;
    const HKEY root = root_;
    return deleteKey(root, names) == Rc::Ok;
}

bool TRegistry::HasSubKeys()
{
    std::vector<std::string> names;
    GetKeyNames(names);
    return !names.empty();
}

void TRegistry::GetKeyNames(std::vector<std::string>& names)
{
    names.clear();
    if (!open_) return;
    std::vector<std::string> path;
    // The result needs no check, since path_ only ever holds a path that openKey has already split
    // successfully.
    splitPath(path_, path);
    const HKEY root = root_;
    listNames(root, path, true, names);
}

void TRegistry::GetValueNames(std::vector<std::string>& names)
{
    names.clear();
    if (!open_) return;
    std::vector<std::string> path;
    splitPath(path_, path);
    const HKEY root = root_;
    listNames(root, path, false, names);
}

// All typed reads pass through here. On false, type and data may be unset, so callers test the
// result first. The rights of the open key are not consulted.
bool TRegistry::readValue(const std::string& name, uint32_t& type, std::string& data)
{
    if (!open_ || !validValueName(name)) return false;
    std::vector<std::string> path;
    splitPath(path_, path);
    const HKEY root = root_;
    Rc r = getValue(root, path, name, type, data);
    if (r == Rc::Failed) raise("Failed to get data for", name);
    return r == Rc::Ok;
}

void TRegistry::writeValue(const std::string& name, uint32_t type, const std::string& data)
{
    // A closed key, a missing write right and a bad name raise the same message as a failed store
    // write.
    if (!open_ || !(openAccess_ & KEY_SET_VALUE) || !validValueName(name))
        raise("Failed to set data for", name);
    std::vector<std::string> path;
    splitPath(path_, path);
    const HKEY root = root_;
    if (setValue(root, path, name, type, data) != Rc::Ok) raise("Failed to set data for", name);
}

bool TRegistry::ReadValue(const std::string& name, uint32_t& type, std::string& data)
{
    return readValue(name, type, data);
}

bool TRegistry::ValueExists(const std::string& name)
{
    uint32_t type;
    std::string data;
    try {
        return readValue(name, type, data);
    } catch (const ERegistryException&) {
        return false;
    }
}

bool TRegistry::DeleteValue(const std::string& name)
{
    if (!open_ || !(openAccess_ & KEY_SET_VALUE) || !validValueName(name)) return false;
    std::vector<std::string> path;
    splitPath(path_, path);
    const HKEY root = root_;
    return deleteValue(root, path, name) == Rc::Ok;
}

// REG_MULTI_SZ and REG_NONE fall to rdUnknown, which ReadBinaryData accepts alongside rdBinary.
static TRegDataType dataTypeOf(uint32_t type)
{
    switch (type) {
        case REG_SZ: return rdString;
        case REG_EXPAND_SZ: return rdExpandString;
        case REG_DWORD: return rdInteger;
        case REG_BINARY: return rdBinary;
        default: return rdUnknown;
    }
}

bool TRegistry::GetDataInfo(const std::string& name, TRegDataInfo& info)
{
    uint32_t type;
    std::string data;
    // Reset first, so a false answer leaves the defaults and not the details of an earlier value.
    info = TRegDataInfo{};
    try {
        if (!readValue(name, type, data)) return false;
    } catch (const ERegistryException&) {
        return false;
    }
    info.RegData = dataTypeOf(type);
    info.DataSize = static_cast<int>(data.size());
    info.RawType = type;
    return true;
}

TRegDataType TRegistry::GetDataType(const std::string& name)
{
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& name)
{
    TRegDataInfo info;
    // -1 keeps a missing value, or one that could not be read, apart from an existing empty one,
    // whose size is 0.
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

std::string TRegistry::ReadString(const std::string& name)
{
    uint32_t type;
    std::string data;
    if (!readValue(name, type, data)) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ) raise("Invalid data type for", name);
    // Text stored without a terminator is returned whole.
    const size_t nul = data.find('\0');
    if (nul != std::string::npos) data.resize(nul);
    return data;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    // c_str() ends the text at its first NUL, so exactly one is stored: "ab", NUL, "cd" is written
    // as the three bytes of "ab" and its NUL.
    writeValue(name, REG_SZ, std::string(value.c_str()) + '\0');
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value)
{
    writeValue(name, REG_EXPAND_SZ, std::string(value.c_str()) + '\0');
}

std::vector<std::string> TRegistry::ReadMultiString(const std::string& name)
{
    uint32_t type;
    std::string data;
    std::vector<std::string> out;
    if (!readValue(name, type, data)) return out;
    if (type != REG_MULTI_SZ) raise("Invalid data type for", name);
    size_t start = 0;
    // For "ab", NUL, "c", NUL, NUL the texts are taken at 0 to 2 and 3 to 4; at 5 end equals start
    // and the list ends. A last text without its NUL is still taken.
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos) end = data.size();
        if (end == start) break;  // the empty text that ends the list
        out.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void TRegistry::WriteMultiString(const std::string& name, const std::vector<std::string>& values)
{
    std::string data;
    for (const std::string& v : values) {
        // An empty text or a NUL would end the list early when read back.
        if (v.empty() || v.find('\0') != std::string::npos) raise("Failed to set data for", name);
        data += v;
        data += '\0';
    }
    // An empty list is stored as this single NUL and reads back as empty.
    data += '\0';
    writeValue(name, REG_MULTI_SZ, data);
}

int32_t TRegistry::ReadInteger(const std::string& name)
{
    uint32_t type;
    std::string data;
    // The order matters: type and size mean something only once readValue has answered true.
    if (!readValue(name, type, data) || type != REG_DWORD || data.size() != 4)
        raise("Invalid data type for", name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Lowest byte first, whatever the machine's own order: 2C 01 00 00 gives 44 + 256 = 300.
    // Reading through unsigned char keeps bytes above 7F from being sign-extended over the others.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    writeValue(name, REG_DWORD, std::string(bytes, 4));
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const std::string& name)
{
    uint32_t type;
    std::string data;
    double value;
    if (!readValue(name, type, data) || type != REG_BINARY || data.size() != sizeof value)
        raise("Invalid data type for", name);
    // Copied because the string's bytes need not be aligned for a double. They are in the
    // machine's own byte order, unlike those of ReadInteger.
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

void TRegistry::WriteFloat(const std::string& name, double value)
{
    writeValue(name, REG_BINARY, std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int size)
{
    uint32_t type;
    std::string data;
    if (!readValue(name, type, data)) return 0;
    const TRegDataType kind = dataTypeOf(type);
    // The sign is tested before the cast, as -1 would become a huge size_t and pass the length
    // test. A null buffer is accepted only for an empty value.
    if ((kind != rdBinary && kind != rdUnknown) || size < 0 || data.size() > static_cast<size_t>(size) ||
        (!buffer && !data.empty()))
        raise("Invalid data type for", name);
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return static_cast<int>(data.size());
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int size)
{
    // Size 0 may come with a null buffer and stores an empty value, which exists, unlike a missing
    // one.
    if (size < 0 || (size > 0 && !buffer)) raise("Failed to set data for", name);
    writeValue(
        name, REG_BINARY,
        size > 0 ? std::string(static_cast<const char*>(buffer), static_cast<size_t>(size)) : std::string());
}

}  // namespace qor::platform
