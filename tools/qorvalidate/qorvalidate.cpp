// qorvalidate: validates HTML files from a shell or a build with the engine library as the
// editor uses it; installed beside the library. bench/compare-validators.sh times it against
// other validators.
//
//   qorvalidate [-q | --dump [--no-outline]] [--outline] [--time] [--lines] [--lib FILE]
//               [--cfg FILE] [--max-errors N] [--max-warnings N] FILE...
//
// Without -q it prints each file's counters, then its errors, warnings and messages as
// FILE:LINE:COLUMN: KIND: TEXT, as compilers do, so that editors and terminals can jump to the
// place; a message without a column is FILE:LINE: KIND: TEXT. A column counts the characters
// of the line (UTF-8; a byte that starts no character counts as one), as the editor's line and
// column panel does: the engine itself counts bytes. --help says the options and exit codes.
//
// The engine is asked for the document's outline (the structure the editor shows beside a
// document, the result's second text, and a part of the report) only when the output shows
// it: with --dump, or with --outline, which prints its lines after the file's counters and
// messages. A plain or -q run asks for it in neither text, as a validator run from a shell
// makes none: the outline costs the engine a record of the document's whole structure until
// its end, where without it the engine keeps only the open elements and what they hold.
//
// The library is opened with dlopen and reached only through its exported functions: a
// configuration with the default options and the tag database, one validation job per file,
// and the result's counters and messages. The job is given the file's name and reads the
// file itself, as a validator run from a shell does; with --lines the file's text is handed
// over instead, as the editor hands over an open document (at once, or line by line). What
// the engine cannot read by name (a pipe, a device, a file of the kernel's that says it is
// empty) is handed over as with --lines. Every file is opened here first either way, so that
// one that cannot be read is reported with the system's reason.
//
// --dump prints everything the result holds (counters, both result texts, every message with
// its numbers, the tag counts) so that two builds of the engine can be compared by their
// output. With --no-outline it does not ask for the outline, so the second text's section is
// empty, the report has none, and every other value shows what the engine gives when nobody
// wants the outline.
//
// --time prints to the standard error how long each file took inside the process, from its
// bytes to the engine's result (reading the file or handing it over, the validation), as
// "qorvalidate: time FILE SECONDS": the engine's own time, without the process's start and
// the tag database's load that a whole run's time includes.
//
// The exit status is 0 when every file is clean (no errors, no warnings), 1 when one is not,
// 2 when a file or the engine could not be used or the command line is wrong.
//
// Unless QOR_REGISTRY names one, the engine gets a registry store of its own in memory, so that
// running this program never reads or changes the user's settings and writes nothing to disk
// (a store file made and removed at every run cost more than a small page's validation: the
// engine writes its options back at start, each write a commit that waits for the disk). As
// the editor's start-up does, it writes the install folder and the editor's program file into
// the store when they are missing, as an installer would have (the engine reports a missing
// install folder). SQLite is the one shared library the engine uses as well, so both sides of
// the process reach the one store in memory by its name.
//
// With --lines the program stands for a caller that already holds the text, so it costs as
// little as it can around the engine: a file is mapped rather than read into fresh memory and
// handed over from the mapping (only a text with a NUL in it is copied, a line at a time).
// Either way it uses the C library, SQLite and a private C++ runtime only, so that starting
// it loads and relocates no shared C++ runtime.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sqlite3.h>

#include "engine_api/qorvalidator.h"
#include "foundation/utf8.h"
#include "platform/installentries.h"
#include "platform/registry.h"

namespace {

struct Engine {
#define QOR_CLI_POINTER(name, arguments) decltype(&::name) name = nullptr;
    QOR_FOR_EACH_EXPORT(QOR_CLI_POINTER)
#undef QOR_CLI_POINTER
};

// Job flag bits: the document structure as the second result text (the editor always asks
// for it, this program only when its output shows it), the progress window shown and hidden
// around the run (not wanted without a desktop).
const int32_t JobFlagStructure = 0x8000;
const int32_t JobFlagProgressShow = 0x20000;
const int32_t JobFlagProgressHide = 0x40000;
// The configuration's output option word and its bit that puts the outline into the report.
const int32_t OptionWordOutput = 1001;
const int32_t OutputShowDocumentStructure = 0x40;
// Job source (value 5000): the run reads the file the job's name (value 8000) names.
const int32_t JobSourceFile = 1;

// A text made with printf's rules in memory of its own (freed by the caller); null when
// memory ran out.
__attribute__((format(printf, 1, 2))) char* format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    char* text = nullptr;
    const int n = vasprintf(&text, pattern, arguments);
    va_end(arguments);
    return n < 0 ? nullptr : text;
}

