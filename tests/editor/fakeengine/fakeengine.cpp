// A stand-in for the validation engine library with the same 42 exports, for the editor's
// tests: its version and its results are chosen by the test, so the start-up's refusals and
// the exact rows of a result can be checked without the real engine.
//
// Environment, read when asked:
//   QOR_FAKE_ENGINE_VERSION   the version number QorGetInteger3EZ(ValueEngineVersion) answers (35000)
//   QOR_FAKE_ENGINE_NO_CONFIG when set, QorGetNewHandle refuses configurations (-2)
//   QOR_FAKE_ENGINE_FIXTURE   a file of the messages every run answers, one a line:
//                               E|W|C|M LINE POSITION LENGTH TEXT  a message (error, warning,
//                                                                  comment, message)
//                               S TEXT                             a line of the structure
//                               R TEXT                             a line of the report
//                             blank lines and lines starting with '#' are skipped
//   QOR_FAKE_ENGINE_RECORD    a file each run appends the job's document lines to, one a line
//
// Built twice: whole, and (with QOR_FAKE_ENGINE_LACKING) without the export QorSpellCheck2.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_api/qorvalidator.h"
#include "engine_api/valueids.h"

using namespace qorapi;

namespace {

// One row of a result, built by readFixture. The three numbers are kept as the fixture gives them,
// without a range check, so a test can feed odd positions on purpose.
struct Message {
    int kind = 0;
    int line = 0;
    int position = 0;
    int length = 0;
    std::string text;
};

// One struct serves all three kinds of handle; type decides which members matter. A result uses
// messages, report and structure, a job uses lines, and flags, integers and texts can be set on
// any kind.
struct Object {
    // Must not stay 0 on a stored object, because find takes 0 to mean any type.
    int type = 0;  // 1 configuration, 2 job, 4 result
    std::map<int, int> flags;
    std::map<int, int> integers;
    std::map<int, std::string> texts;
    std::vector<std::string> lines;  // a job's document
    std::vector<Message> messages;
    std::vector<std::string> report;
    std::vector<std::string> structure;
};

// The index in this table is the handle, so 0 is a valid handle. A freed slot stays as a null
// pointer, which keeps the numbers of the other handles unchanged.
std::vector<std::unique_ptr<Object>> handles;
// One buffer shared by every function that answers through give.
std::string answer;  // the last text answered

// Turns a handle into its object. Negative, too large and freed handles give nullptr, and so does
// an object of another type unless type is 0. The table keeps ownership.
Object* find(int32_t handle, int type)
{
    if (handle < 0 || static_cast<size_t>(handle) >= handles.size() || !handles[handle]) return nullptr;
    if (type && handles[handle]->type != type) return nullptr;
    return handles[handle].get();
}

// Takes ownership and puts the object in the lowest free slot, growing the table only when none is
// free. With handles 0, 1 and 2 in use and 1 then freed, the next object becomes handle 1 again,
// so an old copy of that number now names the new object.
int32_t store(std::unique_ptr<Object> object)
{
    for (size_t i = 0; i < handles.size(); ++i)
        if (!handles[i]) {
            handles[i] = std::move(object);
            return static_cast<int32_t>(i);
        }
    handles.push_back(std::move(object));
    return static_cast<int32_t>(handles.size() - 1);
}

// Copies the text before returning a pointer, so callers may pass a temporary. The pointer holds
// only until the next text is answered; a caller that needs two texts must copy the first.
const char* give(const std::string& text)
{
    answer = text;
    return answer.c_str();
}

// Fills a result from the fixture in file order, which becomes the order of its indexes. The file
// is read again at each run, so a test may change it between runs. Without the variable, or when
// the file can't be opened, the result stays empty.
void readFixture(Object& result)
{
    const char* path = std::getenv("QOR_FAKE_ENGINE_FIXTURE");
    if (!path) return;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const char tag = line[0];
        // Drops the tag and the one character after it, whatever that is. A lone "S" or "R" gives
        // an empty text, which is how a fixture asks for an empty line.
        const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        if (tag == 'S') {
            result.structure.push_back(rest);
        } else if (tag == 'R') {
            result.report.push_back(rest);
        } else {
            Message m;
            // Any tag other than E, W and C lands here as a plain message, not just M.
            m.kind = tag == 'E'   ? MessageKindError
                     : tag == 'W' ? MessageKindWarning
                     : tag == 'C' ? MessageKindComment
                                  : MessageKindMessage;
            int consumed = 0;
            // %n is not counted in the return value, hence the test against 3; a line with fewer
            // numbers is skipped. The blank before %n also swallows the white space ahead of the
            // text. For "E 12 5 3 Missing tag", rest is "12 5 3 Missing tag", consumed becomes 7
            // and the text is "Missing tag".
            if (std::sscanf(rest.c_str(), "%d %d %d %n", &m.line, &m.position, &m.length, &consumed) < 3)
                continue;
            m.text = rest.substr(static_cast<size_t>(consumed));
            result.messages.push_back(m);
        }
    }
}

