// The engine's log file.
#include "engine/logfile.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/checks.h"
#include "engine/configclass.h"
#include "engine/configoptions.h"
#include "engine/messagecatalog.h"
#include "engine/msgstore.h"
#include "engine/reporttexts.h"
#include "engine/validateargs.h"
#include "foundation/datetimehelpers.h"
#include "foundation/filestore.h"
#include "platform/heldfolder.h"
#include "platform/uiservice.h"

namespace {

const char* tableText(int entry)
{
    const char* text = getMessageTableText(entry);
    return text ? text : "";
}

}  // namespace

int buildLogRecord(ValidateArgsClass* run, FileStore* record)
{
    MsgStore* messages = run ? run->getMessages() : nullptr;
    if (!record || !messages) return 0;
    FileStore* document = run->getDocument();
    const int lines = document ? document->getNumberOfLines() : 0;
    const char* input = run->getInputName();
    const char* output = run->getOutputName();

    writeSeparator(record);
    addReportPiece(record, std::string(), 0);
    if (messages->getErrorCount() > 0 || messages->getWarningCount() > 0)
        addReportPiece(record, tableText(MsgTextLogHasProblems), 0);
    // The date and the time live in static buffers of their own; copy them before the next call.
    const std::string today = getDateText(nullptr);
    const std::string now = getTimeText(nullptr);
    addReportPiece(record, formatReportText(tableText(MsgTextLogValDate), today.c_str()), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogValTime), now.c_str()), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogDocument), input), 0);
    const char* fileDate = nullptr;
    const char* fileTime = nullptr;
    if (documentFileTimes(document, input, &fileDate, &fileTime))
        addReportPiece(record, formatReportText(tableText(MsgTextLogDocDateTime), fileDate, fileTime), 0);
    if (*output) addReportPiece(record, formatReportText(tableText(MsgTextLogOutput), output), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogLines), lines), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogErrors), messages->getErrorCount()), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogWarnings), messages->getWarningCount()), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogComments), messages->getCommentCount()), 0);
    addReportPiece(record, formatReportText(tableText(MsgTextLogMessages), messages->getMessageCount()), 0);

    const int errors = run->testOption(OptionWordLogging, LoggingBits::LogErrorMessages);
    const int warnings = run->testOption(OptionWordLogging, LoggingBits::LogWarningMessages);
    if (!errors && !warnings) return 1;
    const int withLines = run->testOption(OptionWordLogging, LoggingBits::IncludeHTMLInLog);
    ConfigClass* config = run->getRunConfig();
    const int width = config ? config->Validator.LineLength : DefaultLineLength;

    // The listing restarts the report numbers: the log numbers its errors and warnings from 1,
    // and the messages it leaves out are not counted.
    messages->outputCursor = 0;
    if (messages->getKeptCount() > 0)
        writeMessage(messages->getKeptMessage(0), nullptr, MessageFormResetNumbers, 0, 0);
    int last = 0;
    for (; messages->outputCursor < messages->getKeptCount(); ++messages->outputCursor) {
        SingleMsgStore* message = messages->getKeptMessage(messages->outputCursor);
        if (!message) continue;
        const bool listed = (message->isError() && errors) || (message->isWarning() && warnings);
        if (!listed) continue;
        const int line = message->location.getLine();
        if (withLines && line != last) {
            writeNumberedLines(record, line, line);
            last = line;
        }
        writeMessage(message, record, MessageFormReadable, width, 0);
    }
    return 1;
}

int appendLogRecord(const char* fileName, const FileStore& record, std::string* why)
{
    if (!fileName || !*fileName) return 0;
    std::string bytes;
    const int count = record.getNumberOfLines();
    for (int i = 0; i < count; ++i) {
        const char* line = record.getLineText(i);
        if (line) bytes += line;
        bytes += "\r\n";
    }

    // The log name is often in a shared folder: another user's link there, at the name or on
    // the way, must not make the record (page text among it) land in one of the person's files.
    const qor::platform::HeldName at = qor::platform::holdName(fileName);
    std::string refusal;
    int fd = qor::platform::openLeafForAppend(at, 0666, &refusal);
    if (fd < 0) {
        if (why) *why = "The log file \"" + std::string(fileName) + "\" " + refusal + ".";
        return 0;
    }
    struct stat before;
    if (::fstat(fd, &before) != 0) {
        ::close(fd);
        return 0;
    }
    // One write per record, so that records of different runs never interleave.
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    bool ok = written == static_cast<ssize_t>(bytes.size());
    if (!ok && written > 0) {
        // A short write (a full disk): take the partial record out again.
        if (::ftruncate(fd, before.st_size) != 0) {
            // Nothing more can be done; the failure is reported below.
        }
    }
    if (::close(fd) != 0) ok = false;
    if (!ok && why) *why = "The log file \"" + std::string(fileName) + "\" could not be written.";
    return ok ? 1 : 0;
}

int writeLogFile()
{
    ValidateArgsClass* run = getCurrentRun();
    if (!run) return 0;
    if (!run->testOption(OptionWordLogging, LoggingBits::EnableLogging)) return 1;
    ConfigClass* config = run->getRunConfig();
    FileStore record;
    if (!buildLogRecord(run, &record)) return 0;
    std::string why;
    if (!appendLogRecord(config ? config->Log.LogFileName.getString() : nullptr, record, &why)) {
        using namespace qor::platform;
        const std::string text = why.empty() ? std::string(tableText(MsgTextLogWriteFailed))
                                             : why + " " + tableText(MsgTextLogWriteFailed);
        uiService().messageBox(static_cast<uint32_t>(run->window), tableText(MsgTextLogWriteFailedCaption),
                               text.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 0;
    }
    return 1;
}