// The folder part of a path ("." when it has none).
char* folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? strndup(path, static_cast<size_t>(slash - path)) : strdup(".");
}

char* selfFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return strdup(".");
    buffer[n] = '\0';
    return folderOf(buffer);
}

// The library beside this program (both land in the install folder).
char* defaultLibrary()
{
    char* self = selfFolder();
    char* beside = self ? format("%s/%s", self, QOR_ENGINE_LIBRARY_NAME) : nullptr;
    std::free(self);
    return beside;
}

bool bind(void* library, Engine& engine)
{
    bool ok = true;
#define QOR_CLI_BIND(name, arguments)                                                \
    engine.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));        \
    if (!engine.name) {                                                              \
        std::fprintf(stderr, "qorvalidate: the engine does not export %s\n", #name); \
        ok = false;                                                                  \
    }
    QOR_FOR_EACH_EXPORT(QOR_CLI_BIND)
#undef QOR_CLI_BIND
    return ok;
}

// A file's text: mapped where it can be, else read (a pipe, a device). Unmapped or freed by
// closeText.
struct Text {
    const char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    bool terminated = false;  // a NUL follows the last character
};

// Reads the open file into the text and closes it; 0, or the system's reason.
int readText(int fd, const struct stat& info, Text& text)
{
    // A regular file that says it is empty may still have a text (the kernel's files do): it is
    // read to its end as a pipe is.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        // Populated at once: the pages are in the file cache, so this maps them without a
        // fault each.
        void* map =
            mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            close(fd);
            text.data = static_cast<const char*>(map);
            text.size = static_cast<size_t>(info.st_size);
            text.mapped = true;
            // The rest of the last page of a mapping reads as zeros.
            const long page = sysconf(_SC_PAGESIZE);
            text.terminated = page > 0 && text.size % static_cast<size_t>(page) != 0;
            return 0;
        }
    }
    char* buffer = nullptr;
    size_t size = 0;
    size_t room = 0;
    int error = 0;
    for (;;) {
        // Room for one more byte is always left, for the terminator.
        if (size + 1 >= room) {
            const size_t more = room ? room * 2 : 1 << 16;
            char* grown = static_cast<char*>(std::realloc(buffer, more));
            if (!grown) {
                error = ENOMEM;
                break;
            }
            buffer = grown;
            room = more;
        }
        const ssize_t n = read(fd, buffer + size, room - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        size += static_cast<size_t>(n);
    }
    close(fd);
    if (error) {
        std::free(buffer);
        return error;
    }
    if (buffer) {
        buffer[size] = '\0';
        text.terminated = true;
    }
    text.data = buffer;
    text.size = size;
    return 0;
}

// Opens the file for a run. Where the engine can read it by name (a regular file with a size,
// when the text is not to be handed over) only the check is made and engineReads is set;
// otherwise the text is read into text. 0, or the system's reason.
int openInput(const char* path, bool handOver, Text& text, bool& engineReads)
{
    engineReads = false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (S_ISDIR(info.st_mode)) {
        close(fd);
        return EISDIR;
    }
    if (!handOver && S_ISREG(info.st_mode) && info.st_size > 0) {
        close(fd);
        engineReads = true;
        return 0;
    }
    return readText(fd, info, text);
}

void closeText(Text& text)
{
    if (text.mapped)
        munmap(const_cast<char*>(text.data), text.size);
    else
        std::free(const_cast<char*>(text.data));
    text = Text();
}