int count(const Object& result, int kind)
{
    int n = 0;
    for (const Message& m : result.messages) n += m.kind == kind;
    return n;
}

}  // namespace

extern "C" {

// The flags are tested in order, configuration, job, result, and the first match decides the type.
// A refusal returns before store, so it takes up no handle.
QOR_API int32_t QorGetNewHandle(int32_t flags)
{
    auto object = std::make_unique<Object>();
    if (flags & NewHandleConfiguration) {
        if (std::getenv("QOR_FAKE_ENGINE_NO_CONFIG")) return -2;
        object->type = 1;
    } else if (flags & NewHandleJob) {
        object->type = 2;
    } else if (flags & NewHandleResult) {
        object->type = 4;
    } else {
        return -2;
    }
    return store(std::move(object));
}

QOR_API int32_t QorFreeHandle(int32_t handle, int32_t flags)
{
    // This bit frees everything and ignores the handle. The table itself is emptied, so numbering
    // starts again at 0.
    if (flags & 1) {
        handles.clear();
        return 0;
    }
    // An unknown or already freed handle is no error: the number is handed back either way.
    if (find(handle, 0)) handles[handle].reset();
    return handle;
}

QOR_API int32_t QorHandle(int32_t handle, int32_t) { return handle; }

QOR_API int32_t QorGetNumberOfHandles(int32_t)
{
    int32_t n = 0;
    // Counts live objects, not slots, so freed entries waiting for reuse are left out.
    for (const auto& h : handles) n += h != nullptr;
    return n;
}

QOR_API int32_t QorGetFlag(int32_t handle, int32_t id, int32_t mask)
{
    Object* object = find(handle, 0);
    if (!object) return -1;
    // Answers 0 or 1, not the masked bits: flags of 6 with mask 4 give 1. An id never set reads as
    // 0.
    return (object->flags[id] & mask) != 0;
}

QOR_API int32_t QorGetFlag2(int32_t, int32_t) { return 0; }

QOR_API int32_t QorSetFlag(int32_t handle, int32_t id, int32_t mask, int32_t on)
{
    Object* object = find(handle, 0);
    if (!object) return -1;
    // Changes only the bits in mask: a value of 5 with mask 4 switched off becomes 1.
    object->flags[id] = on ? (object->flags[id] | mask) : (object->flags[id] & ~mask);
    return 0;
}

QOR_API int32_t QorSetFlag2(int32_t, int32_t, int32_t) { return 0; }

QOR_API int32_t QorGetIntegerEZ(int32_t handle, int32_t id)
{
    Object* object = find(handle, 0);
    if (!object) return -1;
    // A result's counts are worked out from the loaded rows, so they agree with what the indexed
    // getters return. They win over a number stored under the same id with QorSetInteger.
    if (object->type == 4) {
        switch (id) {
            case ValueErrorCount: return count(*object, MessageKindError);
            case ValueWarningCount: return count(*object, MessageKindWarning);
            case ValueFirstTextLineCount: return static_cast<int32_t>(object->report.size());
            case ValueKeptMessageCount: return static_cast<int32_t>(object->messages.size());
            case ValueSecondTextLineCount: return static_cast<int32_t>(object->structure.size());
            case ValueMessageCount: return count(*object, MessageKindMessage);
            case ValueCommentCount: return count(*object, MessageKindComment);
            default: break;
        }
    }
    auto it = object->integers.find(id);
    return it == object->integers.end() ? 0 : it->second;
}

QOR_API int32_t QorGetInteger(int32_t handle, int32_t id, int32_t* out)
{
    if (!out) return -1;
    *out = ::QorGetIntegerEZ(handle, id);
    // The value is written to out even when it is negative, and a negative value doubles as the
    // returned status.
    return *out < 0 ? *out : 0;
}

QOR_API int32_t QorGetInteger2EZ(int32_t handle, int32_t id, int32_t index)
{
    Object* result = find(handle, 4);
    if (!result) return -1;
    // Structure rows count from 0 and carry no numbers in the fixture, so an existing row answers
    // 0 and any other index -1.
    if (id == ValueStructureLine || id == ValueStructureColumn)
        return index >= 0 && static_cast<size_t>(index) < result->structure.size() ? 0 : -1;
    // Messages count from 1, unlike structure rows. With three messages, 1 to 3 are accepted and 3
    // reads element 2.
    if (index < 1 || static_cast<size_t>(index) > result->messages.size()) return -1;
    const Message& m = result->messages[static_cast<size_t>(index) - 1];
    switch (id) {
        case ValueMessageKind: return m.kind;
        case ValueMessageLine: return m.line;
        case ValueMessageCharPosition: return m.position;
        case ValueMessageCharLength: return m.length;
        case ValueMessageGroupFlags: return 0;
        default: return -1;
    }
}

QOR_API int32_t QorGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t* out)
{
    if (!out) return -1;
    *out = ::QorGetInteger2EZ(handle, id, index);
    return *out < 0 ? *out : 0;
}

