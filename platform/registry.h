// The settings registry: a tree of keys holding typed, named values, kept in one SQLite
// file per user ($XDG_CONFIG_HOME/qor/registry.db, or the file QOR_REGISTRY names).
//
// - Four roots: HKEY_CURRENT_USER, HKEY_USERS (holding ".DEFAULT"), HKEY_LOCAL_MACHINE and
//   HKEY_CLASSES_ROOT, all in the one file.
// - Key paths use '\'. Key and value names compare without regard to ASCII letter case and
//   keep the case they were created with. The empty value name is the key's default value.
// - Every write is one transaction; the file runs in WAL mode with a busy timeout, so
//   several processes share it without losing each other's values. A process has one
//   connection: the libraries a program loads use the program's (registry_store.h), and
//   nothing opens the file beside SQLite (closing any descriptor of a file drops every lock
//   the process holds on it, and another process would then take the live log for its own).
// - A store that cannot be opened or read (missing folder rights, corrupt file) is
//   reported once through the UI service; the program then runs on an empty store in
//   memory (its defaults), and the file is left untouched.
// - The name ":memory:" asks for a store of the process's own in memory, for a program of
//   which nothing is to outlast it: it starts with the install folder (installDir()) and the
//   editor's program file, as an installer leaves them, and is not "on defaults".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::platform {

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

// Value types as stored.
enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

// Access rights of an opened key (only "may write values" is enforced).
enum : uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

// Where the store lives. The next access after registryReopen opens `path`, or the default
// place (QOR_REGISTRY, else $XDG_CONFIG_HOME/qor/registry.db) when it is empty. Also the way
// for a forked child to get a connection of its own (a child that forgets it gets one
// anyway on its first access). Reopening also re-arms the one-time failure report. A `quick`
// connection is for a host that only sets a few values, which it would set again at its next
// start, before a library that checks the file opens the store itself: it leaves out the
// check of the whole file (a damaged page then shows only when it is read), its writes do
// not wait for the disk (they are kept whole, but a power cut may take the last of them), and
// a store it cannot use is not reported (the library reports it when it opens the store).
void registryReopen(const std::string& path = {}, bool quick = false);
// The store name (registryReopen, QOR_REGISTRY) of a store of the process's own in memory.
inline constexpr char RegistryInMemory[] = ":memory:";
// The file in use ("" before the first access).
std::string registryPath();
// True when the store could not be used and the program runs on defaults in memory.
bool registryOnDefaults();
// True when the store file may only be read (it is not writable for this user): it is opened
// read-only, its settings are read, and every write to it fails.
bool registryReadOnly();

// While a batch lives, the writes of this process go to the store in one transaction, which
// the outermost batch commits when it ends: one wait for the disk instead of one per write.
// Another program's writes wait for the batch (as long as the store's busy timeout), so a
// batch holds a run of writes with nothing slow between them, never a question to the person.
// Reads inside a batch see its writes. On a store that cannot be written, or in memory, a
// batch changes nothing.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
};
// The transactions this process has committed to a store file so far.
unsigned registryCommits();

// Raised by TRegistry for a value of the wrong type, a failed write, or a store failure.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
    uint32_t RawType = REG_NONE;  // the stored type (REG_MULTI_SZ shows as rdUnknown above)
};

// One cursor into the registry: a root key and at most one open key below it.
// Reads of a missing value answer empty/-1/0 or raise as each function says; writes to no
// open key, to a key opened read-only, or to a key deleted meanwhile raise.
class TRegistry {
public:
    TRegistry();  // root HKEY_CURRENT_USER, access KEY_ALL_ACCESS
    explicit TRegistry(uint32_t access);
    virtual ~TRegistry();

    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);  // closes the open key
    uint32_t Access() const { return access_; }
    void SetAccess(uint32_t access) { access_ = access; }
    // Each write is stored at once; kept for callers that set it.
    bool LazyWrite() const { return lazyWrite_; }
    void SetLazyWrite(bool lazy) { lazyWrite_ = lazy; }

    // The open key's path below the root, without a leading '\' ("" for the root itself).
    const std::string& CurrentPath() const { return path_; }
    bool HasCurrentKey() const { return open_; }

    // Opens a key: a path starting with '\' is taken from the root, any other from the open
    // key (from the root when none is open). With canCreate missing keys are made.
    // False when the key does not exist (and may not be made) or the path is malformed
    // (an empty name between two '\', a name longer than 255). Raises on a store failure.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool CreateKey(const std::string& key);  // makes the key, leaves the open key as it is
    bool KeyExists(const std::string& key);
    // Deletes the key with everything below it. A root cannot be deleted.
    bool DeleteKey(const std::string& key);

    bool HasSubKeys();
    void GetKeyNames(std::vector<std::string>& names);    // sorted without regard to case
    void GetValueNames(std::vector<std::string>& names);  // in the order of creation

    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    TRegDataType GetDataType(const std::string& name);  // rdUnknown when missing
    bool GetDataInfo(const std::string& name, TRegDataInfo& info);
    int GetDataSize(const std::string& name);  // bytes, -1 when missing

    // The stored type and bytes of a value in one read: false when it is missing (or no key
    // is open, or the name is invalid). Raises on a store failure.
    bool ReadValue(const std::string& name, uint32_t& type, std::string& data);

    // Texts are stored with a terminating NUL (the data size counts it); reading stops at
    // the first NUL. A missing value reads as "", a non-text value raises.
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    // REG_MULTI_SZ: a list of non-empty texts. Missing reads as empty; other types raise.
    std::vector<std::string> ReadMultiString(const std::string& name);
    void WriteMultiString(const std::string& name, const std::vector<std::string>& values);
    // REG_DWORD. Reading a missing value or another type raises.
    int32_t ReadInteger(const std::string& name);
    void WriteInteger(const std::string& name, int32_t value);
    bool ReadBool(const std::string& name);  // a REG_DWORD, non-zero = true
    void WriteBool(const std::string& name, bool value);
    // A double as 8 bytes of REG_BINARY.
    double ReadFloat(const std::string& name);
    void WriteFloat(const std::string& name, double value);
    // REG_BINARY (or any type that is not text or number). Answers the bytes read, 0 for
    // a missing value; a value larger than the buffer, or a text or number, raises.
    int ReadBinaryData(const std::string& name, void* buffer, int size);
    void WriteBinaryData(const std::string& name, const void* buffer, int size);

private:
    bool openKey(const std::string& key, bool canCreate, uint32_t access);
    std::string absolutePath(const std::string& key, bool* ok) const;
    void writeValue(const std::string& name, uint32_t type, const std::string& data);
    bool readValue(const std::string& name, uint32_t& type, std::string& data);

    HKEY root_;
    uint32_t access_;
    bool lazyWrite_ = true;
    bool open_ = false;
    uint32_t openAccess_ = 0;
    std::string path_;
};

}  // namespace qor::platform
