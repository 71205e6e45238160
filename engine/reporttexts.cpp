// The report of a validation run, written into the result's first text.
#include "engine/reporttexts.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/checks.h"
#include "engine/configoptions.h"
#include "engine/interpreter.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "foundation/allocation.h"
#include "foundation/datetimehelpers.h"
#include "foundation/filestore.h"
#include "platform/heldfolder.h"

namespace {

const char* const SeparatorText = "\n--------------------------------------------------\n";

const char* tableText(int entry)
{
    const char* text = getMessageTableText(entry);
    return text ? text : "";
}

int documentLineCount(ValidateArgsClass* run)
{
    FileStore* document = run ? run->getDocument() : nullptr;
    return document ? document->getNumberOfLines() : 0;
}

int lineLength(ValidateArgsClass* run) { return run ? run->getReportLineLength() : DefaultLineLength; }

int typeCount(StructureStore* structure, int type)
{
    int count = structure ? structure->getTypeCounter(type) : 0;
    return count > 0 ? count : 0;
}

int isKeyValueReport(ValidateArgsClass* run) { return (run->getJobFlags() & JobFlagKeyValueReport) ? 1 : 0; }

}  // namespace

// ---- Shared with the log record -------------------------------------------------------------

namespace {

// Numbers are written as the C locale writes them (a '.' before the decimals), whatever
// locale the host process set: the thread formats in the C locale and is given its own back.
class CLocaleFormatting {
public:
    CLocaleFormatting()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        previous = cLocale ? uselocale(cLocale) : locale_t(nullptr);
    }
    ~CLocaleFormatting()
    {
        if (previous) uselocale(previous);
    }
    CLocaleFormatting(const CLocaleFormatting&) = delete;
    CLocaleFormatting& operator=(const CLocaleFormatting&) = delete;

private:
    locale_t previous;
};

}  // namespace

