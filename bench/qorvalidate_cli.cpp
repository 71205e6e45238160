// qorvalidate: validates HTML files with the engine library as the editor uses it, for
// timing the engine against other validators from a shell (bench/compare-validators.sh).
//
//   qorvalidate [-q | --dump] [--lib FILE] [--cfg FILE] FILE...
//
// The library is opened with dlopen and reached only through its exported functions: a
// configuration with the default options and the tag database, one validation job per file
// whose lines are handed over one by one, and the result's counters and messages. The exit
// --dump prints everything the result holds (counters, both result texts, every message with
// its numbers, the tag counts) so that two builds of the engine can be compared by their
// output. The exit
// status is 0 when every file is clean (no errors, no warnings), 1 when one is not, 2 when a
// file or the engine could not be used.
//
// Unless QOR_REGISTRY names one, the engine gets a registry store of its own in the temporary
// folder, so that running this program never reads or changes the user's settings.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_api/qorvalidator.h"

namespace {

struct Engine {
#define QOR_CLI_POINTER(name, arguments) decltype(&::name) name = nullptr;
    QOR_FOR_EACH_EXPORT(QOR_CLI_POINTER)
#undef QOR_CLI_POINTER
};

// Job flag bits: the document structure as the second result text (the editor asks for it),
// the progress window shown and hidden around the run (not wanted without a desktop).
const int32_t JobFlagStructure = 0x8000;
const int32_t JobFlagProgressShow = 0x20000;
const int32_t JobFlagProgressHide = 0x40000;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string selfFolder() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    return folderOf(std::string(buffer, static_cast<size_t>(n)));
}

bool fileExists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The library beside this program, or in the install folder next to the bench folder.
std::string defaultLibrary() {
    const std::string self = selfFolder();
    for (const std::string& candidate :
         {self + "/" + QOR_ENGINE_LIBRARY_NAME, self + "/../bin/" + QOR_ENGINE_LIBRARY_NAME})
        if (fileExists(candidate)) return candidate;
    return self + "/" + QOR_ENGINE_LIBRARY_NAME;
}

bool bind(void* library, Engine& engine) {
    bool ok = true;
#define QOR_CLI_BIND(name, arguments)                                                  \
    engine.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));          \
    if (!engine.name) {                                                                 \
        std::fprintf(stderr, "qorvalidate: the engine does not export %s\n", #name);   \
        ok = false;                                                                     \
    }
    QOR_FOR_EACH_EXPORT(QOR_CLI_BIND)
#undef QOR_CLI_BIND
    return ok;
}

bool readWholeFile(const char* path, std::string& text) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) text.reserve(static_cast<size_t>(size));
        std::rewind(file);
    }
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

const char* kindName(int32_t kind) {
    switch (kind) {
        case 1: return "error";
        case 2: return "warning";
        case 3: return "comment";
        case 4: return "message";
        default: return "other";
    }
}

const char* orNull(const char* text) { return text ? text : "(null)"; }

// Prints every value of the result, one per line.
void dumpResult(const Engine& e, int32_t result) {
    for (int32_t id = 6000; id <= 6009; ++id) std::printf("%d=%d\n", id, e.QorGetIntegerEZ(result, id));
    const int32_t firstLines = e.QorGetIntegerEZ(result, 6002);
    for (int32_t i = 1; i <= firstLines; ++i) std::printf("T1|%s\n", orNull(e.QorGetString2(result, 12000, i)));
    const int32_t secondLines = e.QorGetIntegerEZ(result, 6004);
    for (int32_t i = 1; i <= secondLines; ++i) std::printf("T2|%s\n", orNull(e.QorGetString2(result, 12002, i)));
    const int32_t kept = e.QorGetIntegerEZ(result, 6003);
    for (int32_t i = 1; i <= kept; ++i) {
        std::printf("M");
        for (int32_t id = 15000; id <= 15005; ++id) std::printf(" %d", e.QorGetInteger2EZ(result, id, i));
        std::printf("|%s|%s\n", orNull(e.QorGetString2(result, 12001, i)),
                    orNull(e.QorGetString2(result, 12004, i)));
    }
    const int32_t tags = e.QorGetIntegerEZ(result, 6006);
    for (int32_t i = 0; i < tags; ++i) {
        std::printf("R %s", orNull(e.QorGetString2(result, 12003, i)));
        for (int32_t id = 15006; id <= 15009; ++id) std::printf(" %d", e.QorGetInteger2EZ(result, id, i));
        std::printf("\n");
    }
}

