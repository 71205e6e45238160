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
// of the line as the editor reads the page (UTF-8 when all of it is, a byte-order mark being no
// character, else Windows-1252, one character a byte), as the editor's line and column panel
// does: the engine itself counts bytes. The page's bytes in a message's text are read the same
// way and written in the terminal's character set; --dump keeps the engine's bytes. --help
// says the options and exit codes.
//
// A hostile page or file name must not drive the terminal (an escape sequence clears the
// screen, sets its title or writes over the counts line) or forge a line of output (a name
// with a line feed can print a FILE:LINE:COLUMN: error: line of its own). So the control
// characters of message texts, the outline and file names are written escaped ("\x1b",
// "\u202e"), and a name that holds one is quoted. This holds when the output is not a
// terminal too: a log or a pipe is read on a terminal later, and an editor that jumps to
// FILE:LINE:COLUMN reads a pipe; one form of output also keeps scripts and people seeing the
// same lines. --dump is the byte-exact form for comparing engine builds.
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
// one that cannot be read is reported with the system's reason. A text handed over is the
// same text the engine reads by name: a page in UTF-16 or UTF-32 with its byte-order mark is
// decoded here as the engine decodes it (a cut last unit reported as the engine reports it),
// and a NUL byte goes over as the bytes C0 80, which the engine reads as the NUL byte of a
// file, so that the verdict never depends on the way the page came in. Such a wide page is
// decoded here even when named, so that its columns count its characters.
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
// 2 when a file or the engine could not be used, the command line is wrong or the report could
// not be written. Each of those is said in one plain line on the standard error, "qorvalidate: "
// and a sentence, the engine's boxes too (this program's UI service takes them): a run that
// fails is said once, in the same words whether the page was read by name, dumped or handed
// over.
//
// Unless QOR_REGISTRY names one, the engine gets a registry store of its own in memory
// (RegistryInMemory), so that running this program never reads or changes the user's settings
// and writes nothing to disk; that store starts with the install folder (the library's) and
// the editor's program file, as an installer leaves them (the engine reports a missing install
// folder). With QOR_REGISTRY naming a store file, the program writes those two entries into
// it when they are missing, as the editor's start-up does.
//
// With --lines the program stands for a caller that already holds the text: the file is read
// into memory and handed over from there (only a text with a NUL in it is copied again, a line
// at a time). A plain run counts its columns in the file mapped after the run (the pages the
// engine's one reading brought in, not read again), a window at a time, giving up what lies
// behind the window, so that the page is never held twice; a page from a pipe or standard
// input is kept for it. Input is a regular file, a pipe or standard input (a device, a folder
// or another user's named pipe, which may never end, is refused)
// of at most 512 MB; a file that changes while the engine reads it gives no result (status 2).
// Either way it uses the C library and a private C++ runtime only, so that starting it loads
// and relocates no shared C++ runtime; SQLite is loaded only for a store file.

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/msgstore.h"
#include "engine/widedocument.h"
#include "engine_api/qorvalidator.h"
#include "engine_api/valueids.h"
#include "foundation/bytescan.h"
#include "foundation/utf8.h"
#include "platform/controltext.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/installentries.h"
#include "platform/registry.h"
#include "platform/uiservice.h"
#include "platform/writetarget.h"

namespace {

struct Engine {
#define QOR_CLI_POINTER(name, arguments) decltype(&::name) name = nullptr;
    QOR_FOR_EACH_EXPORT(QOR_CLI_POINTER)
#undef QOR_CLI_POINTER
};

using namespace qorapi;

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

// A text of the C library's allocation, freed with it.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using OwnedText = std::unique_ptr<char, FreeText>;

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

// The most a page may hold: far above any page a person writes or a tool makes (the
// benchmarks' largest is 50 MB), and low enough that a device or a runaway pipe given by
// mistake stops with a message instead of filling the memory. QORVALIDATE_MAX_BYTES lowers it
// for the tests.
const size_t MaxPageMegabytes = 512;
const size_t MaxPageBytes = MaxPageMegabytes << 20;
// The size of the reads from a pipe, and of the window the columns are counted in.
const size_t ReadChunkBytes = 1 << 16;
// The standard output's buffer where it is not a terminal.
const size_t OutputBufferBytes = 1 << 16;

size_t maxPageBytes()
{
    const char* over = std::getenv("QORVALIDATE_MAX_BYTES");
    char* end = nullptr;
    const unsigned long long n = over && *over ? std::strtoull(over, &end, 10) : 0;
    return n > 0 && end && !*end && n < MaxPageBytes ? static_cast<size_t>(n) : MaxPageBytes;
}

// A text from outside (a name, an engine's box) as one plain line of the standard error: its
// line breaks a blank, its control characters escaped, so that it can neither drive the
// terminal nor begin a line of its own.
std::string oneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return qor::platform::escapeControls(text);
}

// The engine's boxes as this program says everything: one plain line on the standard error,
// "qorvalidate: " and the box's sentence (its caption is a window's). While a run is on, its
// boxes are held: a run that fails is said once, in the same words whichever road the page
// came by, and one that gives its result says what it was told after it.
class ToolUiService : public qor::platform::NonInteractiveUiService {
public:
    int messageBox(uint32_t, const std::string&, const std::string& text, unsigned flags) override
    {
        if (!holding)
            say(text);
        else if (held.empty())
            held = text;
        return qor::platform::unattendedAnswer(flags);
    }

    // Holds the boxes from now on (and forgets those held), or stops holding them.
    void hold(bool on)
    {
        holding = on;
        if (on) held.clear();
    }
    // The first box held, or empty.
    const std::string& firstHeld() const { return held; }

    static void say(const std::string& sentence)
    {
        std::string text = oneLine(sentence);
        // A box's sentence begins with a capital; this program's lines with the word.
        if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
            text[0] = static_cast<char>(text[0] - 'A' + 'a');
        std::fprintf(stderr, "qorvalidate: %s\n", text.c_str());
    }

private:
    bool holding = false;
    std::string held;
};

// Never destroyed: the library's copy of the platform layer may still ask for it while the
// process ends.
ToolUiService& toolUiService()
{
    static ToolUiService* const service = new ToolUiService;
    return *service;
}

// Why a file is not validated, besides the system's reasons (errno values are positive).
const int NotFileOrPipe = -1;
const int TooLarge = -2;
// A named pipe another user owns: its writer is whoever that user lets write, or nobody, and a
// run that waits for it waits forever. The person's own pipe (a shell's `<(...)`, a FIFO made
// for the run) is read.
const int ForeignPipe = -3;
// Another user's link at the name or on the way: the person's own links are followed, as the
// editor follows them, but no page is read through a link another user may point anywhere.
const int ThroughForeignLink = -4;

// A text read into memory (a pipe's, standard input's, or any file's with --lines); freed by
// closeText.
struct Text {
    char* data = nullptr;
    size_t size = 0;
    bool terminated = false;  // a NUL follows the last character
};