std::string formatReportText(const char* format, ...)
{
    if (!format) return std::string();
    const CLocaleFormatting cLocale;
    char small[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return std::string();
    if (length < static_cast<int>(sizeof small)) return std::string(small, static_cast<size_t>(length));
    // Names from the job (the input file) have no bound: format again at the full length.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(length));
    return text;
}

void addReportPiece(FileStore* target, const std::string& text, int leaveOpen)
{
    // A line that cannot be added is left out; the report goes on without it.
    if (target) target->addLine(text.c_str(), leaveOpen ? 1 : 0);
}

int documentFileTimes(const FileStore* document, const char* fileName, const char** dateText,
                      const char** timeText)
{
    struct timespec written;
    if (document && document->getFileTime(&written)) {
        getFileDateTime(written, dateText, timeText);
        return 1;
    }
    if (!fileName || !*fileName) return 0;
    // A text handed over under its file's name: that file's times, looked at through the door
    // (another user's link there is no file of the page's, and its times are not told).
    const qor::platform::HeldName at = qor::platform::holdName(fileName);
    struct stat st;
    if (!at.ok() || at.link.foreign || !qor::platform::statLeaf(at, &st) || !S_ISREG(st.st_mode)) return 0;
    getFileDateTime(st.st_mtim, dateText, timeText);
    return 1;
}

// ---- Pieces ---------------------------------------------------------------------------------

const char* getSeparatorText() { return SeparatorText; }

int writeSeparator(FileStore* target)
{
    if (!target) return 0;
    return target->addLine(SeparatorText, 0) == 0 ? 1 : 0;
}

int isValidLineRange(int from, int to)
{
    int count = documentLineCount(getCurrentRun());
    return (from >= 1 && from <= to && to <= count) ? 1 : 0;
}

namespace {

// Tabs count as one column each in the messages, so they are shown as one blank.
void showTabsAsBlanks(char* text, size_t length)
{
    for (char* tab = static_cast<char*>(std::memchr(text, '\t', length)); tab;
         tab = static_cast<char*>(std::memchr(tab + 1, '\t', length - static_cast<size_t>(tab + 1 - text))))
        *tab = ' ';
}

// Where a message's line stands above it in the report: the whole line, or a piece of it
// (from its character `first`, after `lead` characters that say it was cut, to `last`).
struct ShownPiece {
    int first = 1;
    int lead = 0;
    int last = INT_MAX;
};

// The characters a long line shows on either side of a message shown with it again: the
// report's width, within what the options dialog takes for it.
int pieceReach(int width)
{
    return width < MinLineLength ? MinLineLength : width > MaxLineLength ? MaxLineLength : width;
}

const char* const CutMark = "...";
const int CutMarkLength = 3;

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A line shown again for a further message on it: when it is longer than twice the reach, a
// piece of that size around the message's column (widened to whole UTF-8 characters), with a
// cut mark at each end where the line goes on; else the whole line as writeNumberedLines
// shows it. So a line with many messages costs the report a bounded piece per message, not the
// line each time. 0 for a line outside the document.
int writeLinePieceAround(FileStore* target, int line, int column, int width, ShownPiece& piece)
{
    piece = ShownPiece();
    if (!target || !isValidLineRange(line, line)) return 0;
    FileStore* document = getCurrentRun()->getDocument();
    const char* text = document->getLineText(line - 1);
    const int length = text ? document->getLineLength(line - 1) : 0;
    const int reach = pieceReach(width);
    if (length <= 2 * reach) return writeNumberedLines(target, line, line);

    // The window of 2 * reach characters with the column in its middle, moved to lie within
    // the line.
    const int at = column > 0 ? std::min(column, length) : 1;
    int first = std::max(1, std::min(at - reach, length - 2 * reach + 1));
    int last = first + 2 * reach - 1;
    while (first > 1 && continuesCharacter(text[first - 1])) --first;
    while (last < length && continuesCharacter(text[last])) ++last;
    piece.first = first;
    piece.lead = first > 1 ? CutMarkLength : 0;
    piece.last = last;

    std::string shown = formatReportText("%4d: ", line);
    if (first > 1) shown += CutMark;
    const size_t start = shown.size();
    shown.append(text + first - 1, static_cast<size_t>(last - first + 1));
    // One report line, whatever the piece holds: line ends and a NUL show as a blank, and so
    // does a tab, which counts one column.
    for (size_t i = start; i < shown.size(); ++i) {
        if (shown[i] == '\t' || shown[i] == '\n' || shown[i] == '\r' || shown[i] == '\0') shown[i] = ' ';
    }
    if (last < length) shown += CutMark;
    addReportPiece(target, std::string(), 0);
    addReportPiece(target, shown, 0);
    return 1;
}

}  // namespace

int writeNumberedLines(FileStore* target, int from, int to)
{
    if (!target || !isValidLineRange(from, to)) return 0;
    FileStore* document = getCurrentRun()->getDocument();
    addReportPiece(target, std::string(), 0);
    // Each line is the number right-aligned in four places (the range starts at 1), ": ",
    // then the document line. The number is kept as its digits and counted up in place from
    // one line to the next. Lines that cannot be written in place are built in one buffer,
    // grown to the longest.
    const size_t prefixRoom = 24;
    char prefix[prefixRoom + 1];
    char* const end = prefix + prefixRoom;
    *end = '\0';
    char* const numberEnd = end - 2;
    end[-2] = ':';
    end[-1] = ' ';
    char* number = numberEnd;
    for (int rest = from; rest > 0 || number == numberEnd; rest /= 10)
        *--number = static_cast<char>('0' + rest % 10);
    char* buffer = nullptr;
    size_t room = 0;
    for (int i = from; i <= to; ++i) {
        if (i != from) {
            char* digit = numberEnd - 1;
            while (digit >= number && *digit == '9') *digit-- = '0';
            if (digit >= number)
                ++*digit;
            else
                *--number = '1';
        }
        char* first = number;
        for (int digits = static_cast<int>(numberEnd - number); digits < 4; ++digits) *--first = ' ';
        const size_t prefixLength = static_cast<size_t>(end - first);
        const char* line = document->getLineText(i - 1);
        // Measured and looked through for a line end in one pass.
        const char* lineEnd = line ? strchrnul(line, '\n') : nullptr;
        size_t lineLength = line ? static_cast<size_t>(lineEnd - line) : 0;
        const bool plain = !line || *lineEnd == '\0';
        if (!plain) lineLength += std::strlen(lineEnd);
        // The usual line is written straight into its place in the report. One that holds a
        // line end or ends in a CR (a line written into directly) is added the general way,
        // which cuts it as any added text is cut.
        if (plain && lineLength < static_cast<size_t>(INT_MAX) - prefixRoom &&
            (lineLength == 0 || line[lineLength - 1] != '\r')) {
            char* place = target->addLineRoom(static_cast<int>(prefixLength + lineLength));
            if (place) {
                std::memcpy(place, first, prefixLength);
                char* const text = place + prefixLength;
                if (lineLength) std::memcpy(text, line, lineLength);
                showTabsAsBlanks(text, lineLength);
                continue;
            }
        }
        if (prefixLength + lineLength + 1 > room) {
            const size_t wanted = prefixLength + lineLength + 1 + 64;
            char* grown = static_cast<char*>(qor::memory::reallocate(buffer, wanted));
            if (grown) {
                buffer = grown;
                room = wanted;
            } else {
                lineLength = 0;  // no room for the line: its number alone
                if (room < prefixRoom) {
                    target->addLine(first, static_cast<int>(prefixLength), 0);
                    continue;
                }
            }
        }
        std::memcpy(buffer, first, prefixLength);
        char* const text = buffer + prefixLength;
        if (lineLength) std::memcpy(text, line, lineLength);
        text[lineLength] = '\0';
        showTabsAsBlanks(text, lineLength);
        target->addLine(buffer, static_cast<int>(prefixLength + lineLength), 0);
    }
    std::free(buffer);
    // The document is left at the last line shown, as reading each line would leave it.
    document->getLine(to - 1);
    return 1;
}

int writeWrapped(FileStore* target, const char* text, int width)
{
    if (!target || width < 1) return 0;
    const std::string copy = text ? text : "";
    const size_t length = copy.size();
    const size_t w = static_cast<size_t>(width);
    auto breakable = [&](size_t at) { return at >= length || copy[at] == ' ' || copy[at] == '\t'; };
    size_t s = 0;
    for (;;) {
        size_t e = (length - s > w) ? s + w : length;
        while (e > s && !breakable(e)) --e;
        if (e < length && (copy[e] == ' ' || copy[e] == '\t')) {
            // Break at the blank; it belongs to neither line.
            addReportPiece(target, copy.substr(s, e - s), 0);
            s = e + 1;
            continue;
        }
        if (e == s) {
            if (s >= length) break;
            // A word longer than the width: break it hard.
            addReportPiece(target, copy.substr(s, w), 0);
            s += w;
            continue;
        }
        addReportPiece(target, copy.substr(s), 0);
        break;
    }
    return 1;
}

// ---- One message ----------------------------------------------------------------------------

namespace {

int writeReadableMessage(SingleMsgStore* message, FileStore* target, int width, int marker,
                         const ShownPiece& piece = ShownPiece())
{
    MsgStore* store = message->owner;
    const MessagePlace& place = message->location;
    const int line = place.getLine();
    const int column = place.getColumn();
    const std::string where =
        column > 0 ? formatReportText("%d:%d", line, column) : formatReportText("%d", line);

    int numberIndex;
    int heading;
    bool withPlace = true;
    switch (message->severity) {
        case SeverityPlaceError:
            numberIndex = MsgStore::ReportErrors;
            heading = line > 0 ? MsgTextHeadingError : MsgTextHeadingErrorNoLine;
            withPlace = line > 0;
            break;
        case SeverityTagError:
            numberIndex = MsgStore::ReportErrors;
            heading = MsgTextHeadingTagError;
            break;
        case SeverityPlaceWarning:
            numberIndex = MsgStore::ReportWarnings;
            heading = line > 0 ? MsgTextHeadingWarning : MsgTextHeadingWarningNoLine;
            withPlace = line > 0;
            break;
        case SeverityTagWarning:
            numberIndex = MsgStore::ReportWarnings;
            heading = MsgTextHeadingTagWarning;
            break;
        case SeverityComment:
            numberIndex = MsgStore::ReportComments;
            heading = MsgTextHeadingComment;
            withPlace = false;
            break;
        case SeverityMessage:
            numberIndex = MsgStore::ReportMessages;
            heading = line > 0 ? MsgTextHeadingMessage : MsgTextHeadingMessageNoLine;
            withPlace = line > 0;
            break;
        default: return 0;
    }

    if (marker && column > 0) {
        // Under a numbered document line ("%4d: " is six wide) the first bar stands under the
        // message's first character.
        // Under a piece of the line, the bars stand under the span's characters in it.
        const int shownColumn = std::max(column, piece.first) - piece.first + 1 + piece.lead;
        int span = place.getLength() > 0 ? place.getLength() : 1;
        if (piece.last != INT_MAX) span = std::max(1, std::min(span, piece.last - std::max(column, piece.first) + 1));
        std::string markerLine(static_cast<size_t>(shownColumn) + 5, '-');
        markerLine.append(static_cast<size_t>(span), '|');
        addReportPiece(target, markerLine, 0);
    }
    addReportPiece(target, std::string(), 0);
    int number = ++store->reportNumbers[numberIndex];
    std::string headingText = withPlace ? formatReportText(tableText(heading), number, where.c_str())
                                        : formatReportText(tableText(heading), number);
    int headingDone = writeWrapped(target, headingText.c_str(), width);
    int textDone = writeWrapped(target, message->text.getString(), width);
    return (headingDone && textDone) ? 1 : 0;
}

int writeKeyValueMessage(SingleMsgStore* message, FileStore* target)
{
    const char* type;
    if (message->isError())
        type = "MESSAGETYPE=ERROR";
    else if (message->isWarning())
        type = "MESSAGETYPE=WARNING";
    else if (message->severity == SeverityComment)
        type = "MESSAGETYPE=COMMENT";
    else if (message->severity == SeverityMessage)
        type = "MESSAGETYPE=MESSAGE";
    else
        return 0;
    addReportPiece(target, type, 0);
    // The running number given when the message was made, not its catalog number.
    addReportPiece(target, formatReportText("MESSAGENUMBER=%d", message->runningNumber), 0);
    const MessagePlace& place = message->location;
    if (message->severity != SeverityComment && place.getLine() > 0) {
        addReportPiece(target, formatReportText("LINENUMBER=%d", place.getLine()), 0);
        if (place.getColumn() > 0) {
            addReportPiece(target, formatReportText("CHARLOCATION=%d", place.getColumn()), 0);
            if (place.getLength() > 0)
                addReportPiece(target, formatReportText("CHARLOCATIONLENGTH=%d", place.getLength()), 0);
        }
    }
    std::string text = "MESSAGE=";
    text += message->text.getString();
    addReportPiece(target, text, 0);
    return 1;
}

}  // namespace

int writeMessage(SingleMsgStore* message, FileStore* target, int form, int width, int marker)
{
    if (!message || !message->owner) return 0;
    switch (form) {
        case MessageFormReadable: return target ? writeReadableMessage(message, target, width, marker) : 0;
        case MessageFormKeyValue: return target ? writeKeyValueMessage(message, target) : 0;
        case MessageFormResetNumbers:
            for (int& n : message->owner->reportNumbers) n = 0;
            return 1;
        default: return 0;
    }
}

// ---- The report -----------------------------------------------------------------------------

int writeReportHeader()
{
    ValidateArgsClass* run = getCurrentRun();
    FileStore* report = run ? run->getReportText() : nullptr;
    if (!report) return 0;
    FileStore* document = run->getDocument();
    const int size = document ? document->getTextSize(0) : 0;
    const char* input = run->getInputName();

    if (isKeyValueReport(run)) {
        addReportPiece(report, "VALIDATOR=Qor ZEVE Rezevazev Lite\n", 0);
        addReportPiece(report, formatReportText("VERSION=%s", EngineVersionText), 0);
        addReportPiece(report, formatReportText("FILENAME=%s", input), 0);
        addReportPiece(report, formatReportText("BYTESIZE=%d", size), 0);
        return 1;
    }

    writeSeparator(report);
    addReportPiece(report, std::string(), 0);
    std::string title = tableText(MsgTextReportTitle);
    title += EngineVersionText;
    addReportPiece(report, title, 0);
    addReportPiece(report, formatReportText(tableText(MsgTextChecking), input, size), 0);
    const char* fileDate = nullptr;
    const char* fileTime = nullptr;
    if (documentFileTimes(document, input, &fileDate, &fileTime))
        addReportPiece(report, formatReportText(tableText(MsgTextFileDate), fileDate, fileTime), 0);
    // Both texts live in static buffers of their own; copy them before the next call.
    const std::string today = getDateText(nullptr);
    const std::string now = getTimeText(nullptr);
    addReportPiece(report, formatReportText(tableText(MsgTextFileChecked), today.c_str(), now.c_str()), 1);
    addReportPiece(report, "\n\n", 0);
    return 1;
}

int writeReportStatistics()
{
    ValidateArgsClass* run = getCurrentRun();
    FileStore* report = run ? run->getReportText() : nullptr;
    MsgStore* messages = run ? run->getMessages() : nullptr;
    if (!report || !messages) return 0;
    StructureStore* structure = run->getStructure();
    const int lines = documentLineCount(run);
    const int ignored = run->getCounter(CounterLinesIgnored);
    const int checked = run->lineLocation.getSecondLine() - ignored;
    const int tags = typeCount(structure, StructureStartTag) - run->getCounter(CounterNotContent);
    const int closingTags = typeCount(structure, StructureClosingTag);
    const int entities = typeCount(structure, StructureEntity);
    const int showEntities = run->testOption(OptionWordEntity, EntityBits::ValidateEntities);
    const int showServer = run->testOption(OptionWordValidator, ValidatorBits::IgnoreTextInPercents);
    const int servers = run->getCounter(CounterServerSections);
    const int htmlComments = run->getCounter(CounterComments);
    const double percentChecked = lines > 0 ? checked * 100.0 / lines : 0.0;
    const double percentClosed = tags > 0 ? closingTags * 100.0 / tags : 0.0;

    if (isKeyValueReport(run)) {
        addReportPiece(report, formatReportText("LINESCHECKED=%d", checked), 0);
        if (lines > 0)
            addReportPiece(report, formatReportText("PERCENTLINESCHECKED=%4.1f", percentChecked), 0);
        addReportPiece(report, formatReportText("LINESINFILE=%d", lines), 0);
        addReportPiece(report, formatReportText("LINESIGNORED=%d", ignored), 0);
        if (showEntities) addReportPiece(report, formatReportText("NUMBEROFENTITIES=%d", entities), 0);
        addReportPiece(report, formatReportText("NUMBEROFTAGNAMES=%d", tags), 0);
        addReportPiece(report, formatReportText("NUMBEROFCLOSINGTAGS=%d", closingTags), 0);
        if (tags > 0) addReportPiece(report, formatReportText("PERCENTCLOSED=%4.1f", percentClosed), 0);
        if (showServer) addReportPiece(report, formatReportText("SERVERSECTIONS=%d", servers), 0);
        addReportPiece(report, formatReportText("NUMBEROFHTMLCOMMENTS=%d", htmlComments), 0);
        addReportPiece(report, formatReportText("NUMBEROFVALIDATORCOMMENTS=%d", messages->getCommentCount()),
                       0);
        addReportPiece(report, formatReportText("NUMBEROFMESSAGES=%d", messages->getMessageCount()), 0);
        addReportPiece(report, formatReportText("NUMBEROFERRORS=%d", messages->getErrorCount()), 0);
        addReportPiece(report, formatReportText("NUMBEROFWARNINGS=%d", messages->getWarningCount()), 0);
        addReportPiece(report, formatReportText("MAXMESSAGECHARS=%d", messages->getLongestTextLength()), 0);
        return 1;
    }

    ValidationHost* host = getValidationHost();
    const double seconds = host && run->result ? host->getElapsedSeconds(run->result) : 0.0;
    Interpreter* interpreter = run->getInterpreter();
    const int programs = interpreter ? interpreter->getProgramsRun() : 0;

    if (messages->getErrorCount() == 0 && messages->getWarningCount() == 0)
        addReportPiece(report, tableText(MsgTextNoErrorsOrWarnings), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextLinesChecked), checked, seconds), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextProgramsRun), programs), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextLinesInDocument), lines), 1);
    if (lines > 0)
        addReportPiece(report, formatReportText(tableText(MsgTextPercentLinesChecked), percentChecked), 0);
    else
        addReportPiece(report, std::string(), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextLinesIgnored), ignored), 0);
    if (showEntities)
        addReportPiece(report, formatReportText(tableText(MsgTextCharacterEntities), entities), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextTags), tags), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextClosingTags), closingTags), 1);
    if (tags > 0)
        addReportPiece(report, formatReportText(tableText(MsgTextPercentTagsClosed), percentClosed), 0);
    else
        addReportPiece(report, std::string(), 0);
    if (showServer) addReportPiece(report, formatReportText(tableText(MsgTextServerSections), servers), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextHtmlComments), htmlComments), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextValidatorComments), messages->getCommentCount()),
                   0);
    addReportPiece(report, formatReportText(tableText(MsgTextMessages), messages->getMessageCount()), 0);
    addReportPiece(report, formatReportText(tableText(MsgTextErrors), messages->getErrorCount()), 1);
    if (messages->getFirstErrorLine() > 0)
        addReportPiece(report, formatReportText(tableText(MsgTextFirstInLine), messages->getFirstErrorLine()),
                       1);
    // The warnings text begins with "\n", which ends the errors line.
    addReportPiece(report, formatReportText(tableText(MsgTextWarnings), messages->getWarningCount()), 1);
    if (messages->getFirstWarningLine() > 0)
        addReportPiece(report,
                       formatReportText(tableText(MsgTextFirstInLine), messages->getFirstWarningLine()), 1);
    addReportPiece(report, std::string(), 0);
    writeSeparator(report);
    return 1;
}

