// What the settings registry's store runs on (registry_store.cpp chooses and switches): the
// SQLite file (registry_sqlitestore.cpp) or a store in this process's memory
// (registry_memorystore.cpp). Internal to the platform layer.
#pragma once

#include "platform/registry_store.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qor::platform::registrystore {

struct Root {
    HKEY key;
    int64_t id;
    const char* name;
};
inline const Root kRoots[] = {
    {HKEY_CLASSES_ROOT, 1, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, 2, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, 3, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, 4, "HKEY_USERS"},
};

inline std::string folded(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Counts the forks of this process (in the child): a store belongs to the process that made
// it, and a forked child must not use its parent's connection.
unsigned processGeneration();

// The reasons a store file cannot be used that the advice of the report knows.
inline constexpr char kLockedReason[] = "another program keeps it locked";
inline constexpr char kNoFolderReason[] = "the settings folder cannot be made";
inline constexpr char kNoSqliteReason[] = "the SQLite library cannot be loaded";
// The start of the reason of a store that could not be made or written for want of room.
inline constexpr char kNoSpaceReason[] = "there is no space left on the device that holds ";

// Transactions committed to a store file by this process.
extern std::atomic<unsigned> fileCommits;

// What the registry operations run on, under the store mutex only: the SQLite file, or a
// store in memory.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id) = 0;
    virtual Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name,
                        uint32_t& type, std::string& data) = 0;
    virtual Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name,
                        uint32_t type, const std::string& data) = 0;
    virtual Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name) = 0;
    virtual Rc deleteKey(HKEY root, const std::vector<std::string>& names) = 0;
    virtual Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys,
                         std::vector<std::string>& out) = 0;
    // A batch is an outer write: the writes inside it take part in its transaction.
    virtual bool beginBatch() = 0;
    virtual void endBatch() = 0;
    // Drops what belongs to the parent of a forked child without touching it.
    virtual void abandon() = 0;
    // A quick connection becomes a full one: the whole file is checked now, and writes wait
    // for the disk again. False when the check found the file damaged (broken() tells why).
    virtual bool checkNow() { return true; }

    const std::string& path() const { return path_; }
    // True for the store in memory that stands in for one that could not be used.
    bool onDefaults() const { return onDefaults_; }
    bool readOnly() const { return readOnly_; }
    // True when this process made the store (not a parent before a fork).
    bool ownedHere() const { return generation_ == processGeneration(); }
    // Set when SQLite said the file is damaged or unreadable; the caller switches over.
    bool broken() const { return broken_; }
    const std::string& brokenReason() const { return brokenReason_; }

protected:
    std::string path_;
    bool onDefaults_ = false;
    bool readOnly_ = false;
    bool broken_ = false;
    std::string brokenReason_;
    unsigned generation_ = processGeneration();
};

// The SQLite library's file name, as the advice names it.
extern const char kSqliteLibrary[];
// Whether SQLite is there to use (loaded and set up at the first call).
bool sqliteLoaded();
// A connection to the store file, or null with the reason. A quick connection neither checks
// the whole file nor waits for the disk (see registryReopen).
std::unique_ptr<Backend> openFileStore(const std::string& path, bool quick, std::string& why);
// A store in memory; onDefaults when it stands in for a file that cannot be used.
std::unique_ptr<Backend> makeMemoryStore(bool onDefaults);

}  // namespace qor::platform::registrystore