const char* kindName(int32_t kind)
{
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
// Line indexes of the result texts count from 0, message indexes from 1 and tag-entry indexes
// from 0; 6005 is a value a result takes but does not give (asking for it is an error).
void dumpResult(const Engine& e, int32_t result)
{
    for (int32_t id = 6000; id <= 6009; ++id)
        if (id != 6005) std::printf("%d=%d\n", id, e.QorGetIntegerEZ(result, id));
    const int32_t firstLines = e.QorGetIntegerEZ(result, 6002);
    for (int32_t i = 0; i < firstLines; ++i)
        std::printf("T1|%s\n", orNull(e.QorGetString2(result, 12000, i)));
    const int32_t secondLines = e.QorGetIntegerEZ(result, 6004);
    for (int32_t i = 0; i < secondLines; ++i)
        std::printf("T2|%s\n", orNull(e.QorGetString2(result, 12002, i)));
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

// Whether a line of the text ends in two CRs or more. Handed over alone, such a line loses
// two of them: the one cut off here and the one the job drops at the end of a text.
bool hasDoubleCarriageReturn(const Text& text)
{
    const char* end = text.data + text.size;
    for (const char* p = text.data;
         (p = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)))); ++p)
        if (end - p >= 2 && p[1] == '\r' && (end - p == 2 || p[2] == '\n')) return true;
    return false;
}

// Hands the text to the job. A text that is one C string as it stands (a NUL right after its
// end and none inside) goes over in one call, which the job cuts at its line feeds (dropping
// a CR before one, and at the very end) as the lines below are cut: no copy of it is made
// here. Any other (or one with a line that ends in two CRs) is handed over one line at a
// time, without its line end, as the editor hands over its buffer, each line copied into one
// reused buffer to end it with a NUL (a NUL inside a line then ends that line's text).
bool addLines(const Engine& e, int32_t job, const Text& text)
{
    if (text.size > 0 && text.terminated && !std::memchr(text.data, '\0', text.size) &&
        !hasDoubleCarriageReturn(text)) {
        e.QorSetString(job, 8002, text.data);
        return true;
    }
    char* line = nullptr;
    size_t room = 0;
    size_t start = 0;
    while (start < text.size) {
        const char* from = text.data + start;
        const char* newline = static_cast<const char*>(std::memchr(from, '\n', text.size - start));
        const size_t end = newline ? static_cast<size_t>(newline - text.data) : text.size;
        size_t stop = end;
        if (stop > start && text.data[stop - 1] == '\r') --stop;
        const size_t length = stop - start;
        if (length + 1 > room) {
            size_t more = room ? room : 256;
            while (more < length + 1) more *= 2;
            char* grown = static_cast<char*>(std::realloc(line, more));
            if (!grown) {
                std::free(line);
                return false;
            }
            line = grown;
            room = more;
        }
        std::memcpy(line, from, length);
        line[length] = '\0';
        e.QorSetString(job, 8002, line);
        start = end + 1;
    }
    std::free(line);
    return true;
}

// What a run prints of each file, beyond its counters, and how the file reaches the engine.
struct Output {
    bool quiet = false;    // no messages
    bool dump = false;     // every value of the result
    bool outline = false;  // the outline is asked for (and printed after the messages or dumped)
    bool timed = false;
    bool lines = false;
};

// The column of a message in characters: the engine gives the byte (from 1) in the line it
// read. The text's lines are walked forward as the messages come in order of place.
struct ColumnCounter {
    const Text& text;
    size_t lineStart = 0;
    int32_t line = 1;

    explicit ColumnCounter(const Text& text) : text(text) {}

    int32_t column(int32_t lineNumber, int32_t byte)
    {
        if (lineNumber < line) {
            lineStart = 0;
            line = 1;
        }
        while (line < lineNumber && lineStart < text.size) {
            const void* newline = std::memchr(text.data + lineStart, '\n', text.size - lineStart);
            lineStart =
                newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data) + 1 : text.size;
            ++line;
        }
        const void* newline = std::memchr(text.data + lineStart, '\n', text.size - lineStart);
        const size_t lineEnd =
            newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data) : text.size;
        const size_t before = static_cast<size_t>(byte - 1);
        const size_t counted = before < lineEnd - lineStart ? before : lineEnd - lineStart;
        const std::string_view counting(text.data + lineStart, counted);
        int32_t characters = 0;
        for (size_t i = 0; i < counted; ++characters) utf8::next(counting, i);
        // Bytes past the line's end (its line end) count one character each.
        return characters + static_cast<int32_t>(before - counted) + 1;
    }
};

