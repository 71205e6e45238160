// The settings registry's store as the registry API reaches it: which store the process uses
// (the file, or memory when asked for or when the file cannot be used), the fall-back with its
// one-time report and advice, and each operation run under the store's lock.
#include "platform/registry_backend.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/folders.h"
#include "platform/installentries.h"
#include "platform/uiservice.h"

namespace qor::platform {

namespace registrystore {

namespace {

// A connection belongs to the process that opened it: a forked child must not use its
// parent's. Counting forks (in the child) answers "is this still the opening process" at every
// operation without asking the kernel for the process id each time.
std::atomic<unsigned> forkCount{0};

void countFork() { forkCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

unsigned processGeneration()
{
    static const bool watching = pthread_atfork(nullptr, nullptr, countFork) == 0;
    (void)watching;
    return forkCount.load(std::memory_order_relaxed);
}

namespace {

std::mutex storeMutex;
std::unique_ptr<Backend> store;
// The open batches, and the store whose transaction the outermost one began (none when it
// could not begin one, or the store was given up meanwhile).
int batchDepth = 0;
Backend* batchStore = nullptr;
std::string requestedPath;
bool quickOpen = false;
bool reported = false;
std::string pendingReport;

const char kReportCaption[] = "ZEVE Rezevazev: Settings Store";

// What the person can do about a store that cannot be used. Nothing here needs a new
// installation: the program is whole, only its settings file is not usable now.
std::string adviceFor(const std::string& path, const std::string& why)
{
    if (why == kLockedReason)
        return " Your settings are still in it. Close the program that holds it (a Qor ZEVE Rezevazev Lite "
               "that does not answer, or another program that has the file open), then start Qor ZEVE "
               "Rezevazev Lite again.";
    if (why == kNoSqliteReason)
        return " Make sure that the SQLite 3 library (" + std::string(kSqliteLibrary) +
               ") is installed, then start Qor ZEVE Rezevazev Lite again.";
    if (why == kNoFolderReason)
        return " Make sure that your settings folder can be made and written, then start Qor ZEVE "
               "Rezevazev Lite again.";
    if (why.rfind(kNoSpaceReason, 0) == 0)
        return " Make room on that device, then start Qor ZEVE Rezevazev Lite again: it then makes the "
               "store.";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return " Make sure that the folder of that file can be written, then start Qor ZEVE Rezevazev Lite "
               "again: it then makes the store.";
    return " To start afresh with new settings, move the file aside (or remove it): Qor ZEVE Rezevazev "
           "Lite then makes a new one at its next start. A copy of the file that still works may also be "
           "put in its place.";
}

// The process's one account of the stores reported: the program's copy of this layer when it
// exports it (as it exports its box service), else this copy's own. The engine library opens
// the store through a copy of its own, and a store the program has reported is not reported
// again from there.
using ReportClaim = int (*)(const char*, int);

ReportClaim processReportClaim()
{
    static const ReportClaim claim = [] {
        auto found = reinterpret_cast<ReportClaim>(dlsym(RTLD_DEFAULT, "qorClaimSettingsStoreReport"));
        return found ? found : &qorClaimSettingsStoreReport;
    }();
    return claim;
}

void noteFailure(const std::string& path, const std::string& why)
{
    if (reported) return;
    reported = true;
    // The library that uses the store after a quick connection reports it (attachLibrary).
    if (quickOpen) return;
    if (!processReportClaim()(path.c_str(), 0)) return;
    pendingReport = "The settings store \"" + path + "\" cannot be used (" + why + ")." +
                    adviceFor(path, why) +
                    "\n\nUntil then Qor ZEVE Rezevazev Lite goes on with its default settings: settings "
                    "changed now are kept only until it ends, and the questions of a first start are "
                    "not asked.";
}

void useMemory()
{
    batchStore = nullptr;
    store = makeMemoryStore(true);
}

// The store a program asked to keep in memory starts as an installer would have left it,
// with the install folder and the editor's program file: nothing outlasts the process to
// write them into before it starts.
void useOwnMemory()
{
    batchStore = nullptr;
    auto own = makeMemoryStore(false);
    std::vector<std::string> product;
    std::string name;
    for (const char* c = ProductKeyPath;; ++c) {
        if (*c == '\\' || *c == '\0') {
            product.push_back(name);
            name.clear();
            if (*c == '\0') break;
        } else {
            name += *c;
        }
    }
    int64_t id;
    own->findKey(HKEY_CURRENT_USER, product, true, id);
    const auto text = [](const std::string& value) { return std::string(value.c_str()) + '\0'; };
    own->setValue(HKEY_CURRENT_USER, product, "InstallDirV35", REG_SZ, text(installDir()));
    own->setValue(HKEY_CURRENT_USER, product, "EditorEXE", REG_SZ, text(EditorProgramFile));
    store = std::move(own);
}

void ensureOpen()
{
    if (store && !store->ownedHere()) {
        store->abandon();
        store.reset();
        batchStore = nullptr;
    }
    if (store) return;
    std::string path = requestedPath;
    if (path.empty()) {
        const char* env = std::getenv("QOR_REGISTRY");
        if (env && env[0]) {
            path = env;
        } else {
            const std::string dir = configDir();
            if (dir.empty()) {
                noteFailure("~/.config/qor/registry.db", kNoFolderReason);
                useMemory();
                return;
            }
            path = dir + "/registry.db";
        }
    }
    if (path == RegistryInMemory) {
        useOwnMemory();
        return;
    }
    // Only a regular file (or none yet) can be the store: a device, a pipe or a folder would
    // be opened and written as one.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        noteFailure(path, "it is not a regular file");
        useMemory();
        return;
    }
    if (!sqliteLoaded()) {
        noteFailure(path, kNoSqliteReason);
        useMemory();
        return;
    }
    std::string why;
    if (auto s = openFileStore(path, quickOpen, why)) {
        store = std::move(s);
        return;
    }
    noteFailure(path, why);
    useMemory();
}

void showPendingReport(std::string report)
{
    if (!report.empty()) uiService().messageBox(0, kReportCaption, report, MB_OK | MB_ICONWARNING);
}

// Runs one operation on the store; a store found damaged on the way is replaced by the
// in-memory one and the operation runs again there. The one-time report is shown after
// the store is unlocked (a box may run an event loop that reads settings).
template <class F>
Rc withStore(F f)
{
    std::string report;
    Rc r;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        r = f(*store);
        if (store->broken()) {
            noteFailure(store->path(), store->brokenReason());
            useMemory();
            r = f(*store);
        }
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
    return r;
}

// A library of the process starts to use this copy's store (see QorSettingsStoreCalls).
void attachLibrary()
{
    std::string report;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        if (!quickOpen) return;
        quickOpen = false;
        if (store && store->ownedHere() && store->onDefaults()) {
            // What the quick connection could not use is tried again, and told this time.
            store.reset();
            batchStore = nullptr;
            reported = false;
        } else if (store && store->ownedHere() && !store->checkNow()) {
            noteFailure(store->path(), store->brokenReason());
            useMemory();
        }
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
}

void beginBatch()
{
    std::string report;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        if (batchDepth++ == 0 && store->beginBatch()) batchStore = store.get();
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
}

void endBatch()
{
    std::lock_guard<std::mutex> lock(storeMutex);
    if (batchDepth == 0 || --batchDepth > 0) return;
    if (batchStore && batchStore == store.get()) store->endBatch();
    batchStore = nullptr;
}

template <class Flag>
bool storeSays(Flag flag)
{
    std::string report;
    bool says;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        says = ((*store).*flag)();
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
    return says;
}

// ---- the table other copies of this layer reach the store through

std::vector<std::string> namesOfPath(const char* path)
{
    std::vector<std::string> names;
    if (!path || !*path) return names;
    std::string name;
    for (const char* c = path;; ++c) {
        if (*c == '\\' || *c == '\0') {
            names.push_back(name);
            name.clear();
            if (*c == '\0') break;
        } else {
            name += *c;
        }
    }
    return names;
}

std::string pathOfNames(const std::vector<std::string>& names)
{
    std::string path;
    for (const std::string& name : names) {
        if (!path.empty()) path += '\\';
        path += name;
    }
    return path;
}

int codeOf(Rc r) { return static_cast<int>(r); }
Rc rcOf(int code) { return code == 0 ? Rc::Ok : code == 1 ? Rc::NotFound : Rc::Failed; }

// Bytes handed to another copy, allocated with malloc; null when there is no memory.
char* handOver(const std::string& bytes)
{
    char* out = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    return out;
}

// Runs an operation for another copy: nothing may be thrown across.
template <class F>
int served(F f)
{
    try {
        return codeOf(f());
    } catch (...) {
        return codeOf(Rc::Failed);
    }
}

Rc ownFindKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id)
{
    return withStore([&](Backend& s) { return s.findKey(root, names, create, id); });
}
Rc ownGetValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
               std::string& data)
{
    return withStore([&](Backend& s) { return s.getValue(root, names, name, type, data); });
}
Rc ownSetValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
               const std::string& data)
{
    return withStore([&](Backend& s) { return s.setValue(root, names, name, type, data); });
}
Rc ownDeleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name)
{
    return withStore([&](Backend& s) { return s.deleteValue(root, names, name); });
}
Rc ownDeleteKey(HKEY root, const std::vector<std::string>& names)
{
    return withStore([&](Backend& s) { return s.deleteKey(root, names); });
}
Rc ownListNames(HKEY root, const std::vector<std::string>& names, bool keys, std::vector<std::string>& out)
{
    return withStore([&](Backend& s) { return s.listNames(root, names, keys, out); });
}