// What a run reads: the open file and, where the text is handed over, the text.
struct Input {
    int fd = -1;
    bool ownFd = false;        // opened here (not standard input)
    bool regular = false;      // a regular file by name, which can be read again and may change
    bool engineReads = false;  // the engine reads it by name
    bool decoded = false;      // the text is a wide page's, decoded: columns are counted in it
    struct stat info {};
    std::string refusal;  // why it is not read, when ThroughForeignLink: a clause after the name
    Text text;
};

void closeText(Text& text)
{
    std::free(text.data);
    text = Text();
}

void closeInput(Input& input)
{
    closeText(input.text);
    if (input.ownFd && input.fd >= 0) close(input.fd);
    input.fd = -1;
}

// Reads the open file from its start to its end into the text; 0, TooLarge, or the system's
// reason. A regular file is read at offsets (it is read again for the columns); a pipe as it
// comes.
int readText(const Input& input, size_t limit, Text& text)
{
    char* buffer = nullptr;
    size_t size = 0;
    // A regular file's size is known (though one that says it is empty, as the kernel's
    // files do, may hold a text): read in one piece when it does not change meanwhile.
    size_t room = input.regular && input.info.st_size > 0 ? static_cast<size_t>(input.info.st_size) + 1 : 0;
    if (room) {
        buffer = static_cast<char*>(std::malloc(room));
        if (!buffer) return ENOMEM;
    }
    int error = 0;
    for (;;) {
        // Room for one more byte is always left, for the terminator.
        if (size + 1 >= room) {
            const size_t more = room ? room * 2 : ReadChunkBytes;
            char* grown = static_cast<char*>(std::realloc(buffer, more));
            if (!grown) {
                error = ENOMEM;
                break;
            }
            buffer = grown;
            room = more;
        }
        // Never more than one byte past the limit: enough to know that it was passed.
        const size_t want = std::min(room - size - 1, limit + 1 - size);
        const ssize_t n = input.regular ? pread(input.fd, buffer + size, want, static_cast<off_t>(size))
                                        : read(input.fd, buffer + size, want);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        size += static_cast<size_t>(n);
        if (size > limit) {
            error = TooLarge;
            break;
        }
    }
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

// Whether the regular file begins with the byte-order mark of a UTF-16 or UTF-32 page.
bool startsWide(int fd)
{
    char mark[4];
    ssize_t n;
    do n = pread(fd, mark, sizeof mark, 0);
    while (n < 0 && errno == EINTR);
    return n > 0 && wideEncodingOf(mark, static_cast<size_t>(n)) != WideEncoding::None;
}

// A text of its own holding the bytes; false when memory ran out.
bool textOf(const std::string& bytes, Text& text)
{
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = '\0';
    text.data = copy;
    text.size = bytes.size();
    text.terminated = true;
    return true;
}

// A wide page read into the text becomes the UTF-8 of the same characters, as the engine
// reads it by name (the text the columns are counted in), and handOver the same page in the
// form a job takes it as C strings. 0, or ENOMEM; *wide tells whether it was a wide page,
// *cut whether it ended in a cut unit.
int decodeWide(Text& text, Text& handOver, bool* wide, bool* cut)
{
    *wide = *cut = false;
    if (wideEncodingOf(text.data, text.size) == WideEncoding::None) return 0;
    try {
        std::string utf8, marked;
        decodeWideDocument(text.data, text.size, utf8);
        decodeWideDocument(text.data, text.size, marked, nullptr, WideForm::HandOver);
        *cut = wideDocumentIsCut(text.data, text.size);
        Text decoded;
        if (!textOf(utf8, decoded) || !textOf(marked, handOver)) {
            closeText(decoded);
            return ENOMEM;
        }
        closeText(text);
        text = decoded;
        *wide = true;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

// The descriptor a name of the kernel's gives this process (/dev/fd/N, /proc/self/fd/N: a
// shell's `<(...)`; /dev/stdin), or -1 for any other name. It is taken as it is, never walked
// as a name: the kernel's link there names a pipe or a socket, not a path.
int ownDescriptorOf(const char* path)
{
    if (std::strcmp(path, "/dev/stdin") == 0) return 0;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (std::strncmp(path, prefix.data(), prefix.size()) != 0) continue;
        const std::string_view digits(path + prefix.size());
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return -1;
        return std::atoi(digits.data());
    }
    return -1;
}

// Opens the file for a run ("-" is standard input). Only a regular file or a pipe is read (a
// device such as /dev/zero never ends, a folder is no page); standard input is read whatever
// it is. A name is taken through the door: the person's own links are followed, another
// user's link on the way or at the name refuses it (ThroughForeignLink, with the words in
// input.refusal). Where the engine can read the file by name (a regular file with a size, when
// the text is not to be handed over) only the checks are made and engineReads is set;
// otherwise the text is read into input.text. 0, NotFileOrPipe, TooLarge, ForeignPipe,
// ThroughForeignLink, or the system's reason.
int openInput(const char* path, bool handOver, Input& input)
{
    const size_t limit = maxPageBytes();
    const bool standardInput = std::strcmp(path, "-") == 0;
    const int descriptor = standardInput ? -1 : ownDescriptorOf(path);
    if (standardInput) {
        input.fd = STDIN_FILENO;
    } else if (descriptor >= 0) {
        input.fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (input.fd < 0) return errno;
        input.ownFd = true;
    } else {
        const qor::platform::HeldName at = qor::platform::holdName(path);
        if (at.link.foreign || !at.blockedAt.empty()) {
            input.refusal = at.link.foreign ? qor::platform::notReadThroughLink(at.link) : at.refusal;
            return ThroughForeignLink;
        }
        if (!at.ok()) return at.error ? at.error : EPERM;
        // Looked at before it is opened: opening some devices waits, or does something.
        struct stat before;
        if (!qor::platform::statLeaf(at, &before)) return errno;
        if (S_ISDIR(before.st_mode)) return EISDIR;
        if (!S_ISREG(before.st_mode) && !S_ISFIFO(before.st_mode)) return NotFileOrPipe;
        if (S_ISFIFO(before.st_mode) && before.st_uid != geteuid()) {
            input.info = before;
            return ForeignPipe;
        }
        // Only the person's own pipe is opened so that opening waits for its writer: anything
        // put at the name since (another user's pipe) opens at once, and is looked at below.
        const int waitForWriter = S_ISFIFO(before.st_mode) ? 0 : O_NONBLOCK;
        input.fd = openat(at.folder.fd(), at.leaf.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | waitForWriter);
        if (input.fd < 0) return errno;
        input.ownFd = true;
        if (waitForWriter && fcntl(input.fd, F_SETFL, fcntl(input.fd, F_GETFL) & ~O_NONBLOCK) != 0)
            return errno;
    }
    if (fstat(input.fd, &input.info) != 0) return errno;
    if (S_ISDIR(input.info.st_mode)) return EISDIR;
    if (!standardInput && S_ISFIFO(input.info.st_mode) && input.info.st_uid != geteuid()) return ForeignPipe;
    // Standard input is read as it comes, from where it stands, even from a file; so is a
    // descriptor of the process's own, which has no name to read again.
    input.regular = !standardInput && descriptor < 0 && S_ISREG(input.info.st_mode);
    if (!standardInput && !S_ISREG(input.info.st_mode) && !S_ISFIFO(input.info.st_mode)) return NotFileOrPipe;
    if (S_ISREG(input.info.st_mode) && !standardInput &&
        static_cast<unsigned long long>(input.info.st_size) > limit)
        return TooLarge;
    if (!handOver && input.regular && input.info.st_size > 0 && !startsWide(input.fd)) {
        input.engineReads = true;
        return 0;
    }
    return readText(input, limit, input.text);
}

// Says why a file is not validated, on the standard error (info: what the name was).
void reportUnread(const char* path, int why, const struct stat& info = {}, const std::string& refusal = {})
{
    const char* name = std::strcmp(path, "-") == 0 ? "standard input" : path;
    if (why == ThroughForeignLink)
        std::fprintf(stderr, "qorvalidate: cannot read %s: it %s\n", name, oneLine(refusal).c_str());
    else if (why == ForeignPipe)
        std::fprintf(
            stderr,
            "qorvalidate: cannot read %s: a named pipe of user %s, and another user's pipe is not read\n",
            name, oneLine(qor::platform::userName(info.st_uid)).c_str());
    else if (why == NotFileOrPipe)
        std::fprintf(stderr, "qorvalidate: cannot read %s: not a regular file or a pipe\n", name);
    else if (why == TooLarge)
        std::fprintf(stderr, "qorvalidate: cannot read %s: larger than %zu bytes, the most a page may hold\n",
                     name, maxPageBytes());
    else
        std::fprintf(stderr, "qorvalidate: cannot read %s: %s\n", name, std::strerror(why));
}

// Whether a regular file is still the one that was opened, as it was: the same file under
// the name (taken through the door again), of the same size, not written since.
bool unchanged(const char* path, const struct stat& was)
{
    const qor::platform::HeldName at = qor::platform::holdName(path);
    struct stat now;
    return at.ok() && !at.link.foreign && qor::platform::statLeaf(at, &now) && now.st_dev == was.st_dev &&
           now.st_ino == was.st_ino && now.st_size == was.st_size &&
           now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == was.st_ctim.tv_sec && now.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

const char* kindName(int32_t kind)
{
    switch (kind) {
        case MessageKindError: return "error";
        case MessageKindWarning: return "warning";
        case MessageKindComment: return "comment";
        case MessageKindMessage: return "message";
        default: return "other";
    }
}

const char* orNull(const char* text) { return text ? text : "(null)"; }

// Prints every value of the result, one per line.
// Line indexes of the result texts count from 0, message indexes from 1 and tag-entry indexes
// from 0; ValueResultIgnored is a value a result takes but does not give (asking for it is an
// error).
void dumpResult(const Engine& e, int32_t result)
{
    for (int32_t id = ValueErrorCount; id <= ValueResultUnset; ++id)
        if (id != ValueResultIgnored) std::printf("%d=%d\n", id, e.QorGetIntegerEZ(result, id));
    const int32_t firstLines = e.QorGetIntegerEZ(result, ValueFirstTextLineCount);
    for (int32_t i = 0; i < firstLines; ++i)
        std::printf("T1|%s\n", orNull(e.QorGetString2(result, ValueFirstTextLine, i)));
    const int32_t secondLines = e.QorGetIntegerEZ(result, ValueSecondTextLineCount);
    for (int32_t i = 0; i < secondLines; ++i)
        std::printf("T2|%s\n", orNull(e.QorGetString2(result, ValueSecondTextLine, i)));
    const int32_t kept = e.QorGetIntegerEZ(result, ValueKeptMessageCount);
    for (int32_t i = 1; i <= kept; ++i) {
        std::printf("M");
        for (int32_t id = ValueMessageKind; id <= ValueMessageId; ++id)
            std::printf(" %d", e.QorGetInteger2EZ(result, id, i));
        std::printf("|%s|%s\n", orNull(e.QorGetString2(result, ValueMessageText, i)),
                    orNull(e.QorGetString2(result, ValueMessageSecondText, i)));
    }
    const int32_t tags = e.QorGetIntegerEZ(result, ValueTagRangeCount);
    for (int32_t i = 0; i < tags; ++i) {
        std::printf("R %s", orNull(e.QorGetString2(result, ValueTagRangeName, i)));
        for (int32_t id = ValueTagRangeOpened; id <= ValueTagRangeOccurrences; ++id)
            std::printf(" %d", e.QorGetInteger2EZ(result, id, i));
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
// here. Any other (or one with a line that ends in two CRs, or a decoded wide page with the
// marks of its NUL characters and faulty units) is handed over one line at a time, without
// its line end (LF, CR LF or a CR on its own, as the file reader ends lines), as the editor
// hands over its buffer, each line copied into one reused buffer to end it with a NUL; a NUL
// byte inside a line goes as the bytes C0 80, which the engine reads as the NUL byte of a
// file (reported, and read as a space).
bool addLines(const Engine& e, int32_t job, const Text& text, bool marked)
{
    if (text.size > 0 && text.terminated && !std::memchr(text.data, '\0', text.size) &&
        !(marked && std::memchr(text.data, HandOverMarkLead, text.size)) && !hasDoubleCarriageReturn(text)) {
        e.QorSetString(job, ValueAddDocumentLine, text.data);
        return true;
    }
    char* line = nullptr;
    size_t room = 0;
    size_t start = 0;
    while (start < text.size) {
        const char* from = text.data + start;
        size_t end = start;
        while (end < text.size && text.data[end] != '\n' && text.data[end] != '\r') ++end;
        size_t length = end - start;
        const size_t nuls = static_cast<size_t>(std::count(from, from + length, '\0'));
        if (length + nuls + 1 > room) {
            size_t more = room ? room : 256;
            while (more < length + nuls + 1) more *= 2;
            char* grown = static_cast<char*>(std::realloc(line, more));
            if (!grown) {
                std::free(line);
                return false;
            }
            line = grown;
            room = more;
        }
        if (nuls == 0) {
            std::memcpy(line, from, length);
        } else {
            size_t to = 0;
            for (size_t i = 0; i < length; ++i) {
                if (from[i] != '\0') {
                    line[to++] = from[i];
                } else {
                    line[to++] = static_cast<char>(HandOverMarkLead);
                    line[to++] = static_cast<char>(HandOverNul);
                }
            }
            length = to;
        }
        line[length] = '\0';
        e.QorSetString(job, ValueAddDocumentLine, line);
        start = end + (end + 1 < text.size && text.data[end] == '\r' && text.data[end + 1] == '\n' ? 2 : 1);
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
    // The process ends right after this file: its result is left to the exit, as the tag
    // database is (freeing a large one costs a run on a small page a part of its time).
    bool keepResult = false;
};

// Where the column count goes when the mapped page lost pages under it (the file was cut
// short meanwhile): the system signals a fault on them.
sigjmp_buf pageGone;

void onPageGone(int) { siglongjmp(pageGone, 1); }

void watchPageFaults(bool on)
{
    struct sigaction action {};
    action.sa_handler = on ? onPageGone : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

// The page's bytes from a given offset, for counting columns: the text in memory, or a window
// over a regular file the engine read by name, mapped (the pages the engine's reading brought
// in, not read a second time) and given up behind the window as it moves on, so that the page
// is never held whole a second time.
class PageBytes {
public:
    // The file when fd is one (of that size), else the text.
    PageBytes(int fd, size_t fileSize, const Text& text)
        : data_(fd < 0 ? text.data : nullptr), size_(fd < 0 ? text.size : 0), atEnd_(fd < 0)
    {
        if (fd < 0 || fileSize == 0) return;
        void* mapped = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            atEnd_ = true;
            return;
        }
        // In small pages: a large page would bring 2 MB in at a time.
        madvise(mapped, fileSize, MADV_NOHUGEPAGE);
        madvise(mapped, fileSize, MADV_RANDOM);
        mapping_ = static_cast<const char*>(mapped);
        mappingSize_ = fileSize;
    }
    ~PageBytes()
    {
        if (mapping_) munmap(const_cast<char*>(mapping_), mappingSize_);
    }
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;

    // The bytes from offset on that the window holds (none at the page's end, or when the
    // file cannot be mapped). lastWindow tells whether the page ends with them.
    std::string_view from(size_t offset, bool& lastWindow)
    {
        if (mapping_ && (offset < start_ || offset - start_ + MaxCharacterBytes > size_) &&
            !(atEnd_ && offset >= start_))
            move(offset);
        lastWindow = atEnd_;
        if (offset < start_ || offset - start_ >= size_) return {};
        return {data_ + (offset - start_), size_ - (offset - start_)};
    }

private:
    // The longest UTF-8 character: a window ends no closer than this to a character it can
    // still hold whole, unless the page ends there.
    static constexpr size_t MaxCharacterBytes = 4;
    // The window's size; the pages before it are given up each time it moves.
    static constexpr size_t WindowBytes = 256 << 10;

    void move(size_t offset)
    {
        const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // What lies before the new window is not looked at again (unless a message comes out
        // of order, when it is brought in again): it leaves the process's memory.
        const size_t behind = std::min(offset, mappingSize_) & ~(pageSize - 1);
        if (behind > dropped_) {
            madvise(const_cast<char*>(mapping_) + dropped_, behind - dropped_, MADV_DONTNEED);
            dropped_ = behind;
        } else if (behind < dropped_) {
            dropped_ = behind;
        }
        start_ = std::min(offset, mappingSize_);
        size_ = std::min(WindowBytes, mappingSize_ - start_);
        data_ = mapping_ + start_;
        atEnd_ = start_ + size_ >= mappingSize_;
    }

    const char* data_ = nullptr;
    size_t start_ = 0;  // the page offset of data_[0]
    size_t size_ = 0;
    bool atEnd_ = false;
    const char* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    size_t dropped_ = 0;  // the mapping's bytes before this were given up
};

// The column of a message in characters, counted as the editor reads the page: the engine
// gives the byte (from 1) in the line it read. A page without a wide mark is UTF-8 when all
// its bytes are (the mark EF BB BF at its start is then no character), else Windows-1252, one
// character a byte; a wide page is counted in its decoded text. Which one is decided only
// when it matters (a byte above 0x7F before a message's place, or a mark before a message of
// the first line), so that a page of ASCII is never read whole for it. The page is walked
// forward as the messages come in order of place, counting the characters of the current
// line as far as a message needs; a message before the place reached starts the walk again
// from the page's start.
class ColumnCounter {
public:
    // decodedUtf8: the page is a wide page's decoded text.
    ColumnCounter(PageBytes& page, bool decodedUtf8) : page_(page)
    {
        if (decodedUtf8) reading_ = Reading::Utf8;
    }

    int32_t column(int32_t lineNumber, int32_t byte)
    {
        const size_t before = static_cast<size_t>(byte - 1);
        if (lineNumber < line_ || (lineNumber == line_ && lineStart_ + before < position_)) restart();
        if (line_ < lineNumber) skipTo(lineNumber);
        if (lineNumber == 1 && reading_ == Reading::Unknown && !markLooked_) {
            markLooked_ = true;
            if (startsWithMark()) decide();
        }
        if (lineNumber == 1 && reading_ == Reading::MarkedUtf8 && position_ < MarkBytes) position_ = MarkBytes;
        // The characters up to the message's byte, or up to the line's end if that comes first.
        const size_t target = lineStart_ + before;
        while (position_ < target) {
            bool last = false;
            const std::string_view window = page_.from(position_, last);
            if (window.empty()) break;
            size_t length = std::min(window.size(), target - position_);
            const char* const lineEnd = lineEndIn(window.data(), window.data() + length);
            const bool newline = lineEnd != window.data() + length;
            if (newline) length = static_cast<size_t>(lineEnd - window.data());
            const std::string_view counting = window.substr(0, length);
            if (reading_ == Reading::Unknown && !isAscii(counting)) {
                // The line is counted again from its start once the page's reading is known.
                decide();
                position_ = lineStart_ + (line_ == 1 && reading_ == Reading::MarkedUtf8 ? MarkBytes : 0);
                characters_ = 0;
                continue;
            }
            // Where the bytes counted end before the line's end, the message's byte or the
            // page's end, a character cut by the window's end is left for the next window.
            const bool whole = newline || length < window.size() || last;
            size_t i = 0;
            if (reading_ == Reading::Windows1252 || reading_ == Reading::Unknown) {
                i = length;
                characters_ += static_cast<int32_t>(length);
            } else {
                while (i < length && (whole || i + MaxCutBytes < length)) {
                    utf8::next(counting, i);
                    ++characters_;
                }
            }
            position_ += i;
            if (newline || (whole && position_ < target && length == window.size())) break;
        }
        // Bytes past the line's end (its line end) count one character each.
        return characters_ + static_cast<int32_t>(target - std::min(position_, target)) + 1;
    }

    // Whether the page's bytes are Windows-1252 characters (else UTF-8): decided here if it
    // was not yet.
    bool windows1252()
    {
        if (reading_ == Reading::Unknown) decide();
        return reading_ == Reading::Windows1252;
    }

private:
    // The bytes of a character that may be cut by a window's end.
    static constexpr size_t MaxCutBytes = 3;

    enum class Reading { Unknown, Utf8, MarkedUtf8, Windows1252 };
    // The bytes of the UTF-8 byte-order mark.
    static constexpr size_t MarkBytes = 3;

    static bool isAscii(std::string_view bytes)
    {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }

    // The first line end (CR or LF) from p on, or end: eight bytes at a time.
    static const char* lineEndIn(const char* p, const char* end)
    {
        constexpr uint64_t Feeds = 0x0a0a0a0a0a0a0a0aULL;
        constexpr uint64_t Returns = 0x0d0d0d0d0d0d0d0dULL;
        // The lowest mark is exact (a false one only ever stands above a true one), which
        // is the first byte where the words are little-endian.
        for (; std::endian::native == std::endian::little && end - p >= 8; p += 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            const uint64_t marks = bytescan::zeroBytesOf(v ^ Feeds) | bytescan::zeroBytesOf(v ^ Returns);
            if (marks) return p + __builtin_ctzll(marks) / 8;
        }
        while (p < end && *p != '\n' && *p != '\r') ++p;
        return p;
    }

    // The first line end (CR or LF) from p on in the window that ends at end, or end. Most
    // pages have no CR at all, so the LF is found by memchr, and the next CR of the page is
    // found once and remembered (its offset, or that there is none up to a place), rather than
    // both being looked for in every byte: between two messages this walk passes over most
    // of the page.
    const char* nextLineEnd(const char* p, const char* end)
    {
        const size_t at = position_ + static_cast<size_t>(p - windowBegin_);
        const size_t windowEnd = position_ + static_cast<size_t>(end - windowBegin_);
        const bool known = at >= returnsFrom_ && (returnAt_ != NoReturn ? returnAt_ >= at : returnsTo_ >= windowEnd);
        if (!known) {
            const void* r = std::memchr(p, '\r', static_cast<size_t>(end - p));
            returnsFrom_ = at;
            returnsTo_ = windowEnd;
            returnAt_ = r ? position_ + static_cast<size_t>(static_cast<const char*>(r) - windowBegin_) : NoReturn;
        }
        // No CR before limit (the next CR, or the window's end).
        const char* const limit =
            returnAt_ != NoReturn && returnAt_ < windowEnd ? windowBegin_ + (returnAt_ - position_) : end;
        const void* n = std::memchr(p, '\n', static_cast<size_t>(limit - p));
        return n ? static_cast<const char*>(n) : limit;
    }

    void restart()
    {
        line_ = 1;
        lineStart_ = position_ = 0;
        afterReturn_ = false;
        characters_ = 0;
    }

    bool startsWithMark()
    {
        bool last = false;
        const std::string_view start = page_.from(0, last);
        return start.size() >= MarkBytes && start.substr(0, MarkBytes) == "\xEF\xBB\xBF";
    }

    // Reads the page through for its reading, as far as a byte that is no part of a UTF-8
    // character; the walk then goes on where it was (its window brought back).
    void decide()
    {
        utf8::NarrowPage page;
        size_t offset = 0;
        for (;;) {
            bool last = false;
            const std::string_view window = page_.from(offset, last);
            last = last || window.empty();
            offset += page.take(window.data(), window.size(), last);
            if (!page.utf8() || last) break;
        }
        reading_ = !page.utf8() ? Reading::Windows1252 : page.marked() ? Reading::MarkedUtf8 : Reading::Utf8;
    }

    // Moves to the start of the line (a line past the page's end starts at its end). The lines
    // a window holds whole are passed over in it, without asking for the window again per line.
    void skipTo(int32_t lineNumber)
    {
        while (line_ < lineNumber) {
            bool last = false;
            const std::string_view window = page_.from(position_, last);
            const char* const begin = window.data();
            const char* const end = begin + window.size();
            const char* p = begin;
            windowBegin_ = begin;
            // The LF of a CR LF whose CR ended the last window.
            if (afterReturn_ && p < end) {
                if (*p == '\n') ++p;
                afterReturn_ = false;
            }
            // A line ends at an LF, a CR, or a CR LF (as the engine cuts the page).
            while (line_ < lineNumber && p < end) {
                const char* const lineEnd = nextLineEnd(p, end);
                if (lineEnd == end) break;
                p = lineEnd + 1;
                if (*lineEnd == '\r') {
                    if (p < end && *p == '\n')
                        ++p;
                    else if (p == end)
                        afterReturn_ = true;
                }
                ++line_;
            }
            if (line_ < lineNumber) {
                // The window ends inside the line: on with the next one, or at the page's end
                // every line left starts there.
                p = end;
                if (window.empty() || last) line_ = lineNumber;
            }
            position_ += static_cast<size_t>(p - begin);
        }
        if (afterReturn_) {
            // The line may begin with the LF of the CR that ended the one before.
            bool last = false;
            const std::string_view window = page_.from(position_, last);
            if (!window.empty() && window[0] == '\n') ++position_;
            afterReturn_ = false;
        }
        lineStart_ = position_;
        characters_ = 0;
    }

    PageBytes& page_;
    int32_t line_ = 1;
    size_t lineStart_ = 0;  // the page offset of the current line's first byte
    size_t position_ = 0;   // how far the current line is counted
    int32_t characters_ = 0;
    bool afterReturn_ = false;  // the walk stands just after a CR, at the window's end
    // Where the line walk looks for a CR: the page offset of the next one at or after
    // returnsFrom_ (NoReturn: none before returnsTo_). windowBegin_ is the byte of the window
    // at position_.
    static constexpr size_t NoReturn = SIZE_MAX;
    size_t returnAt_ = NoReturn;
    size_t returnsFrom_ = 0;
    size_t returnsTo_ = 0;
    const char* windowBegin_ = nullptr;
    Reading reading_ = Reading::Unknown;
    bool markLooked_ = false;
};

// A message's text as the terminal shows it. The engine's texts are ASCII with the page's own
// bytes in them (a name, a value): those are read as the editor reads the page (UTF-8, or
// Windows-1252 one character a byte) and written in the character set of the locale, as
// UTF-8 where that is UTF-8 or the plain C locale (which says nothing of the terminal, and
// whose ASCII would lose every such character), and through iconv elsewhere, a character the
// set lacks becoming its nearest form or '?'. An ASCII text is written as it stands.
class TerminalText {
public:
    TerminalText() = default;
    ~TerminalText()
    {
        if (convert_ != reinterpret_cast<iconv_t>(-1)) iconv_close(convert_);
    }
    TerminalText(const TerminalText&) = delete;
    TerminalText& operator=(const TerminalText&) = delete;

    const char* of(const char* text, ColumnCounter& columns)
    {
        const char* p = text + printablePrefix(text, std::strlen(text));
        bool control = false;
        for (; *p && static_cast<unsigned char>(*p) < 0x80; ++p)
            control = control || static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F;
        try {
            if (!*p) {
                if (!control) return text;
                escaped_ = qor::platform::escapeControls(text);
                return escaped_.c_str();
            }
            const char* utf8Text = text;
            if (columns.windows1252()) {
                widened_.clear();
                for (const char* q = text; *q; ++q) utf8::append(widened_, utf8::fromWindows1252(static_cast<unsigned char>(*q)));
                utf8Text = widened_.c_str();
            }
            if (qor::platform::needsEscape(utf8Text)) {
                escaped_ = qor::platform::escapeControls(utf8Text);
                utf8Text = escaped_.c_str();
            }
            return inLocale(utf8Text);
        } catch (const std::bad_alloc&) {
            return "(out of memory)";
        }
    }

private:
    // How many of the length bytes at text are printable ASCII (0x20 to 0x7E) before the first
    // that is not: eight at a time, as a message's text is mostly such bytes.
    static size_t printablePrefix(const char* text, size_t length)
    {
        constexpr uint64_t Tops = 0x8080808080808080ULL;
        constexpr uint64_t Blanks = 0x2020202020202020ULL;
        constexpr uint64_t Deletes = 0x7f7f7f7f7f7f7f7fULL;
        size_t at = 0;
        for (; at + 8 <= length; at += 8) {
            uint64_t v;
            std::memcpy(&v, text + at, 8);
            // A top bit (0x80 and above), a byte below 0x20 (a borrow may mark bytes above it
            // too: the byte walk after this finds the first one exactly), or DEL.
            if (((v & Tops) | ((v - Blanks) & ~v & Tops) | bytescan::zeroBytesOf(v ^ Deletes)) != 0) break;
        }
        return at;
    }

    const char* inLocale(const char* text)
    {
        if (!looked_) {
            looked_ = true;
            // The locale is looked at, not made the program's: the engine's runs stay in the C
            // locale.
            if (locale_t own = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
                const char* set = nl_langinfo_l(CODESET, own);
                if (set && std::strcmp(set, "UTF-8") != 0 && std::strcmp(set, "ANSI_X3.4-1968") != 0) {
                    const std::string target = std::string(set) + "//TRANSLIT";
                    convert_ = iconv_open(target.c_str(), "UTF-8");
                }
                freelocale(own);
            }
        }
        if (convert_ == reinterpret_cast<iconv_t>(-1)) return text;
        size_t inLeft = std::strlen(text);
        converted_.assign(inLeft * 4 + 16, '\0');
        char* in = const_cast<char*>(text);
        char* out = converted_.data();
        size_t outLeft = converted_.size() - 1;
        iconv(convert_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0 && outLeft > 1) {
            if (iconv(convert_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
            if (errno != EILSEQ && errno != EINVAL) break;
            // A character neither the set nor its nearest forms hold, or a byte that starts
            // none: a '?' in its place.
            size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
            in += skip;
            inLeft -= skip;
            *out++ = '?';
            --outLeft;
        }
        *out = '\0';
        return converted_.c_str();
    }

    bool looked_ = false;
    iconv_t convert_ = reinterpret_cast<iconv_t>(-1);
    std::string widened_;
    std::string escaped_;
    std::string converted_;
};

// Writes the number in decimal.
void putNumber(int32_t n)
{
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do *--p = static_cast<char>('0' + magnitude % 10);
    while (magnitude /= 10);
    if (n < 0) *--p = '-';
    fwrite_unlocked(p, 1, static_cast<size_t>(end - p), stdout);
}

// Writes a message's line: FILE:LINE:COLUMN: KIND: TEXT, without the column when it is 0 and
// without line and column when the line is below 1. Put together here rather than by printf,
// whose reading of the pattern costs more than the line on a page of thousands of messages.
void putMessage(const char* path, size_t pathLength, int32_t line, int32_t column, const char* kind,
                const char* text)
{
    fwrite_unlocked(path, 1, pathLength, stdout);
    if (line >= 1) {
        putc_unlocked(':', stdout);
        putNumber(line);
        if (column != 0) {
            putc_unlocked(':', stdout);
            putNumber(column);
        }
    }
    fputs_unlocked(": ", stdout);
    fputs_unlocked(kind, stdout);
    fputs_unlocked(": ", stdout);
    fputs_unlocked(text, stdout);
    putc_unlocked('\n', stdout);
}

// Validates one file. 0 clean, 1 with errors or warnings, 2 failure.
int validateFile(const Engine& e, int32_t config, const char* path, const Output& out)
{
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    // The name as the output shows it: one with a line break or a control character in it
    // is quoted and escaped, so that it can neither begin a line of its own nor drive the
    // terminal.
    const std::string shownName = qor::platform::displayName(path);
    const char* const name = shownName.c_str();
    Input input;
    const int unreadable = openInput(path, out.lines, input);
    if (unreadable) {
        closeInput(input);
        reportUnread(name, unreadable, input.info, input.refusal);
        return 2;
    }
    // The messages' columns are counted in the page: read again where it is a file, else in
    // the text kept for it.
    const bool listed = !out.quiet && !out.dump;
    const int32_t job = e.QorGetNewHandle(NewHandleJob);
    if (job < 0) {
        closeInput(input);
        std::fprintf(stderr, "qorvalidate: no job handle (%d)\n", job);
        return 2;
    }
    e.QorSetInteger(job, ValueJobType, JobTypeValidate);
    // The outline as the second result text only when the output shows it; no progress
    // window (there is no desktop to show it on).
    e.QorSetFlag(job, ValueJobFlags, JobFlagStructureText, out.outline ? 1 : 0);
    e.QorSetFlag(job, ValueJobFlags, JobFlagShowProgress | JobFlagHideProgressAtEnd, 0);
    e.QorSetInteger(job, ValueJobClearDocument, 0);
    if (input.engineReads) {
        e.QorSetInteger(job, ValueJobSource, JobSourceFromFile);
    } else {
        bool cut = false;
        Text handOver;
        if (decodeWide(input.text, handOver, &input.decoded, &cut) != 0) {
            e.QorFreeHandle(job, 0);
            closeInput(input);
            reportUnread(name, ENOMEM);
            return 2;
        }
        if (cut) e.QorSetInteger(job, ValueJobDocumentEndsInCutUnit, 1);
        const bool handed = addLines(e, job, input.decoded ? handOver : input.text, input.decoded);
        closeText(handOver);
        if (!handed || !listed || (input.regular && !input.decoded)) closeText(input.text);
        if (!handed) {
            e.QorFreeHandle(job, 0);
            closeInput(input);
            reportUnread(name, ENOMEM);
            return 2;
        }
    }
    e.QorSetString(job, ValueInputName, path);

    toolUiService().hold(true);
    const int32_t result = e.QorRunJob(0, config, job, 0);
    toolUiService().hold(false);
    if (out.timed) {
        timespec ended{};
        clock_gettime(CLOCK_MONOTONIC, &ended);
        std::fprintf(stderr, "qorvalidate: time %s %.6f\n", name,
                     static_cast<double>(ended.tv_sec - started.tv_sec) +
                         static_cast<double>(ended.tv_nsec - started.tv_nsec) / 1e9);
    }
    e.QorFreeHandle(job, 0);
    // A file written, cut or replaced while the engine read it gives a result that belongs to
    // no version of it: the run failed. The engine sees a change in what it reads; the file's
    // identity, size and times, looked at again here, also catch one made after that, before
    // the columns are read from it.
    // A file replaced meanwhile by what the engine refuses (a pipe) is such a change too.
    if (result == QOR_RUN_FILE_CHANGED || (input.regular && !unchanged(path, input.info))) {
        closeInput(input);
        if (result >= 0) e.QorFreeHandle(result, 0);
        std::fprintf(stderr, "qorvalidate: %s changed while it was validated: no result\n", name);
        return 2;
    }
    if (result == QOR_INTERNAL_FAILURE) {
        closeInput(input);
        std::fprintf(stderr, "qorvalidate: not enough memory to validate %s\n", name);
        return 2;
    }
    if (result < 0) {
        closeInput(input);
        // The engine's sentence where it said why (a name that is no file it reads).
        if (!toolUiService().firstHeld().empty())
            ToolUiService::say(toolUiService().firstHeld());
        else
            std::fprintf(stderr, "qorvalidate: the validation of %s failed (%d)\n", name, result);
        return 2;
    }
    if (!toolUiService().firstHeld().empty()) ToolUiService::say(toolUiService().firstHeld());
    const int32_t errors = e.QorGetIntegerEZ(result, ValueErrorCount);
    const int32_t warnings = e.QorGetIntegerEZ(result, ValueWarningCount);
    const int32_t messages = e.QorGetIntegerEZ(result, ValueMessageCount);
    const int32_t comments = e.QorGetIntegerEZ(result, ValueCommentCount);
    // "1 error", as the editor's status bar says it.
    const auto plural = [](int32_t n) { return n == 1 ? "" : "s"; };
    std::printf("%s: %d error%s, %d warning%s, %d message%s, %d comment%s\n", name, errors, plural(errors),
                warnings, plural(warnings), messages, plural(messages), comments, plural(comments));
    if (out.dump) {
        dumpResult(e, result);
    } else if (listed) {
        volatile const bool mapped = input.regular && !input.decoded;
        PageBytes page(mapped ? input.fd : -1, static_cast<size_t>(input.info.st_size), input.text);
        // A file cut short after the check above would fault where the mapping lost its pages:
        // that is a page changed while it was validated.
        if (mapped && sigsetjmp(pageGone, 1) != 0) {
            watchPageFaults(false);
            closeInput(input);
            e.QorFreeHandle(result, 0);
            std::fprintf(stderr, "qorvalidate: %s changed while it was validated: no result\n", name);
            return 2;
        }
        if (mapped) watchPageFaults(true);
        ColumnCounter columns(page, input.decoded);
        TerminalText texts;
        const size_t nameLength = shownName.size();
        const int32_t kept = e.QorGetIntegerEZ(result, ValueKeptMessageCount);
        for (int32_t i = 1; i <= kept; ++i) {
            const int32_t kind = e.QorGetInteger2EZ(result, ValueMessageKind, i);
            if (kind == MessageKindComment) continue;
            const char* message = e.QorGetString2(result, ValueMessageText, i);
            const int32_t line = e.QorGetInteger2EZ(result, ValueMessageLine, i);
            const int32_t byte = e.QorGetInteger2EZ(result, ValueMessageCharPosition, i);
            putMessage(name, nameLength, line, line >= 1 && byte >= 1 ? columns.column(line, byte) : 0,
                       kindName(kind), message ? texts.of(message, columns) : "");
        }
        if (mapped) watchPageFaults(false);
    }
    closeInput(input);
    if (out.outline && !out.dump) {
        const int32_t outlineLines = e.QorGetIntegerEZ(result, ValueSecondTextLineCount);
        for (int32_t i = 0; i < outlineLines; ++i) {
            const char* line = e.QorGetString2(result, ValueSecondTextLine, i);
            std::printf("%s\n", line ? qor::platform::escapeControls(line).c_str() : "");
        }
    }
    if (!out.keepResult) e.QorFreeHandle(result, 0);
    return errors == 0 && warnings == 0 ? 0 : 1;
}

// What an installer would have left in the registry: the install folder (the engine's, as an
// absolute path) and the editor's program file, where missing. The store is opened quickly
// (values lost to a power cut are written again at the next start); the engine works on this
// same connection, and checks the whole file when it takes it over. The connection stays
// open until the program ends.
void writeInstallEntries()
{
    const char* folder = std::getenv("QOR_INSTALL_DIR");
    char* absolute = folder ? realpath(folder, nullptr) : nullptr;
    qor::platform::registryReopen({}, true);
    qor::platform::writeMissingInstallEntries(absolute ? absolute : folder ? folder : "");
    std::free(absolute);
}

// An end by TERM, INT or HUP takes the runtime folder the engine made in the temporary folder
// with it (the person has none of the session's), unless another start of the person's uses
// it, as a normal end does; then the signal ends the process as it would have.
void endBySignal(int signal)
{
    qor::platform::removeRuntimeDirAtSignal();
    ::raise(signal);
}

void watchEndingSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        // One ignored (nohup) stays ignored.
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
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
        "line). Lines count from 1; a column counts the characters of the line from 1 as the\n"
        "editor reads the page: UTF-8 when all of it is (a byte-order mark is no character), else\n"
        "Windows-1252, one character a byte. The page's text in a message is read the same way and\n"
        "written in the locale's character set (UTF-8 in the C locale). Control characters (C0 but\n"
        "the tab, DEL, C1, and the controls of the text's direction) of the page and of file names\n"
        "are written as \\x1b or \\u202e, and a file name holding one, or a line break, is written\n"
        "between double quotes, wherever the output goes. --dump writes the result's texts exactly\n"
        "as the engine gives them, byte for byte, control characters included.\n"
        "\n"
        "A FILE is a regular file or a pipe, or - for standard input, of at most %zu MB; a device,\n"
        "a folder or another user's named pipe is refused, and a file that changes while it is\n"
        "validated gives no result.\n"
        "\n"
        "  -q                 print only each file's counts\n"
        "  --dump             print every value of the result (for comparing engine builds)\n"
        "  --no-outline       with --dump: do not ask the engine for the document outline\n"
        "  --outline          print the document outline after the messages\n"
        "  --time             print each file's time inside the process to standard error\n"
        "  --lines            read each file here and hand its text over, as the editor does\n"
        "  --lib FILE         the engine library (default: the one beside this program)\n"
        "  --cfg FILE         the tag database (default: the one beside the library)\n"
        "  --max-errors N     stop counting errors after N (0: no limit; the engine lists at\n"
        "                     most %d and counts the rest; default 20)\n"
        "  --max-warnings N   stop counting warnings after N (0: no limit, as for errors;\n"
        "                     default 20)\n"
        "  --help             show this help\n"
        "\n"
        "Exit status: 0 every file is clean (no errors, no warnings), 1 a file has errors or\n"
        "warnings, 2 a file could not be read or changed while it was validated, the engine could\n"
        "not be used, the command line is wrong or the results could not be written; each is said\n"
        "in one line on standard error.\n",
        MaxPageMegabytes, MsgStore::MostKeptPerKind);
}

int outOfMemory()
{
    std::fprintf(stderr, "qorvalidate: out of memory\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A page with thousands of messages prints hundreds of KB: in 64 KB writes rather than the
    // C library's 4 KB ones where the output is not a terminal (which keeps its line buffering).
    static char outputBuffer[OutputBufferBytes];
    if (!isatty(STDOUT_FILENO)) setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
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
        } else if (argument[0] == '-' && argument[1] != '\0') {
            return refuse("unknown option %s", qor::platform::displayName(argument).c_str());
        } else {
            break;
        }
    }
    if (first >= argc) return refuse("no file to validate");
    // Asking for the outline and not asking for it at once is no request.
    if (outline && noOutline) return refuse("--outline and --no-outline exclude each other");
    out.outline = outline || (out.dump && !noOutline);
    // Freed on every way out, so that the leak checkers of the sanitizer build see none.
    const OwnedText libraryText(libraryArgument && libraryArgument[0] ? strdup(libraryArgument) : defaultLibrary());
    const char* const libraryPath = libraryText.get();
    if (!libraryPath) return outOfMemory();
    const OwnedText folderText(folderOf(libraryPath));
    const char* const libraryFolder = folderText.get();
    if (!libraryFolder) return outOfMemory();
    const OwnedText databaseText(databaseArgument && databaseArgument[0]
                                     ? strdup(databaseArgument)
                                     : format("%s/varuvidiroz35.cfg", libraryFolder));
    const char* const databasePath = databaseText.get();
    if (!databasePath) return outOfMemory();

    if (!std::getenv("QOR_INSTALL_DIR")) setenv("QOR_INSTALL_DIR", libraryFolder, 1);
    const char* store = std::getenv("QOR_REGISTRY");
    const bool storeInMemory = !store || !store[0];
    if (storeInMemory) {
        // A store of the engine's own in memory, which starts with the install entries: the
        // folder as an absolute path, as an installer writes it.
        setenv("QOR_REGISTRY", qor::platform::RegistryInMemory, 1);
        char* absolute = realpath(std::getenv("QOR_INSTALL_DIR"), nullptr);
        if (absolute) setenv("QOR_INSTALL_DIR", absolute, 1);
        std::free(absolute);
    } else {
        writeInstallEntries();
    }

    // The runtime folder the engine takes its locks in, known here too: made in the temporary
    // folder, it goes at the end however the end comes (the exit below skips the exit handlers).
    qor::platform::runtimeDir();
    watchEndingSignals();

    // Lazy binding: a run calls few of the library's imports, so resolving them all at load
    // is wasted work.
    // The engine's boxes come to this program's service, from the library's start on.
    qor::platform::setUiService(&toolUiService());
    void* library = dlopen(libraryPath, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        // The loader's reason begins with the name as given: said once, shown as names are.
        const char* why = dlerror();
        const size_t pathLength = std::strlen(libraryPath);
        if (why && std::strncmp(why, libraryPath, pathLength) == 0 && std::strncmp(why + pathLength, ": ", 2) == 0)
            why += pathLength + 2;
        std::fprintf(stderr, "qorvalidate: cannot load the engine library %s: %s\n",
                     qor::platform::displayName(libraryPath).c_str(), why ? oneLine(why).c_str() : "unknown reason");
        return 2;
    }
    Engine engine;
    if (!bind(library, engine)) return 2;

    const int32_t config = engine.QorGetNewHandle(NewHandleConfiguration);
    if (config < 0) {
        std::fprintf(stderr, "qorvalidate: no configuration handle (%d)\n", config);
        return 2;
    }
    engine.QorSetString(config, ValueDefaultConfigFile, databasePath);
    const int32_t loaded = engine.QorHTMLConfiguration(0, config, ConfigurationLoadDefaultFile);
    if (loaded < 0) {
        // The system's reason where the file cannot be read; else it holds no tag database.
        const bool readable = access(databasePath, R_OK) == 0;
        std::fprintf(stderr, "qorvalidate: cannot load the tag database %s: %s\n",
                     qor::platform::displayName(databasePath).c_str(),
                     readable ? "not a tag database the engine reads" : std::strerror(errno));
        return 2;
    }
    // The engine stops counting a kind once its count exceeds the limit: with no limit it
    // reads the whole page, counts every message and keeps the most it keeps of a kind.
    const auto limit = [](long n) { return n == 0 || n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); };
    if (maxErrors >= 0) engine.QorSetInteger(config, ValueMaximumErrors, limit(maxErrors));
    if (maxWarnings >= 0) engine.QorSetInteger(config, ValueMaximumWarnings, limit(maxWarnings));
    // Nor is the outline asked for inside the report (the first text), which shows it by
    // default: without an outline anywhere the engine keeps only what its checks read back.
    if (!out.outline) engine.QorSetFlag(config, ValueOutputFlags, OutputBits::ShowDocumentStructure, 0);

    int status = 0;
    // The reason the results could not be written (a full disk, /dev/full), once known.
    int writeError = 0;
    const auto written = [&writeError] {
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
        if (!writeError) writeError = errno ? errno : EIO;
        return false;
    };
    for (int i = first; i < argc; ++i) {
        // The files before are written out before this one is read: should it end the
        // process, their reports are not lost with it. Where they cannot be written, the
        // rest is not validated for nobody to read.
        if (i > first && !written()) break;
#ifndef QOR_CLI_FULL_TEARDOWN
        out.keepResult = storeInMemory && i == argc - 1;
#endif
        const int answer = validateFile(engine, config, argv[i], out);
        if (answer > status) status = answer;
    }
    // A report that could not be written fails the run, however the process ends, and says so.
    if (!written()) {
        std::fprintf(stderr, "qorvalidate: cannot write the results: %s\n", std::strerror(writeError));
        status = 2;
    }
#ifndef QOR_CLI_FULL_TEARDOWN
    // With the settings in memory nothing is left to write: freeing the tag database and
    // running the library's destructors would only hand back memory the kernel takes back at
    // once, a tenth of a run on a small page.
    if (storeInMemory) {
        std::fflush(stderr);
        qor::platform::removeRuntimeDirIfUnused();
        _exit(status);
    }
#endif
    engine.QorFreeHandle(config, 0);
    return status;
}