QOR_API int32_t QorGetInteger3EZ(int32_t id)
{
    if (id != ValueEngineVersion) return 0;
    const char* version = std::getenv("QOR_FAKE_ENGINE_VERSION");
    // A value that is not a number makes atoi return 0, so the version is then 0.
    return version ? std::atoi(version) : EngineVersionNumber;
}

QOR_API int32_t QorGetInteger3(int32_t id, int32_t* out)
{
    if (!out) return -1;
    *out = ::QorGetInteger3EZ(id);
    // Unlike QorGetInteger, the value is not turned into a status; only a null out fails.
    return 0;
}

QOR_API int32_t QorGetInteger4EZ(int32_t, int32_t, const char*) { return 0; }
QOR_API int32_t QorGetInteger4(int32_t, int32_t, const char*, int32_t* out)
{
    // A null out is accepted here and still reported as success.
    if (out) *out = 0;
    return 0;
}
QOR_API int32_t QorGetInteger5EZ(int32_t, int32_t) { return 0; }
QOR_API int32_t QorGetInteger5(int32_t, int32_t, int32_t* out)
{
    if (out) *out = 0;
    return 0;
}
QOR_API int32_t QorGetInteger6EZ(int32_t, int32_t) { return 0; }
QOR_API int32_t QorGetInteger6(int32_t, int32_t, int32_t* out)
{
    if (out) *out = 0;
    return 0;
}

QOR_API int32_t QorSetInteger(int32_t handle, int32_t id, int32_t value)
{
    Object* object = find(handle, 0);
    if (!object) return -1;
    // Setting this id to 0 empties the collected lines, so a job handle can be used for another
    // document. Other values are only stored.
    if (id == ValueJobClearDocument && value == 0) object->lines.clear();
    object->integers[id] = value;
    return 0;
}

QOR_API int32_t QorSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value)
{
    // Only the line of an existing message can be changed; later reads through QorGetInteger2EZ
    // see the new number.
    Object* result = find(handle, 4);
    if (!result || id != ValueMessageLine || index < 1 ||
        static_cast<size_t>(index) > result->messages.size())
        return -1;
    result->messages[static_cast<size_t>(index) - 1].line = value;
    return 0;
}

QOR_API int32_t QorSetInteger3(int32_t, int32_t) { return 0; }
QOR_API int32_t QorSetInteger6(int32_t, int32_t, int32_t) { return 0; }
QOR_API int32_t QorSetPointer(int32_t, intptr_t) { return 0; }

QOR_API const char* QorGetString(int32_t handle, int32_t id)
{
    Object* object = find(handle, 0);
    if (!object) return nullptr;
    // These fixed answers come before the stored texts, so a text set under one of these ids is
    // kept but not returned.
    switch (id) {
        case ValueDefaultConfigFile: return give("fake.cfg");
        case ValueDatabaseVersion: return give("3.5000");
        case ValueProxyPort: return give("80");
        default: break;
    }
    auto it = object->texts.find(id);
    // An id never set gives an empty text; nullptr is kept for an unknown handle.
    return give(it == object->texts.end() ? std::string() : it->second);
}

QOR_API const char* QorGetString2(int32_t handle, int32_t id, int32_t index)
{
    Object* result = find(handle, 4);
    if (!result) return nullptr;
    const auto line = [&](const std::vector<std::string>& lines) -> const char* {
        // Report and structure lines count from 0, while the messages below count from 1.
        if (index < 0 || static_cast<size_t>(index) >= lines.size()) return nullptr;
        return give(lines[static_cast<size_t>(index)]);
    };
    switch (id) {
        case ValueFirstTextLine: return line(result->report);
        case ValueSecondTextLine: return line(result->structure);
        case ValueMessageText:
        case ValueMessageSecondText:
            if (index < 1 || static_cast<size_t>(index) > result->messages.size()) return nullptr;
            // An existing message has an empty second text, which differs from the nullptr of an
            // index out of range.
            return give(id == ValueMessageText ? result->messages[static_cast<size_t>(index) - 1].text
                                               : std::string());
        default: return nullptr;
    }
}