const QorSettingsStoreCalls ownCalls = {
    sizeof(QorSettingsStoreCalls),
    [] { attachLibrary(); },
    [](uint32_t root, const char* path, int create, int64_t* id) {
        return served([&] {
            int64_t found = 0;
            const Rc r = ownFindKey(root, namesOfPath(path), create != 0, found);
            if (id) *id = found;
            return r;
        });
    },
    [](uint32_t root, const char* path, const char* name, uint32_t* type, char** data, size_t* size) {
        return served([&] {
            uint32_t t = REG_NONE;
            std::string bytes;
            Rc r = ownGetValue(root, namesOfPath(path), name ? name : "", t, bytes);
            if (r != Rc::Ok) return r;
            char* out = handOver(bytes);
            if (!out) return Rc::Failed;
            *type = t;
            *data = out;
            *size = bytes.size();
            return r;
        });
    },
    [](uint32_t root, const char* path, const char* name, uint32_t type, const char* data, size_t size) {
        return served([&] {
            return ownSetValue(root, namesOfPath(path), name ? name : "", type,
                               data ? std::string(data, size) : std::string());
        });
    },
    [](uint32_t root, const char* path, const char* name) {
        return served([&] { return ownDeleteValue(root, namesOfPath(path), name ? name : ""); });
    },
    [](uint32_t root, const char* path) {
        return served([&] { return ownDeleteKey(root, namesOfPath(path)); });
    },
    [](uint32_t root, const char* path, int keys, char** names, size_t* size) {
        return served([&] {
            std::vector<std::string> found;
            Rc r = ownListNames(root, namesOfPath(path), keys != 0, found);
            if (r != Rc::Ok) return r;
            std::string joined;
            for (const std::string& name : found) joined.append(name).push_back('\0');
            char* out = handOver(joined);
            if (!out) return Rc::Failed;
            *names = out;
            *size = joined.size();
            return r;
        });
    },
    [] { beginBatch(); },
    [] { endBatch(); },
    [] { return storeSays(&Backend::onDefaults) ? 1 : 0; },
    [] { return storeSays(&Backend::readOnly) ? 1 : 0; },
    [] { return fileCommits.load(); },
    [] {
        std::lock_guard<std::mutex> lock(storeMutex);
        return handOver(store ? store->path() : std::string());
    },
};