// Validates one file. 0 clean, 1 with errors or warnings, 2 failure.
int validateFile(const Engine& e, int32_t config, const char* path, bool quiet, bool dump) {
    std::string text;
    if (!readWholeFile(path, text)) {
        std::fprintf(stderr, "qorvalidate: cannot read %s\n", path);
        return 2;
    }
    const int32_t job = e.QorGetNewHandle(2);
    if (job < 0) {
        std::fprintf(stderr, "qorvalidate: no job handle (%d)\n", job);
        return 2;
    }
    e.QorSetInteger(job, 5001, 6);
    e.QorSetFlag(job, 2000, JobFlagStructure, 1);
    e.QorSetFlag(job, 2000, JobFlagProgressShow | JobFlagProgressHide, 0);
    e.QorSetInteger(job, 5003, 0);
    // One line at a time, without its line end, as the editor hands over its buffer.
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        line.assign(text, start, stop - start);
        e.QorSetString(job, 8002, line.c_str());
        start = end + 1;
    }
    e.QorSetString(job, 8000, path);

    const int32_t result = e.QorRunJob(0, config, job, 0);
    e.QorFreeHandle(job, 0);
    if (result < 0) {
        std::fprintf(stderr, "qorvalidate: the validation of %s failed (%d)\n", path, result);
        return 2;
    }
    const int32_t errors = e.QorGetIntegerEZ(result, 6000);
    const int32_t warnings = e.QorGetIntegerEZ(result, 6001);
    const int32_t messages = e.QorGetIntegerEZ(result, 6007);
    const int32_t comments = e.QorGetIntegerEZ(result, 6008);
    std::printf("%s: %d errors, %d warnings, %d messages, %d comments\n", path, errors, warnings,
                messages, comments);
    if (dump) {
        dumpResult(e, result);
    } else if (!quiet) {
        const int32_t kept = e.QorGetIntegerEZ(result, 6003);
        for (int32_t i = 1; i <= kept; ++i) {
            const int32_t kind = e.QorGetInteger2EZ(result, 15000, i);
            if (kind == 3) continue;  // the comments are hints and the summary
            const char* message = e.QorGetString2(result, 12001, i);
            std::printf("  %s:%d:%d: %s: %s\n", path, e.QorGetInteger2EZ(result, 15001, i),
                        e.QorGetInteger2EZ(result, 15002, i), kindName(kind), message ? message : "");
        }
    }
    e.QorFreeHandle(result, 0);
    return errors == 0 && warnings == 0 ? 0 : 1;
}

void usage() {
    std::fprintf(stderr, "usage: qorvalidate [-q | --dump] [--lib FILE] [--cfg FILE] FILE...\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool dump = false;
    std::string libraryPath;
    std::string databasePath;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "-q") {
            quiet = true;
        } else if (argument == "--dump") {
            dump = true;
        } else if ((argument == "--lib" || argument == "--cfg") && first + 1 < argc) {
            (argument == "--lib" ? libraryPath : databasePath) = argv[++first];
        } else if (argument == "--") {
            ++first;
            break;
        } else if (!argument.empty() && argument[0] == '-') {
            usage();
            return 2;
        } else {
            break;
        }
    }
    if (first >= argc) {
        usage();
        return 2;
    }
    if (libraryPath.empty()) libraryPath = defaultLibrary();
    if (databasePath.empty()) databasePath = folderOf(libraryPath) + "/varuvidiroz35.cfg";

    std::string ownStore;
    if (!std::getenv("QOR_REGISTRY")) {
        const char* tmp = std::getenv("TMPDIR");
        ownStore = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/qorvalidate-" +
                   std::to_string(getpid()) + ".db";
        setenv("QOR_REGISTRY", ownStore.c_str(), 1);
    }
    if (!std::getenv("QOR_INSTALL_DIR")) setenv("QOR_INSTALL_DIR", folderOf(libraryPath).c_str(), 1);

    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "qorvalidate: %s\n", dlerror());
        return 2;
    }
    Engine engine;
    if (!bind(library, engine)) return 2;

    const int32_t config = engine.QorGetNewHandle(1);
    if (config < 0) {
        std::fprintf(stderr, "qorvalidate: no configuration handle (%d)\n", config);
        return 2;
    }
    engine.QorSetString(config, 7000, databasePath.c_str());
    const int32_t loaded = engine.QorHTMLConfiguration(0, config, 1);
    if (loaded < 0) {
        std::fprintf(stderr, "qorvalidate: cannot load the tag database %s (%d)\n",
                     databasePath.c_str(), loaded);
        return 2;
    }

    int status = 0;
    for (int i = first; i < argc; ++i) {
        const int answer = validateFile(engine, config, argv[i], quiet, dump);
        if (answer > status) status = answer;
    }
    engine.QorFreeHandle(config, 0);
    // The registry store made above is the program's own; it goes with it.
    if (!ownStore.empty())
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((ownStore + suffix).c_str());
    return status;
}
