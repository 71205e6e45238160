// The text tools a job of type 1 to 5 runs over its document.
#include "engine_api/texttools.h"

#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/configclass.h"
#include "engine/interpreter.h"
#include "engine/validateargs.h"
#include "engine_api/errorreport.h"
#include "engine_api/jobclass.h"
#include "engine_api/nulmarks.h"
#include "engine_api/resultclass.h"
#include "foundation/asciichars.h"
#include "foundation/datetimehelpers.h"
#include "foundation/errorstore.h"
#include "foundation/filestore.h"
#include "foundation/pathprocessor.h"
#include "platform/controltext.h"
#include "platform/namedfile.h"
#include "platform/uiservice.h"

namespace qorapi {

namespace {

const char NoQuote = 'x';

// ---- Tag-case state ---------------------------------------------------------------------------

struct TagCaseState {
    int inTag = 0;
    int outsideQuotes = 0;
    char quote = NoQuote;
    int inComment = 0;
    int inDeclaration = 0;
    int inServerBlock = 0;
    char serverClose = 0;
};

TagCaseState tagCase;

// ---- Strip state ------------------------------------------------------------------------------

struct StripState {
    int open = 0;  // a tag or comment is being removed
    int inQuotes = 0;
    char quote = NoQuote;
    int inComment = 0;
};

StripState strip;

bool beginsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

const unsigned TemplateBoxFlags = qor::platform::MB_ICONERROR | qor::platform::MB_SETFOREGROUND;

const char* const TemplateStartMarker = "<!-- TEMPLATESTART";  // 18 characters compared
const char* const TemplateEndMarker = "<!-- TEMPLATEEND -->";  // 20 characters compared

// A name in a box: quoted, its control characters (a line feed too) escaped.
std::string quoted(const char* text) { return qor::platform::quotedName(text ? text : ""); }

// The page as a box names it: its name, or that it has none yet.
std::string pageWords(const char* documentName)
{
    return documentName && *documentName ? quoted(documentName) : std::string("an untitled page");
}

// Why a file the template tool was asked to read takes the person's word first; empty when it
// takes none. The page may come from someone else, and what the tool reads goes into the
// page, which is then saved, sent or published: a file of the system (the process's
// environment under /proc, a device), a file other users could not read by its path (a key in
// ~/.ssh, a statement in a closed home), or any file outside the page's own folder tree is not
// copied into it silently. An untitled page has no folder: every file it names is asked
// about. The open file is looked at, not its name, so that a link swapped in after the look
// changes nothing.
std::string whyAsked(int fd, const char* documentName)
{
    const std::string real = qor::platform::pathOfOpenFile(fd);
    std::string why;
    const auto add = [&why](const std::string& reason) {
        if (!why.empty()) why += "; ";
        why += reason;
    };
    // A file of the system is that above all; what else it is does not matter.
    for (const char* system : {"/proc/", "/sys/", "/dev/"})
        if (real.empty() || real.compare(0, std::strlen(system), system) == 0)
            return "it is a file of the system (under /proc, /sys or /dev)";
    if (const std::string closed = qor::platform::closedToOthers(fd); !closed.empty())
        add("it is private: " + closed);
    if (!documentName || !*documentName) {
        add("the page is untitled and has no folder of its own");
        return why;
    }
    // The page's folder: a name without one lies in the working folder.
    const char* slash = std::strrchr(documentName, '/');
    const std::string folder = !slash ? std::string(".")
                               : slash == documentName
                                   ? std::string("/")
                                   : std::string(documentName, static_cast<size_t>(slash - documentName));
    char* tree = ::realpath(folder.c_str(), nullptr);
    std::string root = tree ? tree : "";
    std::free(tree);
    if (!root.empty() && root.back() != '/') root += '/';
    if (root.empty() || real.compare(0, root.size(), root) != 0)
        add("it lies outside the folder of the page");
    return why;
}

// Whether the template tool reads the open file: at once when nothing makes it ask (whyAsked),
// else after the person said Yes to a question naming it, and the file a link leads to. A run
// without a window has nobody to ask: the file is refused, with a box that says why. Each file
// is asked about once per run.
class ReadQuestion {
public:
    ReadQuestion(int window, const char* documentName) : window_(window), name_(documentName) {}