// The program's store when this copy is not the program's own: a library's copy of this
// layer inside a program that offers its store. Looked for once, at the first access.
const QorSettingsStoreCalls* programStore()
{
    static const QorSettingsStoreCalls* const calls = []() -> const QorSettingsStoreCalls* {
        using Offer = const QorSettingsStoreCalls* (*)();
        const auto offer = reinterpret_cast<Offer>(dlsym(RTLD_DEFAULT, "qorProcessSettingsStore"));
        const QorSettingsStoreCalls* found = offer ? offer() : nullptr;
        if (!found || found == &ownCalls || found->size < sizeof(QorSettingsStoreCalls)) return nullptr;
        found->attach();
        return found;
    }();
    return calls;
}

// Takes bytes another copy handed over.
std::string takeOver(char* bytes, size_t size)
{
    std::string out(bytes, size);
    std::free(bytes);
    return out;
}

}  // namespace

int64_t rootId(HKEY root)
{
    for (const Root& r : kRoots)
        if (r.key == root) return r.id;
    return 0;
}

Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id)
{
    if (const QorSettingsStoreCalls* program = programStore())
        return rcOf(program->findKey(root, pathOfNames(names).c_str(), create ? 1 : 0, &id));
    return ownFindKey(root, names, create, id);
}

Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
            std::string& data)
{
    if (const QorSettingsStoreCalls* program = programStore()) {
        char* bytes = nullptr;
        size_t size = 0;
        const Rc r =
            rcOf(program->getValue(root, pathOfNames(names).c_str(), name.c_str(), &type, &bytes, &size));
        if (r == Rc::Ok) data = takeOver(bytes, size);
        return r;
    }
    return ownGetValue(root, names, name, type, data);
}

Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
            const std::string& data)
{
    if (const QorSettingsStoreCalls* program = programStore())
        return rcOf(program->setValue(root, pathOfNames(names).c_str(), name.c_str(), type, data.data(),
                                      data.size()));
    return ownSetValue(root, names, name, type, data);
}

Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name)
{
    if (const QorSettingsStoreCalls* program = programStore())
        return rcOf(program->deleteValue(root, pathOfNames(names).c_str(), name.c_str()));
    return ownDeleteValue(root, names, name);
}