// This text is fixed and does not follow QOR_FAKE_ENGINE_VERSION.
QOR_API const char* QorGetString3(int32_t id) { return id == ValueVersionText ? give("3.5000") : nullptr; }
QOR_API const char* QorGetString4(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
QOR_API const char* QorGetString5(int32_t, int32_t) { return nullptr; }

QOR_API const char* QorGetString6(int32_t id, int32_t kind)
{
    static const char* const names[] = {"Error", "Warning", "Comment", "Message", "Default"};
    if (id != ValueMessageKindName || kind < 1 || kind > 5) return nullptr;
    // Kinds count from 1, so kind 2 gives "Warning".
    return give(names[kind - 1]);
}

// Document lines are appended across calls, while a text under any other id replaces the earlier
// one. A null text counts as empty.
QOR_API int32_t QorSetString(int32_t handle, int32_t id, const char* text)
{
    Object* object = find(handle, 0);
    if (!object) return -1;
    if (id == ValueAddDocumentLine) {
        // As the engine does: a text of many lines, each ended by a line feed (with or without
        // a CR before it), is cut into its lines.
        std::string rest = text ? text : "";
        size_t from = 0;
        // The comparison yields 1 when a CR precedes the line feed and shortens the piece by it.
        // In "a\r\nb" the line feed is at 2, so the length is 2 - 0 - 1 and "a" is stored; from
        // becomes 3. Testing lf > from first keeps an empty line from looking at the character
        // before its own start.
        for (size_t lf; (lf = rest.find('\n', from)) != std::string::npos; from = lf + 1)
            object->lines.push_back(rest.substr(from, lf - from - (lf > from && rest[lf - 1] == '\r')));
        // Adds what follows the last line feed. "a\n" leaves nothing over and adds no empty line
        // at the end, whereas from still at 0 means no line feed was found, so an empty text adds
        // one empty line.
        if (from < rest.size() || from == 0) object->lines.push_back(rest.substr(from));
    } else
        object->texts[id] = text ? text : "";
    return 0;
}

QOR_API int32_t QorSetString3(int32_t, const char*) { return 0; }
QOR_API int32_t QorSetString7(int32_t, int32_t, const char*) { return 0; }

QOR_API int32_t QorHTMLConfiguration(int32_t, int32_t handle, int32_t)
{
    // Only checks that the handle is a configuration and hands it back; the settings stay as they
    // were.
    return find(handle, 1) ? handle : -1;
}

QOR_API int32_t QorReadFromRegistry(int32_t handle, int32_t) { return find(handle, 1) ? handle : -1; }
QOR_API int32_t QorWriteToRegistry(int32_t, int32_t handle, int32_t) { return find(handle, 1) ? handle : -1; }
QOR_API int32_t QorOpenValidatorOptions(int32_t, int32_t handle, int32_t) { return find(handle, 1) ? 0 : -1; }
QOR_API int32_t QorOpenConfigurationEditor(int32_t, int32_t, int32_t) { return -3; }

// The configuration is checked before the job, so two bad handles give -2. Neither one shapes the
// result, which comes from the fixture alone. The new handle belongs to the caller until
// QorFreeHandle, and the job stays usable.
QOR_API int32_t QorRunJob(int32_t, int32_t configuration, int32_t job, int32_t)
{
    if (!find(configuration, 1)) return -2;
    Object* source = find(job, 2);
    if (!source) return -1;
    if (const char* record = std::getenv("QOR_FAKE_ENGINE_RECORD")) {
        // Opened for appending, so the documents of several runs follow one another with nothing
        // between them. A test that wants one run must start with an empty file.
        std::ofstream out(record, std::ios::app);
        for (const std::string& line : source->lines) out << line << '\n';
    }
    auto result = std::make_unique<Object>();
    result->type = 4;
    readFixture(*result);
    return store(std::move(result));
}

QOR_API int32_t QorSpellCheck(int32_t) { return -6; }
#ifndef QOR_FAKE_ENGINE_LACKING
QOR_API int32_t QorSpellCheck2(int32_t, int32_t, int32_t) { return -6; }
#endif

}  // extern "C"