// Validates one file. 0 clean, 1 with errors or warnings, 2 failure.
int validateFile(const Engine& e, int32_t config, const char* path, const Output& out)
{
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    Text text;
    bool engineReads = false;
    const int unreadable = openInput(path, out.lines, text, engineReads);
    if (unreadable) {
        std::fprintf(stderr, "qorvalidate: cannot read %s: %s\n", path, std::strerror(unreadable));
        return 2;
    }
    // The messages' columns are counted in the text, which a run that prints them keeps.
    const bool listed = !out.quiet && !out.dump;
    const int32_t job = e.QorGetNewHandle(2);
    if (job < 0) {
        closeText(text);
        std::fprintf(stderr, "qorvalidate: no job handle (%d)\n", job);
        return 2;
    }
    e.QorSetInteger(job, 5001, 6);
    e.QorSetFlag(job, 2000, JobFlagStructure, out.outline ? 1 : 0);
    e.QorSetFlag(job, 2000, JobFlagProgressShow | JobFlagProgressHide, 0);
    e.QorSetInteger(job, 5003, 0);
    if (engineReads) {
        e.QorSetInteger(job, 5000, JobSourceFile);
    } else {
        const bool handed = addLines(e, job, text);
        if (!handed || !listed) closeText(text);
        if (!handed) {
            e.QorFreeHandle(job, 0);
            std::fprintf(stderr, "qorvalidate: cannot read %s: %s\n", path, std::strerror(ENOMEM));
            return 2;
        }
    }
    e.QorSetString(job, 8000, path);

    const int32_t result = e.QorRunJob(0, config, job, 0);
    if (out.timed) {
        timespec ended{};
        clock_gettime(CLOCK_MONOTONIC, &ended);
        std::fprintf(stderr, "qorvalidate: time %s %.6f\n", path,
                     static_cast<double>(ended.tv_sec - started.tv_sec) +
                         static_cast<double>(ended.tv_nsec - started.tv_nsec) / 1e9);
    }
    e.QorFreeHandle(job, 0);
    if (result < 0) {
        closeText(text);
        std::fprintf(stderr, "qorvalidate: the validation of %s failed (%d)\n", path, result);
        return 2;
    }
    const int32_t errors = e.QorGetIntegerEZ(result, 6000);
    const int32_t warnings = e.QorGetIntegerEZ(result, 6001);
    const int32_t messages = e.QorGetIntegerEZ(result, 6007);
    const int32_t comments = e.QorGetIntegerEZ(result, 6008);
    std::printf("%s: %d errors, %d warnings, %d messages, %d comments\n", path, errors, warnings, messages,
                comments);
    if (out.dump) {
        dumpResult(e, result);
    } else if (listed) {
        // The file the engine read is mapped now, for the columns (when it still can be: else
        // they stay in bytes).
        bool mapped = false;
        if (engineReads) openInput(path, true, text, mapped);
        ColumnCounter columns(text);
        const int32_t kept = e.QorGetIntegerEZ(result, 6003);
        for (int32_t i = 1; i <= kept; ++i) {
            const int32_t kind = e.QorGetInteger2EZ(result, 15000, i);
            if (kind == 3) continue;  // the comments are hints and the summary
            const char* message = e.QorGetString2(result, 12001, i);
            const int32_t line = e.QorGetInteger2EZ(result, 15001, i);
            const int32_t byte = e.QorGetInteger2EZ(result, 15002, i);
            if (line < 1)
                std::printf("%s: %s: %s\n", path, kindName(kind), message ? message : "");
            else if (byte < 1)
                std::printf("%s:%d: %s: %s\n", path, line, kindName(kind), message ? message : "");
            else
                std::printf("%s:%d:%d: %s: %s\n", path, line, text.data ? columns.column(line, byte) : byte,
                            kindName(kind), message ? message : "");
        }
    }
    closeText(text);
    if (out.outline && !out.dump) {
        const int32_t outlineLines = e.QorGetIntegerEZ(result, 6004);
        for (int32_t i = 0; i < outlineLines; ++i) {
            const char* line = e.QorGetString2(result, 12002, i);
            std::printf("%s\n", line ? line : "");
        }
    }
    e.QorFreeHandle(result, 0);
    return errors == 0 && warnings == 0 ? 0 : 1;
}