Rc deleteKey(HKEY root, const std::vector<std::string>& names)
{
    if (const QorSettingsStoreCalls* program = programStore())
        return rcOf(program->deleteKey(root, pathOfNames(names).c_str()));
    return ownDeleteKey(root, names);
}

Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys, std::vector<std::string>& out)
{
    if (const QorSettingsStoreCalls* program = programStore()) {
        out.clear();
        char* bytes = nullptr;
        size_t size = 0;
        const Rc r = rcOf(program->listNames(root, pathOfNames(names).c_str(), keys ? 1 : 0, &bytes, &size));
        if (r != Rc::Ok) return r;
        const std::string joined = takeOver(bytes, size);
        for (size_t at = 0; at < joined.size();) {
            const size_t end = joined.find('\0', at);
            out.push_back(joined.substr(at, end - at));
            at = end + 1;
        }
        return r;
    }
    return ownListNames(root, names, keys, out);
}

}  // namespace registrystore

using namespace registrystore;

void registryReopen(const std::string& path, bool quick)
{
    std::lock_guard<std::mutex> lock(storeMutex);
    if (store && !store->ownedHere()) store->abandon();
    store.reset();
    batchStore = nullptr;
    requestedPath = path;
    quickOpen = quick;
    reported = false;
    pendingReport.clear();
    processReportClaim()(nullptr, 1);
}

RegistryBatch::RegistryBatch()
{
    if (const QorSettingsStoreCalls* program = programStore())
        program->beginBatch();
    else
        beginBatch();
}

RegistryBatch::~RegistryBatch()
{
    if (const QorSettingsStoreCalls* program = programStore())
        program->endBatch();
    else
        endBatch();
}

unsigned registryCommits()
{
    if (const QorSettingsStoreCalls* program = programStore()) return program->commits();
    return fileCommits.load();
}

std::string registryPath()
{
    if (const QorSettingsStoreCalls* program = programStore()) {
        char* path = program->path();
        return path ? takeOver(path, std::strlen(path)) : std::string();
    }
    std::lock_guard<std::mutex> lock(storeMutex);
    return store ? store->path() : std::string();
}

bool registryOnDefaults()
{
    if (const QorSettingsStoreCalls* program = programStore()) return program->onDefaults() != 0;
    return storeSays(&Backend::onDefaults);
}

bool registryReadOnly()
{
    if (const QorSettingsStoreCalls* program = programStore()) return program->readOnly() != 0;
    return storeSays(&Backend::readOnly);
}

}  // namespace qor::platform

const QorSettingsStoreCalls* qorProcessSettingsStore() { return &qor::platform::registrystore::ownCalls; }

int qorClaimSettingsStoreReport(const char* path, int rearm)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    if (rearm) {
        reported.clear();
        return 0;
    }
    return path && reported.insert(path).second ? 1 : 0;
}