    bool mayRead(int fd, const char* path)
    {
        const std::string why = whyAsked(fd, name_);
        if (why.empty()) return true;
        for (const std::string& allowed : allowed_)
            if (allowed == path) return true;
        const std::string real = qor::platform::pathOfOpenFile(fd);
        const std::string file =
            quoted(path) +
            (real.empty() || real == path ? std::string() : " (which leads to " + quoted(real.c_str()) + ")");
        if (window_ == 0) {
            showEngineBox(0, "ZEVE Rezevazev: Template File Not Read",
                          "The template tool did not read " + file + ", named in " + pageWords(name_) + ": " +
                              why +
                              ". Such a file is read only after a question, and this run has no window to "
                              "ask in.",
                          TemplateBoxFlags);
            return false;
        }
        using namespace qor::platform;
        if (showEngineBox(window_, "ZEVE Rezevazev: Read This File Into The Page?",
                          "The template tool of " + pageWords(name_) + " would copy " + file +
                              " into the page, but " + why +
                              ". A page written by someone else can name any file this way.\n\nRead it?",
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND) != IDYES)
            return false;
        allowed_.emplace_back(path);
        return true;
    }

    // A file the page named that cannot be reached safely: said so, and not read.
    void refuse(const char* path, const std::string& reason)
    {
        showEngineBox(window_, "ZEVE Rezevazev: Template File Not Read",
                      "The template tool did not read " + quoted(path) + ", named in " + pageWords(name_) +
                          ": it " + reason + ".",
                      TemplateBoxFlags);
    }

private:
    int window_;
    const char* name_;
    std::vector<std::string> allowed_;
};

// Whether the file the interpreter opened for FileContents is the one the name reaches
// without another user's links; a refusal has had its box.
bool reachedSafely(int fd, const char* path, ReadQuestion& question)
{
    const qor::platform::NamedFile named = qor::platform::openNamedFile(path ? path : "");
    if (!named.ok()) {
        question.refuse(path, named.reason);
        return false;
    }
    struct stat mine, theirs;
    const bool same = ::fstat(named.fd, &mine) == 0 && ::fstat(fd, &theirs) == 0 &&
                      mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
    ::close(named.fd);
    if (!same) question.refuse(path, "changed while it was opened");
    return same;
}

// The template's file name against the document's. A document name without a folder leaves
// a relative template name relative to the working folder.
StrStore templatePath(const char* documentName, const char* templateName, int* status)
{
    *status = 0;
    if (templateName && templateName[0] != '/' && documentName && !std::strchr(documentName, '/'))
        return normalizePath(templateName, 2, status);
    return resolvePath(documentName, templateName, 6, status);
}

// The template tool writes at most 64 times its document plus 16 MB: a template that repeats a
// large symbol, or a symbol that joins a large file many times, is stopped long before it
// eats the machine.
long long templateOutputLimit(const FileStore& document)
{
    return 64LL * document.getTextSize(0) + 16LL * 1024 * 1024;
}

enum ExpandResult { ExpandFormatError = 0, ExpandDone = 1, ExpandTooLarge = -1, ExpandNoMemory = -2 };

// Appends length characters to text while it stays within room bytes.
ExpandResult appendBounded(StrStore& text, const char* piece, size_t length, long long room)
{
    if (static_cast<long long>(text.getStringLength()) + static_cast<long long>(length) > room)
        return ExpandTooLarge;
    if (length > 0 && text.addString(piece, static_cast<int>(length)) != 1) return ExpandNoMemory;
    return ExpandDone;
}

// Appends the expansion of one template line to text, which may grow to room bytes. 1; 0 for
// a '$"' without its closing quote; ExpandTooLarge or ExpandNoMemory when it cannot grow.
ExpandResult expandTemplateLine(const char* line, const SymbolValueStore& symbols, StrStore& text,
                                long long room)
{
    const char* rest = line;
    for (;;) {
        const char* dollar = std::strchr(rest, '$');
        // Skip every '$' that starts no reference.
        while (dollar && dollar[1] != '$' && dollar[1] != '"') dollar = std::strchr(dollar + 1, '$');
        if (!dollar) break;
        if (dollar[1] == '$') {
            // "$$" gives one '$'.
            const ExpandResult put = appendBounded(text, rest, static_cast<size_t>(dollar - rest) + 1, room);
            if (put != ExpandDone) return put;
            rest = dollar + 2;
            continue;
        }
        const char* nameStart = dollar + 2;
        const char* close = std::strchr(nameStart, '"');
        if (!close) return ExpandFormatError;
        ExpandResult put = appendBounded(text, rest, static_cast<size_t>(dollar - rest), room);
        if (put != ExpandDone) return put;
        std::string name(nameStart, static_cast<size_t>(close - nameStart));
        const char* value = symbols.getValueByName(name.c_str(), 0);
        if (value) {
            put = appendBounded(text, value, std::strlen(value), room);
            if (put != ExpandDone) return put;
        }
        rest = close + 1;
    }
    return appendBounded(text, rest, std::strlen(rest), room);
}

// Sets the interpreter's value limit for its scope.
class InterpreterValueLimit {
public:
    explicit InterpreterValueLimit(long long bytes) : previous(getEngineInterpreter()->getValueLimit())
    {
        getEngineInterpreter()->setValueLimit(bytes);
    }
    ~InterpreterValueLimit() { getEngineInterpreter()->setValueLimit(previous); }
    InterpreterValueLimit(const InterpreterValueLimit&) = delete;
    InterpreterValueLimit& operator=(const InterpreterValueLimit&) = delete;

private:
    long long previous;
};

// Defines CURRENTTIME or CURRENTDATE from the picture in the symbol named by pictureSymbol,
// or else from the current configuration's default picture.
void defineTimeSymbol(SymbolValueStore& symbols, const char* symbol, const char* pictureSymbol, bool date)
{
    const char* picture = symbols.getValueByName(pictureSymbol, 0);
    if (!picture) {
        ConfigClass* config = GetCurrentConfig();
        if (config)
            picture = date ? config->Tools.DatePicture.getString() : config->Tools.TimePicture.getString();
    }
    // Both helpers answer a static buffer: copy it before anything else runs.
    StrStore value(date ? getDateText(picture) : getTimeText(picture));
    symbols.addSymbol(symbol, value.getString(), 0, 0);
}

}  // namespace

// ---- Tag case ---------------------------------------------------------------------------------

int convertTagCase(char* line, int reset, int jobType)
{
    if (reset) {
        tagCase = TagCaseState();
        return 0;
    }
    if (!line) return -1;
    TagCaseState& s = tagCase;
    const bool upper = jobType == 2;
    size_t i = 0;
    while (line[i]) {
        const char c = line[i];
        const char next = line[i + 1];
        // A server block is recognised everywhere, inside tags too; nothing in it changes.
        if (!s.inServerBlock && c == '<' && (next == '?' || next == '%')) {
            s.inServerBlock = 1;
            s.serverClose = next;
            i += 1;
            continue;
        }
        if (s.inServerBlock) {
            if (c == s.serverClose && next == '>') {
                s.inServerBlock = 0;
                i += 2;
            } else {
                i += 1;
            }
            continue;
        }
        if (!s.inTag) {
            if (c == '<' && !s.inComment && !s.inDeclaration) {
                if (next == '!' && line[i + 2] == '-' && line[i + 3] == '-') {
                    s.inComment = 1;
                    i += 4;
                } else if (next == '!') {
                    s.inDeclaration = 1;
                    i += 2;
                } else {
                    s.inTag = 1;
                    s.outsideQuotes = 1;
                    s.quote = NoQuote;
                    i += 1;
                }
            } else if (s.inDeclaration && c == '>') {
                s.inDeclaration = 0;
                i += 1;
            } else if (s.inComment && c == '-' && next == '-' && line[i + 2] == '>') {
                s.inComment = 0;
                i += 3;
            } else {
                i += 1;
            }
            continue;
        }
        // In a tag.
        if (c == '>' && s.outsideQuotes) {
            s.inTag = 0;
        } else if (c == '"' || c == '\'') {
            if (s.quote == NoQuote) {
                s.quote = c;
                s.outsideQuotes = 0;
            } else if (s.quote == c) {
                s.quote = NoQuote;
                s.outsideQuotes = 1;
            }
            // A quote of the other kind inside a quoted value is ordinary text.
        } else if (s.outsideQuotes) {
            line[i] = upper ? ascii::toUpper(c) : ascii::toLower(c);
        }
        i += 1;
    }
    return 0;
}

// ---- Strip ------------------------------------------------------------------------------------

int stripTags(char* line, int reset)
{
    if (reset) {
        strip = StripState();
        return 0;
    }
    if (!line) return 0;
    StripState& s = strip;
    // The line is rewritten in place: everything before `write` is kept text, and while a
    // tag or comment is open, the text from `tagStart` up to `write` is its pending part,
    // dropped when it closes or when the line ends. The write position never passes the
    // read position, so one pass does it whatever the line holds.
    size_t read = 0;
    size_t write = 0;
    size_t tagStart = 0;  // a tag open from the previous line starts at the line's beginning
    while (line[read]) {
        const char c = line[read];
        if (s.open && !s.inComment) {
            if (c == '"' || c == '\'') {
                if (s.quote == NoQuote) {
                    s.quote = c;
                    s.inQuotes = 1;
                } else if (s.quote == c) {
                    s.quote = NoQuote;
                    s.inQuotes = 0;
                }
                line[write++] = line[read++];
                continue;
            }
            if (s.inQuotes) {
                line[write++] = line[read++];
                continue;
            }
        }
        if (!s.inComment && c == '<') {
            const bool comment = line[read + 1] == '!' && line[read + 2] == '-' && line[read + 3] == '-';
            const size_t length = comment ? 4 : 1;
            if (comment) s.inComment = 1;
            if (s.open) {
                // The open tag ends here unfinished: it goes, up to and including this
                // opener, and the removal goes on from the same start.
                write = tagStart;
            } else {
                s.open = 1;
                s.quote = NoQuote;
                s.inQuotes = 0;
                tagStart = write;
                for (size_t k = 0; k < length; ++k) line[write++] = line[read + k];
            }
            read += length;
            continue;
        }
        if (s.inComment && c == '-' && line[read + 1] == '-' && line[read + 2] == '>') {
            // The comment's end; its '>' closes the removal below.
            s.inComment = 0;
            line[write++] = line[read++];
            line[write++] = line[read++];
            continue;
        }
        if (!s.inComment && c == '>' && s.open) {
            write = tagStart;
            s.open = 0;
            s.quote = NoQuote;
            s.inQuotes = 0;
            read += 1;
            continue;
        }
        line[write++] = line[read++];
    }
    if (s.open) write = tagStart;
    line[write] = '\0';
    return 0;
}

// ---- Template tool ----------------------------------------------------------------------------

int parseSymbolLine(int window, const char* line, SymbolValueStore* symbols)
{
    if (!line || !symbols) return 0;
    const char* p = line;
    while (ascii::isSpace(*p)) ++p;
    if (!*p) return 1;
    const char* nameStart = p;
    while (ascii::isAlnum(*p)) ++p;
    if (p == nameStart) return 0;  // a symbol needs a name
    std::string name(nameStart, static_cast<size_t>(p - nameStart));
    if (*p == '=') return symbols->addSymbol(name.c_str(), p + 1, 0, 0) ? 1 : 0;
    if (*p != ':' || p[1] != '=') return 0;

    ErrorStore errors(0);
    StrStore value = getEngineInterpreter()->evaluateLine(p + 2, &errors);
    // A file the person or the run refused has had its box.
    if (errors.getNumber() == InterpreterErrorFileRefused) return 0;
    if (errors.getNumber() != 0) {
        std::string text = "An error occurred processing the template tool function in the line ";
        text += quoted(line);
        text += ". Error ";
        text += errors.getErrorText();
        text += ".";
        showEngineBox(window, "ZEVE Rezevazev: Template Tool Function Error", text, TemplateBoxFlags);
        return 0;
    }
    return symbols->addSymbol(name.c_str(), value.getString(), 0, 0) ? 1 : 0;
}

int processTemplate(int window, FileStore* document, FileStore* output, const char* documentName)
{
    if (!document || !output) return 0;
    const char* name = documentName ? documentName : "";
    // The page as its tab names it: an untitled one by the editor's name for it, never "".
    const std::string page = quoted(*name ? name : "[Untitled]");
    SymbolValueStore symbols;
    document->resetCursor();
    symbols.addSymbol("CURRENTFILE", name, 0, 0);
    symbols.addSymbol("VALIDATORVERSION", EngineVersionText, 0, 0);
    // Relative FileContents names in symbol lines are taken from the document's folder.
    getEngineInterpreter()->setDocumentName(name);
    // Files named by the page are read only as ReadQuestion says; a refusal stops the tool
    // without a further box.
    ReadQuestion question(window, name);
    bool refused = false;
    getEngineInterpreter()->setFileGate([&](int fd, const char* path) {
        const bool allowed = reachedSafely(fd, path, question) && question.mayRead(fd, path);
        refused = refused || !allowed;
        return allowed;
    });
    struct GateTaken {
        ~GateTaken() { getEngineInterpreter()->setFileGate(nullptr); }
    } gateTaken;

    const int lineCount = document->getNumberOfLines();
    MarkedLines documentLines(*document);
    int index = 0;
    auto box = [&](const char* caption, const std::string& text) {
        showEngineBox(window, caption, text, TemplateBoxFlags);
        return 0;
    };
    // What the tool writes is counted against its limit; symbol values are held to it too.
    const long long limit = templateOutputLimit(*document);
    const InterpreterValueLimit valueLimit(limit);
    long long written = 0;
    auto outputFailed = [&](ExpandResult why) {
        if (why == ExpandNoMemory)
            return box("ZEVE Rezevazev: Template Tool Out Of Memory",
                       "There is not enough memory for the output of the template tool for " + page +
                           ". The tool stopped and nothing was written.");
        return box("ZEVE Rezevazev: Template Output Too Large",
                   "The output of the template tool for " + page + " would be larger than " +
                       std::to_string(limit) +
                       " bytes (64 times the document plus 16 MB). The tool stopped and nothing "
                       "was written.");
    };
    // Adds a line to the output: ExpandDone, or why it could not.
    auto put = [&](const char* line, size_t length) {
        if (written + static_cast<long long>(length) + 1 > limit) return ExpandTooLarge;
        if (!std::memchr(line, NulMarkLead, length) ? output->addLine(line, static_cast<int>(length), 0) != 0
                                                    : addUnmarkedLine(*output, line) != 0)
            return ExpandNoMemory;
        written += static_cast<long long>(length) + 1;
        return ExpandDone;
    };
    auto copy = [&](const char* line) { return put(line, std::strlen(line)); };
    for (;;) {
        // Copy up to and including the next TEMPLATESTART line.
        for (;;) {
            if (index >= lineCount) return 1;
            const char* line = documentLines.line(index++);
            if (const ExpandResult r = copy(line); r != ExpandDone) return outputFailed(r);
            if (beginsWith(line, TemplateStartMarker)) break;
        }

        // The symbol list, copied as it stands, up to its "-->" line.
        for (;;) {
            if (index >= lineCount)
                return box("ZEVE Rezevazev: Cannot Find End Of Symbol List",
                           "Reached the end of the document without finding the end of the "
                           "symbol list in " +
                               page + ".");
            const char* line = documentLines.line(index++);
            if (const ExpandResult r = copy(line); r != ExpandDone) return outputFailed(r);
            if (beginsWith(line, "-->")) {
                defineTimeSymbol(symbols, "CURRENTTIME", "TIMEFORMAT", false);
                defineTimeSymbol(symbols, "CURRENTDATE", "DATEFORMAT", true);
                break;
            }
            if (!parseSymbolLine(window, line, &symbols)) {
                if (refused) return 0;
                return box("ZEVE Rezevazev: Error In Symbol List",
                           "Cannot get a valid symbol and value from line number " + std::to_string(index) +
                               " in " + page + ".");
            }
        }

        const char* templateName = symbols.getValueByName("TEMPLATE", 0);
        if (!templateName)
            return box("ZEVE Rezevazev: TEMPLATE Symbol Not Defined",
                       "The symbol TEMPLATE was not defined in the symbol list in " + page +
                           ". This symbol must be defined.");
        // The symbol table may change below; keep the name.
        const std::string templateText = templateName;
        int status = 0;
        StrStore path = templatePath(name, templateText.c_str(), &status);
        if (status != 0 || path.getStringLength() == 0)
            return box("ZEVE Rezevazev: Cannot Get Path To Template File",
                       "Could not get an absolute path to the template file from the base "
                       "filename path " +
                           (*name ? page : page + " (an untitled page has no folder)") +
                           " and the template path (as defined by "
                           "TEMPLATE) " +
                           quoted(templateText.c_str()) +
                           ". Please make sure that "
                           "TEMPLATE specifies a valid path to a template file.");

        FileStore templateFile;
        const qor::platform::NamedFile named = qor::platform::openNamedFile(path.getString());
        FILE* opened = named.ok() ? ::fdopen(named.fd, "rb") : nullptr;
        if (named.ok() && !opened) ::close(named.fd);
        if (opened && !question.mayRead(::fileno(opened), path.getString())) {
            std::fclose(opened);
            return 0;
        }
        if (!opened || templateFile.loadFile(opened, 1) != 1)
            return box("ZEVE Rezevazev: Cannot Open Template File",
                       "The template file (as defined by TEMPLATE) " + quoted(templateText.c_str()) +
                           " cannot be opened in " + page +
                           ". The full path of the file that could not be opened is " +
                           quoted(path.getString()) + "." +
                           (named.ok() || named.missing ? std::string() : " It " + named.reason + "."));

        const int templateLines = templateFile.getNumberOfLines();
        MarkedLines templateMarked(templateFile);
        for (int t = 0; t < templateLines; ++t) {
            StrStore expanded;
            const ExpandResult expansion =
                expandTemplateLine(templateMarked.line(t), symbols, expanded, limit - written);
            if (expansion == ExpandTooLarge || expansion == ExpandNoMemory) return outputFailed(expansion);
            if (expansion == ExpandFormatError)
                return box("ZEVE Rezevazev: Format Error",
                           "A format error occurred processing line number " + std::to_string(t + 1) +
                               " in the template file " + quoted(templateText.c_str()) + " called from " +
                               page +
                               ". The correct format for specifying a symbol in a template file "
                               "is $\"SYMBOLNAME\" (with double quotes).");
            if (const ExpandResult r =
                    put(expanded.getString(), static_cast<size_t>(expanded.getStringLength()));
                r != ExpandDone)
                return outputFailed(r);
        }

        // Skip the old region up to its own end marker; nested regions inside it go with it.
        int nesting = 0;
        for (;;) {
            if (index >= lineCount)
                return box("ZEVE Rezevazev: Cannot Find <!-- TEMPLATEEND -->",
                           "Cannot find the TEMPLATEEND marker in " + page + ".");
            const char* line = documentLines.line(index++);
            if (beginsWith(line, TemplateStartMarker)) {
                ++nesting;
            } else if (beginsWith(line, TemplateEndMarker)) {
                if (nesting == 0) {
                    if (const ExpandResult r = copy(line); r != ExpandDone) return outputFailed(r);
                    break;
                }
                --nesting;
            }
        }
    }
}

// ---- Running a tool ---------------------------------------------------------------------------

int runToolJob(ArgsClass* run, int /*reserved*/)
{
    if (!run || !run->job || !run->result) return -2;
    JobClass* job = run->job;
    ResultClass* result = run->result;
    result->flags &= ~ResultFlagToolIncomplete;
    FileStore& document = job->document;
    FileStore& output = result->getFirstText();
    const int lineCount = document.getNumberOfLines();

    // A line with a NUL byte (or a byte 01) is worked on in its marked form and unmarked as it
    // goes into the output; any other line is added and worked on in place.
    MarkedLines lines(document);
    std::string work;
    auto eachLine = [&](auto&& tool) {
        for (int i = 0; i < lineCount; ++i) {
            const char* line = lines.line(i);
            if (!lines.marked()) {
                if (output.addLine(line, 0) != 0) return false;
                if (tool(output.getLineText(output.getNumberOfLines() - 1)) < 0) return false;
                continue;
            }
            work.assign(line);
            if (tool(work.data()) < 0 || addUnmarkedLine(output, work.c_str()) != 0) return false;
        }
        return true;
    };
    switch (job->jobType) {
        case JobTypeLowerCase:
        case JobTypeUpperCase:
            convertTagCase(nullptr, 1, job->jobType);
            return eachLine([&](char* line) { return convertTagCase(line, 0, job->jobType); }) ? 0 : -1;
        case JobTypeStripTags:
            stripTags(nullptr, 1);
            if (!eachLine([](char* line) { return stripTags(line, 0); })) return -1;
            output.updateLineLengths();
            return 0;
        case JobTypeTemplate:
            if (processTemplate(run->window, &document, &output, job->inputName.getString()) != 1)
                result->flags |= ResultFlagToolIncomplete;
            return 0;
        case JobTypeCopyText:
            // The line ends change when the output is written, with the job's line-end kind.
            return eachLine([](char*) { return 0; }) ? 0 : -1;
        default: return -3;
    }
}

}  // namespace qorapi