// What an installer would have left in the registry: the install folder (the engine's, as an
// absolute path) and the editor's program file, where missing. The store is opened quickly
// (the engine checks the file when it opens the store itself; values lost to a power cut
// are written again at the next start). The connection stays open until the program ends:
// closing it, the last one, would fold the store's log back into the file and drop its
// shared index, which the engine's connection would then have to build again.
void writeInstallEntries()
{
    const char* folder = std::getenv("QOR_INSTALL_DIR");
    char* absolute = folder ? realpath(folder, nullptr) : nullptr;
    qor::platform::registryReopen({}, true);
    qor::platform::writeMissingInstallEntries(absolute ? absolute : folder ? folder : "");
    std::free(absolute);
}

const char* const Usage =
    "usage: qorvalidate [-q | --dump [--no-outline]] [--outline] [--time] [--lines] [--lib FILE] "
    "[--cfg FILE] [--max-errors N] [--max-warnings N] FILE...\n";

// A wrong command line: what is wrong, the usage, status 2.
__attribute__((format(printf, 1, 2))) int refuse(const char* pattern, ...)
{
    std::fprintf(stderr, "qorvalidate: ");
    va_list arguments;
    va_start(arguments, pattern);
    std::vfprintf(stderr, pattern, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n%sTry 'qorvalidate --help' for more.\n", Usage);
    return 2;
}

void help()
{
    std::printf("%s", Usage);
    std::printf(
        "Validates HTML files with the Qor engine and its default options. For each file it prints\n"
        "the counts, then each error, warning and message as FILE:LINE:COLUMN: KIND: TEXT (as\n"
        "FILE:LINE: KIND: TEXT when the message has no column, FILE: KIND: TEXT when it has no\n"
        "line). Lines count from 1; a column counts the characters of the line from 1 (UTF-8, a\n"
        "byte that starts no character counting as one), as the editor does.\n"
        "\n"
        "  -q                 print only each file's counts\n"
        "  --dump             print every value of the result (for comparing engine builds)\n"
        "  --no-outline       with --dump: do not ask the engine for the document outline\n"
        "  --outline          print the document outline after the messages\n"
        "  --time             print each file's time inside the process to standard error\n"
        "  --lines            read each file here and hand its text over, as the editor does\n"
        "  --lib FILE         the engine library (default: the one beside this program)\n"
        "  --cfg FILE         the tag database (default: the one beside the library)\n"
        "  --max-errors N     stop counting errors after N (0: no limit; default 20)\n"
        "  --max-warnings N   stop counting warnings after N (0: no limit; default 20)\n"
        "  --help             show this help\n"
        "\n"
        "Exit status: 0 every file is clean (no errors, no warnings), 1 a file has errors or\n"
        "warnings, 2 a file could not be read, the engine could not be used or the command line\n"
        "is wrong.\n");
}

int outOfMemory()
{
    std::fprintf(stderr, "qorvalidate: out of memory\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Output out;
    bool outline = false;
    bool noOutline = false;
    const char* libraryArgument = nullptr;
    const char* databaseArgument = nullptr;
    // The configuration's own limits unless given; 0 means none.
    long maxErrors = -1;
    long maxWarnings = -1;
    int first = 1;
    for (; first < argc; ++first) {
        const char* argument = argv[first];
        // An option that takes a value: its value, or null (and the option is refused).
        const auto value = [&]() -> const char* { return first + 1 < argc ? argv[++first] : nullptr; };
        const auto limit = [&](long& to) {
            const char* text = value();
            char* end = nullptr;
            errno = 0;
            to = text ? std::strtol(text, &end, 10) : -1;
            return text && *text && !*end && errno == 0 && to >= 0;
        };
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            help();
            return 0;
        } else if (std::strcmp(argument, "-q") == 0) {
            out.quiet = true;
        } else if (std::strcmp(argument, "--dump") == 0) {
            out.dump = true;
        } else if (std::strcmp(argument, "--outline") == 0) {
            outline = true;
        } else if (std::strcmp(argument, "--no-outline") == 0) {
            noOutline = true;
        } else if (std::strcmp(argument, "--time") == 0) {
            out.timed = true;
        } else if (std::strcmp(argument, "--lines") == 0) {
            out.lines = true;
        } else if (std::strcmp(argument, "--lib") == 0 || std::strcmp(argument, "--cfg") == 0) {
            const char* file = value();
            if (!file) return refuse("option %s needs a file", argument);
            (std::strcmp(argument, "--lib") == 0 ? libraryArgument : databaseArgument) = file;
        } else if (std::strcmp(argument, "--max-errors") == 0 ||
                   std::strcmp(argument, "--max-warnings") == 0) {
            if (!limit(std::strcmp(argument, "--max-errors") == 0 ? maxErrors : maxWarnings))
                return refuse("option %s needs a number of 0 or more", argument);
        } else if (std::strcmp(argument, "--") == 0) {
            ++first;
            break;
        } else if (argument[0] == '-') {
            return refuse("unknown option %s", argument);
        } else {
            break;
        }
    }
    if (first >= argc) return refuse("no file to validate");
    // Asking for the outline and not asking for it at once is no request.
    if (outline && noOutline) return refuse("--outline and --no-outline exclude each other");
    out.outline = outline || (out.dump && !noOutline);
    char* libraryPath = libraryArgument && libraryArgument[0] ? strdup(libraryArgument) : defaultLibrary();
    if (!libraryPath) return outOfMemory();
    char* libraryFolder = folderOf(libraryPath);
    if (!libraryFolder) return outOfMemory();
    char* databasePath = databaseArgument && databaseArgument[0]
                             ? strdup(databaseArgument)
                             : format("%s/varuvidiroz35.cfg", libraryFolder);
    if (!databasePath) return outOfMemory();

    if (!std::getenv("QOR_REGISTRY")) {
        // A database in memory that every connection of the process opening the same name
        // shares (SQLite is not started yet, so its names may still be switched to URIs). The
        // connection opened below stays open until the program ends, which keeps it alive.
        if (sqlite3_config(SQLITE_CONFIG_URI, 1) != SQLITE_OK) {
            std::fprintf(stderr, "qorvalidate: SQLite was started before its settings\n");
            return 2;
        }
        char* ownStore = format("file:qorvalidate-%d?mode=memory&cache=shared", static_cast<int>(getpid()));
        if (!ownStore) return outOfMemory();
        setenv("QOR_REGISTRY", ownStore, 1);
        std::free(ownStore);
    }
    if (!std::getenv("QOR_INSTALL_DIR")) setenv("QOR_INSTALL_DIR", libraryFolder, 1);
    writeInstallEntries();

    // Lazy binding: a run calls few of the library's imports, so resolving them all at load
    // is wasted work.
    void* library = dlopen(libraryPath, RTLD_LAZY | RTLD_LOCAL);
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
    engine.QorSetString(config, 7000, databasePath);
    const int32_t loaded = engine.QorHTMLConfiguration(0, config, 1);
    if (loaded < 0) {
        std::fprintf(stderr, "qorvalidate: cannot load the tag database %s (%d)\n", databasePath, loaded);
        return 2;
    }
    // The engine stops counting a kind once its count exceeds the limit: with no limit it
    // reads the whole page and keeps every message.
    const auto limit = [](long n) { return n == 0 || n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); };
    if (maxErrors >= 0) engine.QorSetInteger(config, 4001, limit(maxErrors));
    if (maxWarnings >= 0) engine.QorSetInteger(config, 4002, limit(maxWarnings));
    // Nor is the outline asked for inside the report (the first text), which shows it by
    // default: without an outline anywhere the engine keeps only what its checks read back.
    if (!out.outline) engine.QorSetFlag(config, OptionWordOutput, OutputShowDocumentStructure, 0);

    int status = 0;
    for (int i = first; i < argc; ++i) {
        const int answer = validateFile(engine, config, argv[i], out);
        if (answer > status) status = answer;
    }
    engine.QorFreeHandle(config, 0);
    std::free(databasePath);
    std::free(libraryFolder);
    std::free(libraryPath);
    return status;
}