int writeMessageListing()
{
    ValidateArgsClass* run = getCurrentRun();
    FileStore* report = run ? run->getReportText() : nullptr;
    MsgStore* messages = run ? run->getMessages() : nullptr;
    if (!report || !messages) return 0;
    const int lines = documentLineCount(run);
    const int keyValue = isKeyValueReport(run);
    const int withDocument = run->testOption(OptionWordOutput, OutputBits::IncludeHTML);
    const int atBottom = run->testOption(OptionWordOutput, OutputBits::ShowMessagesAtBottom);
    const int whole = !keyValue && withDocument && atBottom;
    const int interleave = !keyValue && withDocument && !atBottom;
    const int width = lineLength(run);

    messages->outputCursor = 0;
    if (whole) {
        writeNumberedLines(report, 1, lines);
        writeSeparator(report);
    }
    if (messages->getKeptCount() > 0)
        writeMessage(messages->getKeptMessage(0), nullptr, MessageFormResetNumbers, 0, 0);

    int printed = 0;
    for (; messages->outputCursor < messages->getKeptCount(); ++messages->outputCursor) {
        SingleMsgStore* message = messages->getKeptMessage(messages->outputCursor);
        if (!message) continue;
        const int comment = message->isComment();
        const int line = message->location.getLine();
        if (!comment) {
            if (interleave && printed < line && writeNumberedLines(report, printed + 1, line - 1))
                printed = line - 1;
        } else if (interleave && printed < lines && writeNumberedLines(report, printed + 1, lines)) {
            printed = lines;
        }
        if (keyValue) {
            writeMessage(message, report, MessageFormKeyValue, 0, 0);
        } else {
            // Each message shows its line, a long one as a piece around the message, the first
            // on the line as every later one: a page of one long line (a minified one) costs
            // the report a bounded piece per message, never the line and a dash line as long.
            ShownPiece piece;
            if (!comment && interleave) {
                if (writeLinePieceAround(report, line, message->location.getColumn(), width, piece))
                    printed = line;
            }
            if (message->owner) writeReadableMessage(message, report, width, interleave, piece);
        }
    }

    if (interleave && printed < lines) writeNumberedLines(report, printed + 1, lines);
    if (!keyValue) writeSeparator(report);
    return 1;
}
