// The settings registry's store as the registry API reaches it: which store the process uses
// (the file, or memory when asked for or when the file cannot be used), the fall-back with its
// one-time report and advice, and each operation run under the store's lock.
#include "platform/registry_backend.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cstdlib>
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
    // The library that opens the store after a quick connection reports it itself.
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

}  // namespace

int64_t rootId(HKEY root)
{
    for (const Root& r : kRoots)
        if (r.key == root) return r.id;
    return 0;
}

Rc findKey(HKEY root, const std::vector<std::string>& names, bool create, int64_t& id)
{
    return withStore([&](Backend& s) { return s.findKey(root, names, create, id); });
}

Rc getValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t& type,
            std::string& data)
{
    return withStore([&](Backend& s) { return s.getValue(root, names, name, type, data); });
}

Rc setValue(HKEY root, const std::vector<std::string>& names, const std::string& name, uint32_t type,
            const std::string& data)
{
    return withStore([&](Backend& s) { return s.setValue(root, names, name, type, data); });
}

Rc deleteValue(HKEY root, const std::vector<std::string>& names, const std::string& name)
{
    return withStore([&](Backend& s) { return s.deleteValue(root, names, name); });
}

Rc deleteKey(HKEY root, const std::vector<std::string>& names)
{
    return withStore([&](Backend& s) { return s.deleteKey(root, names); });
}

Rc listNames(HKEY root, const std::vector<std::string>& names, bool keys, std::vector<std::string>& out)
{
    return withStore([&](Backend& s) { return s.listNames(root, names, keys, out); });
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
    std::string report;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        if (batchDepth++ == 0 && store->beginBatch()) batchStore = store.get();
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
}

RegistryBatch::~RegistryBatch()
{
    std::lock_guard<std::mutex> lock(storeMutex);
    if (--batchDepth > 0) return;
    if (batchStore && batchStore == store.get()) store->endBatch();
    batchStore = nullptr;
}

unsigned registryCommits() { return fileCommits.load(); }

std::string registryPath()
{
    std::lock_guard<std::mutex> lock(storeMutex);
    return store ? store->path() : std::string();
}

bool registryOnDefaults()
{
    std::string report;
    bool onDefaults;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        onDefaults = store->onDefaults();
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
    return onDefaults;
}

bool registryReadOnly()
{
    std::string report;
    bool readOnly;
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        ensureOpen();
        readOnly = store->readOnly();
        report.swap(pendingReport);
    }
    showPendingReport(std::move(report));
    return readOnly;
}

}  // namespace qor::platform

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
