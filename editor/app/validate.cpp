// Driving the validation engine for a document: the engine call wrappers, validation, the text
// tools and their undo.
#include "editor/app/validate.h"

#include "editor/app/document.h"
#include "editor/app/enginebinding.h"
#include "editor/app/mainwindow.h"
#include "editor/app/prgclass.h"
#include "editor/app/prgsource.h"
#include "editor/app/recovery.h"
#include "editor/app/results.h"
#include "editor/app/tablist.h"
#include "editor/app/winhelpers.h"
#include "engine_api/valueids.h"
#include "platform/heldfolder.h"
#include "platform/uiservice.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/configoptions.h"
#include "platform/namedlock.h"

namespace {

// QorRunJob's answer when the configuration holds no tag names; the engine has said so.
const int RunWithoutTagNames = -19;
// QorRunJob's answer when the document file could not be read.
const int RunDocumentUnread = -11;

const char* const SupportSentence =
    " Please contact Velmora support at support@qor.velmora.example if you believe that you've found a bug "
    "or need "
    "assistance.";

void status(const std::string& text) { CurrentMainWindow().SetStatusText(text); }

// The run that says on the status bar that it is going on ("Validating ...", "Processing..."),
// and what the bar says when it fails. The bar must not go on saying the run is under way while a
// box says it failed: a failure box of our own sets the failure text first, and a box the engine
// shows during the run (which may or may not end it) clears the bar first.
struct SaidRun {
    std::string failed;  // empty: a quiet run, which leaves the bar alone
    bool cleared = false;  // emptied for a box of the engine's
    bool failedSaid = false;
    std::thread::id thread = std::this_thread::get_id();
};
SaidRun* saidRun = nullptr;

// Says that the run failed, once.
void sayRunFailed()
{
    if (!saidRun || saidRun->failed.empty() || saidRun->failedSaid) return;
    saidRun->failedSaid = true;
    status(saidRun->failed);
}

// For the life of a run that shows its state on the status bar (none for a quiet run).
class RunOnStatusBar {
public:
    explicit RunOnStatusBar(std::string failed) : outer_(saidRun)
    {
        run_.failed = std::move(failed);
        saidRun = &run_;
    }
    ~RunOnStatusBar() { saidRun = outer_; }
    RunOnStatusBar(const RunOnStatusBar&) = delete;
    RunOnStatusBar& operator=(const RunOnStatusBar&) = delete;
    // The run ended in failure: the bar says so, whatever a box put there meanwhile (the
    // window's boxes show their own text on it).
    void failed()
    {
        if (run_.failed.empty()) return;
        run_.failedSaid = true;
        status(run_.failed);
    }

private:
    SaidRun run_;
    SaidRun* outer_;
};

// The engine's boxes while it runs: one on the run's own thread first empties the status bar,
// whose "Validating ..." the box may be saying the end of. Everything else goes on as it was.
class BoxesDuringRun : public qor::platform::UiService {
public:
    BoxesDuringRun() : inner_(qor::platform::uiService()) { previous_ = qor::platform::setUiService(this); }
    ~BoxesDuringRun() override { qor::platform::setUiService(previous_); }
    BoxesDuringRun(const BoxesDuringRun&) = delete;
    BoxesDuringRun& operator=(const BoxesDuringRun&) = delete;

    int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                   unsigned flags) override
    {
        if (saidRun && !saidRun->failed.empty() && !saidRun->cleared && !saidRun->failedSaid &&
            std::this_thread::get_id() == saidRun->thread) {
            saidRun->cleared = true;
            status(std::string());
        }
        return inner_.messageBox(ownerWindow, caption, text, flags);
    }
    std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override
    {
        return inner_.chooseOpenFile(ownerWindow, title, filter, initialFolder);
    }
    bool attended() const override { return inner_.attended(); }

protected:
    bool launchDocument(const std::string& target) override { return inner_.openDocument(target); }
    bool launchProgram(const std::string& program, const std::vector<std::string>& args) override
    {
        return inner_.startProgram(program, args);
    }

private:
    qor::platform::UiService& inner_;
    qor::platform::UiService* previous_ = nullptr;
};

// A busy cursor for the life of a scope.
struct BusyCursor {
    WindowControl control{WindowControl::RestoreScreenCursor, nullptr, nullptr};
    BusyCursor() { control.SetCursor(crHourGlass); }
};

int currentConfiguration() { return (prg && prg->vol) ? prg->vol->ConfigurationHandle : -1; }

int applicationWindow() { return Application ? int(Application->Handle()) : 0; }

fileinfoclass* currentDocument() { return CurrentMainWindow().GetCurrentDocument(); }

// The bytes a NUL character travels in between the buffer and the engine, both ways: no UTF-8
// text holds them.
const char NulHandedOver[] = "\xC0\x80";

}  // namespace

void ReportEngineFailure(int code, const std::string& reason)
{
    if (code <= 0) return;
    int bit = 1;
    while (bit <= 512 && (code >> 1) >= bit) bit <<= 1;
    std::string caption, text;
    auto call = [&](const char* name, const char* text0) {
        caption = "ZEVE Rezevazev: ";
        caption.append(name).append(" Failed");
        text = text0;
        text += SupportSentence;
    };
    switch (bit) {
        case FailureOpenConfiguration: {
            caption = "ZEVE Rezevazev: Error Opening Configuration File";
            const char* file = EngineApi.QorGetString ? EngineApi.QorGetString(currentConfiguration(),
                                                                               qorapi::ValueDefaultConfigFile)
                                                      : nullptr;
            text =
                std::string("There was an error opening the configuration file \"") + (file ? file : "") +
                "\". The configuration could not be loaded. If ZEVE Rezevazev was trying to load the default "
                "configuration file (for example, at startup) then it may have tried to load an incorrect or "
                "missing "
                "configuration file. Make sure that the default configuration file specifies the correct "
                "file with "
                "full path information in the General tab of the Validator Engine Options.";
            break;
        }
        case FailureConfigurationEditor:
            caption = "ZEVE Rezevazev: Error Opening Configuration Editor";
            text = "The Configuration Editor could not be opened.";
            // With its reason known there is nothing to ask support about.
            if (reason.empty()) text += SupportSentence;
            break;
        case FailureNewHandle:
            caption = "ZEVE Rezevazev: QorGetNewHandle() Failed";
            text = "QorGetNewHandle() or GetNewHandle() failed.";
            text += SupportSentence;
            break;
        case FailureSetInteger: call("QorSetInteger()", "QorSetInteger() failed."); break;
        case FailureRunJob: call("QorRunJob()", "QorRunJob() failed."); break;
        case FailureFreeHandle: call("QorFreeHandle()", "QorFreeHandle() failed."); break;
        case FailureSetString: call("QorSetString()", "QorSetString() failed."); break;
        case FailureGetFlag: call("QorGetFlag()", "QorGetFlag() failed."); break;
        case FailureSetFlag: call("QorSetFlag()", "QorSetFlag() failed."); break;
        default: call("QorSetString3()", "QorSetString3() failed."); break;
    }
    if (!reason.empty()) text += " " + reason;
    sayRunFailed();
    CurrentMainWindow().ShowNotice(text, caption, NoticeError);
}

namespace {
int checked(int r, int code)
{
    if (r < 0) ReportEngineFailure(code);
    return r;
}
}  // namespace

int FreeEngineHandle(int handle, int flags)
{
    if (handle < 0) return 0;
    return checked(EngineApi.QorFreeHandle(handle, flags), FailureFreeHandle);
}

int GetEngineFlag(int handle, int identifier, int bit)
{
    return checked(EngineApi.QorGetFlag(handle, identifier, bit), FailureGetFlag);
}

int NewEngineJob()
{
    const int r = EngineApi.QorGetNewHandle(qorapi::NewHandleJob);
    if (r < 0) {
        ReportEngineFailure(FailureNewHandle);
        return -1;
    }
    return r;
}

int RunEngineJob(int window, int configuration, int job)
{
    // One run at a time, in every program of this user: a run that has to wait for another's
    // lock says so before it waits.
    qor::platform::NamedLock runLock(ProgramConfigClass::SemaphoreNames[ProgramConfigClass::RunJobSemaphore]);
    if (runLock.acquire(0) == qor::platform::LockResult::Acquired)
        runLock.release();
    else
        status("Waiting for another validation run to finish...");
    int result;
    {
        const BoxesDuringRun boxes;
        result = EngineApi.QorRunJob(window, configuration, job, 0);
    }
    // A configuration without tag names, a document that changed while it was read or that is
    // no file, a run that memory ran out for: each was told in the engine's own box, in one
    // plain sentence. One failure, one box.
    if (result == RunWithoutTagNames || result == QOR_RUN_FILE_CHANGED || result == QOR_INTERNAL_FAILURE)
        return result;
    if (result == RunDocumentUnread) {
        // The engine says why for a name that is there; a missing one is the caller's to say.
        const char* name = EngineApi.QorGetString ? EngineApi.QorGetString(job, qorapi::ValueInputName) : nullptr;
        struct stat info;
        const qor::platform::HeldName at = name && *name ? qor::platform::holdName(name) : qor::platform::HeldName();
        const bool missing = name && *name &&
                             (at.ok() ? !qor::platform::statLeaf(at, &info) && errno == ENOENT
                                      : at.error == ENOENT || at.error == ENOTDIR);
        if (missing) {
            sayRunFailed();
            CurrentMainWindow().ShowNotice(std::string("The document \"") + name + "\" cannot be found.",
                                           "ZEVE Rezevazev: Cannot Read Document", NoticeError);
        }
        return result;
    }
    return checked(result, FailureRunJob);
}

int SetEngineInteger(int handle, int identifier, int value)
{
    return checked(EngineApi.QorSetInteger(handle, identifier, value), FailureSetInteger);
}

int SetEngineString(int handle, int identifier, const char* text)
{
    return checked(EngineApi.QorSetString(handle, identifier, text), FailureSetString);
}

int SetEngineFlag(int handle, int identifier, int bit, int on)
{
    return checked(EngineApi.QorSetFlag(handle, identifier, bit, on), FailureSetFlag);
}

namespace {

// The units of the wide page read that were no character and whose U+FFFD still stands where
// it was (moved along by edits): line and character index, in the order of the text.
std::vector<std::pair<int32_t, size_t>> badUnitsStillThere(const TCustomMemoSource& source)
{
    std::vector<std::pair<int32_t, size_t>> places;
    for (const TPosition* end : source.BadUnitEnds) {
        if (end->LineNo < 0 || end->LineNo >= source.GetStrCount()) continue;
        const TLineText& line = source.GetStoredText(end->LineNo);
        const int32_t after = source.GetRealTabIndex(line, end->Column);
        if (after < 1 || size_t(after) > line.size() || line[size_t(after) - 1] != U'\uFFFD') continue;
        places.emplace_back(end->LineNo, size_t(after) - 1);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

}  // namespace

int fileinfoclass::PutTextIntoJob(int job)
{
    int r = SetEngineInteger(job, qorapi::ValueJobClearDocument, 0);
    if (r < 0 || !source) return r < 0 ? r : -1;
    // The lines go over in runs of about 64 KB, each line ended by a line feed (the engine cuts
    // a run into its lines in one pass), instead of one call per line; a run that small stays
    // in the processor's cache. A NUL byte
    // cannot travel in such a text: it goes as the bytes C0 80 that no UTF-8 text holds, and
    // the engine reads it as the file reader reads a NUL byte in a file.
    const size_t RunBytes = size_t(1) << 16;
    std::string run;
    run.reserve(RunBytes + 4096);
    auto send = [&]() {
        if (run.empty()) return 0;
        const int sent = SetEngineString(job, qorapi::ValueAddDocumentLine, run.c_str());
        run.clear();
        return sent;
    };
    const int n = source->GetStrCount();
    const std::vector<std::pair<int32_t, size_t>> bad = badUnitsStillThere(*source);
    auto nextBad = bad.begin();
    for (int i = 0; i < n; ++i) {
        const size_t from = run.size();
        const TLineText& text = source->GetStoredText(i);
        bool marked = false;
        size_t done = 0;
        // A unit of the wide page read that was no character goes as the engine's mark for it,
        // so that the run reports it where it stands, as the file job does.
        for (; nextBad != bad.end() && nextBad->first == i; ++nextBad) {
            text.Sub(done, nextBad->second - done).AppendUtf8(run);
            run += source->BadUnitBits == 32 ? "\xC0\x82" : "\xC0\x81";
            done = nextBad->second + 1;
            marked = true;
        }
        if (!marked)
            text.AppendUtf8(run);
        else if (done < text.size())
            text.Sub(done).AppendUtf8(run);
        if (marked || std::memchr(run.data() + from, '\0', run.size() - from)) {
            std::string line;
            for (size_t k = from; k < run.size(); ++k)
                if (run[k] == '\0')
                    line += NulHandedOver;
                else
                    line.push_back(run[k]);
            run.resize(from);
            // Such a line goes on its own: the engine looks for its marks in single lines only.
            if ((r = send()) < 0) return r;
            r = SetEngineString(job, qorapi::ValueAddDocumentLine, line.c_str());
        } else {
            run.push_back('\n');
            r = run.size() >= RunBytes ? send() : 0;
        }
        // A text cut short is not the document: the run must not report it as validated.
        if (r < 0) return r;
    }
    // The cut last unit of a wide page goes as the U+FFFD the file job reads it as, at the end
    // of the text, and the run is told, so that it reports it as the file job does.
    if (source->CutUnit.empty() || source->Encoding != source->CutUnitEncoding) return send();
    const bool own = n == 0 || source->FinalNewline || run.empty();
    if (!own) run.pop_back();
    run += "\xEF\xBF\xBD\n";
    if ((r = send()) < 0) return r;
    return SetEngineInteger(job, qorapi::ValueJobDocumentEndsInCutUnit, 1);
}

int ValidateDocument(fileinfoclass* document, int flags)
{
    const bool byName = (flags & ValidateByName) != 0;
    if (!byName && !document) return -7;
    if (!prg || !prg->vol) return -7;
    const std::string name = byName ? prg->vol->ToolFileName.getString() : document->filename.getString();
    const bool quiet = (flags & ValidateQuiet) != 0;
    if (!quiet) status("Validating " + name + "...");
    RunOnStatusBar running(quiet ? std::string() : std::string("Validation failed."));
    BusyCursor busy;
    const int job = NewEngineJob();
    if (job < 0) {
        running.failed();
        return -1;
    }
    if (SetEngineInteger(job, qorapi::ValueJobType, qorapi::JobTypeValidate) < 0) {
        running.failed();
        FreeEngineHandle(job, 0);
        return -2;
    }
    bool failed = false;
    auto ok = [&failed](int r) {
        if (r < 0) failed = true;
        return !failed;
    };
    if (flags & ValidateKeepProgress)
        ok(SetEngineFlag(job, qorapi::ValueJobFlags, qorapi::JobFlagHideProgressAtEnd, 0));
    if (!failed) ok(SetEngineFlag(job, qorapi::ValueJobFlags, qorapi::JobFlagStructureTrack, 1));
    if (!failed) ok(SetEngineFlag(job, qorapi::ValueJobFlags, qorapi::JobFlagStructureText, 1));
    if (!byName) {
        if (!failed) ok(document->PutTextIntoJob(job));
        if (!failed) ok(SetEngineFlag(job, qorapi::ValueJobFlags, qorapi::JobFlagBufferText, 1));
        if (!failed)
            ok(SetEngineString(job, qorapi::ValueInputName,
                               document->hasfile ? document->filename.getString() : "[Untitled]"));
    } else {
        if (!failed) ok(SetEngineString(job, qorapi::ValueInputName, name.c_str()));
        for (int bit :
             {qorapi::JobFlagFileJob, qorapi::JobFlagNoCompletionBox2, qorapi::JobFlagNoCompletionBox})
            if (!failed) ok(SetEngineFlag(job, qorapi::ValueJobFlags, bit, 1));
    }
    if (failed) {
        running.failed();
        FreeEngineHandle(job, 0);
        return -6;
    }
    const int result = RunEngineJob(applicationWindow(), currentConfiguration(), job);
    if (result < 0) {
        running.failed();
        FreeEngineHandle(job, 0);
        return -3;
    }
    if (prg->tools) {
        if (byName)
            prg->tools->LastValidateToolFilename = prg->vol->ToolFileName;
        else if (document->hasfile)
            prg->tools->LastValidateToolFilename = document->filename;
    }
    if (byName) {
        // The engine's box said why the report could not be written; the bar must not then show
        // counts as if it had been.
        const bool reportFailed =
            GetEngineFlag(result, qorapi::ValueResultFlags, qorapi::ResultFlagOutputFileFailed) == 1;
        FreeEngineHandle(result, 0);
        FreeEngineHandle(job, 0);
        if (reportFailed) {
            if (!quiet) status("Report not written.");
            return ValidateReportNotWritten;
        }
        return 0;
    }
    // Taking a new result brings the document's file type and line marks up to date itself.
    const bool typeUpdated = document->result != result;
    document->SetResult(result, 1);
    FreeEngineHandle(job, 0);
    if (!typeUpdated) document->UpdateFileType();
    return 0;
}

namespace {

// A line of the engine's output as the buffer keeps it, each NUL back as the character.
TLineText lineFromEngine(const char* text, TLineTextArena* arena)
{
    const char* mark = std::strstr(text, NulHandedOver);
    if (!mark) return TCustomMemoSource::LineFromUtf8(text, arena);
    std::u32string line;
    for (;;) {
        const size_t piece = mark ? size_t(mark - text) : std::strlen(text);
        line += TCustomMemoSource::LineFromUtf8(std::string_view(text, piece)).str();
        if (!mark) break;
        line.push_back(U'\0');
        text = mark + 2;
        mark = std::strstr(text, NulHandedOver);
    }
    return TLineText(line);
}

// Whether the output line `made` (UTF-8) is the document's line `was` unchanged.
bool sameLine(const TLineText& was, const char* made)
{
    std::string text;
    was.AppendUtf8(text);
    if (text.find('\0') == std::string::npos) return text == made;
    std::string handed;
    for (const char c : text)
        if (c == '\0')
            handed += NulHandedOver;
        else
            handed.push_back(c);
    return handed == made;
}

// For each line of the tool's output, the line of the document it was made of, or -1 for a line
// the tool wrote anew. A tool that keeps the number of lines rewrites them one by one; one
// that does not keeps the lines before and after the part it changed.
std::vector<int32_t> linesKept(const TCustomMemoSource& was, int result, int count)
{
    const int32_t before = was.GetStrCount();
    std::vector<int32_t> from(size_t(std::max(count, 0)), -1);
    if (count == before) {
        for (int32_t i = 0; i < count; ++i) from[size_t(i)] = i;
        return from;
    }
    auto made = [result](int i) { return EngineApi.QorGetString2(result, qorapi::ValueFirstTextLine, i); };
    const int32_t shorter = std::min(before, int32_t(count));
    int32_t head = 0;
    for (; head < shorter; ++head) {
        const char* s = made(head);
        if (!s || !sameLine(was.GetStoredText(head), s)) break;
        from[size_t(head)] = head;
    }
    for (int32_t tail = 0; tail < shorter - head; ++tail) {
        const char* s = made(count - 1 - tail);
        if (!s || !sameLine(was.GetStoredText(before - 1 - tail), s)) break;
        from[size_t(count - 1 - tail)] = before - 1 - tail;
    }
    return from;
}

// The tool's output as a new version of `old`; -4 when it cannot be made, -8 when the lists
// refused it (the old version then stays in place, untouched).
int replaceWithToolOutput(fileinfoclass* old, int result)
{
    PointerArrayManager* list = old->filearray;
    PointerArrayManager* undo = old->undofiles;
    if (!list || !undo) return -8;
    const int index = list->getPointerIndex(old);
    old->ReleaseUndoEntries();
    fileinfoclass* made = nullptr;
    try {
        made = new fileinfoclass(nullptr, nullptr);
    } catch (...) {
        return -4;
    }
    made->CopyFrom(old);
    // The tool's output keeps the form the file was read in.
    made->source->Encoding = old->source->Encoding;
    made->source->HasBOM = old->source->HasBOM;
    made->source->FinalNewline = old->source->FinalNewline;
    made->source->OutFormat = old->source->OutFormat;
    // So is what the next save would write that no edit asked for: it is asked about then.
    made->source->MixedLineEnds = old->source->MixedLineEnds;
    made->source->BinaryContent = old->source->BinaryContent;
    // The same name gives the same kind and colouring: the parser is set while the buffer is
    // still empty, so that its later check finds it in place and nothing is coloured or
    // wrapped anew over the whole output.
    made->source->SetSyntaxParser(old->source->GetSyntaxParser());
    // Each output line goes from the engine's UTF-8 straight into the form the buffer keeps,
    // the lines side by side in shared chunks, and straight into the new line store.
    const int n = EngineApi.QorGetIntegerEZ(result, qorapi::ValueFirstTextLineCount);
    // The output's lines are about as long as the lines the tool was given (the first few
    // tell): a large output takes huge pages from its first line on, a small one a small chunk.
    const int sample = std::min(old->source->GetStrCount(), 256);
    size_t sampled = 0;
    for (int k = 0; k < sample; ++k) sampled += old->source->GetStoredText(k).size();
    const size_t expect = sample > 0 && n > 0 ? sampled * size_t(n) / size_t(sample) : 0;
    TLineTextArena arena(expect);
    // A line the tool kept keeps its own line end.
    const TCustomMemoSource& was = *old->source;
    const std::vector<int32_t> from = linesKept(was, result, n);
    int i = 0;
    made->source->LoadLines(size_t(std::max(n, 0)), [&](TLineText& Line) {
        const char* s = i < n ? EngineApi.QorGetString2(result, qorapi::ValueFirstTextLine, i) : nullptr;
        if (!s) return false;
        Line = lineFromEngine(s, &arena);
        ++i;
        return true;
    });
    for (int32_t k = 0; k < made->source->GetStrCount() && size_t(k) < from.size(); ++k)
        if (from[size_t(k)] >= 0)
            made->source->GetStringItem(k)->LineEnd = was.GetStringItem(from[size_t(k)])->LineEnd;
    made->source->SetModified(true);

    int slot = undo->findFreeSlot(1);
    if (slot < 0) slot = undo->getCapacity();
    if (index < 0 || !undo->setPointer(old, slot, 0, 1, 0)) {
        // Nothing moved: the document stays where it is.
        delete made;
        ReportFunctionError(0, "RunTool", "p->vol->undofiles->setPointer() failed");
        return -8;
    }
    if (!list->setPointer(made, index, 0, 0, 1)) {
        undo->setPointer(nullptr, slot, 0, 0, 0);
        delete made;
        ReportFunctionError(0, "RunTool", "oldfile->filearray->setPointer() failed");
        return -8;
    }
    made->undoindex = slot;
    made->undofiles = undo;
    made->filearray = list;
    old->filearray = undo;
    old->undofiles = nullptr;
    MoveRecoveredTexts(old, made);
    made->SetModified(true);
    if (prg && prg->vol)
        tabinfoclass::UpdateForFileInfoChange(prg->vol->tabinfoarray, made, index, list, 1 | 4);
    made->UpdateFileType();
    return 0;
}

}  // namespace

int RunTool(int tool, int flags)
{
    const bool quiet = (flags & ToolQuiet) != 0;
    if (!quiet) status("Processing...");
    RunOnStatusBar running(quiet ? std::string() : std::string("Processing not done."));
    BusyCursor busy;
    fileinfoclass* document = currentDocument();
    if (!document || !prg || !prg->vol) return -5;
    const int job = NewEngineJob();
    if (job < 0) {
        running.failed();
        return -1;
    }
    if (SetEngineInteger(job, qorapi::ValueJobType, tool) < 0) {
        running.failed();
        FreeEngineHandle(job, 0);
        return -2;
    }
    const bool byName = (flags & ToolByName) != 0;
    if (byName) {
        bool failed = SetEngineString(job, qorapi::ValueInputName, prg->vol->ToolFileName.getString()) < 0;
        for (int bit :
             {qorapi::JobFlagFileJob, qorapi::JobFlagNoCompletionBox2, qorapi::JobFlagNoCompletionBox})
            if (!failed) failed = SetEngineFlag(job, qorapi::ValueJobFlags, bit, 1) < 0;
        if (failed) {
            FreeEngineHandle(job, 0);
            return -6;
        }
    } else {
        // A text cut short must not come back as the tool's output of the whole document.
        if (document->PutTextIntoJob(job) < 0) {
            running.failed();
            FreeEngineHandle(job, 0);
            return -6;
        }
        if (document->hasfile) SetEngineString(job, qorapi::ValueInputName, document->filename.getString());
    }
    const int result = RunEngineJob(applicationWindow(), currentConfiguration(), job);
    if (result < 0) {
        running.failed();
        FreeEngineHandle(job, 0);
        return -3;
    }
    if (byName && tool == qorapi::JobTypeCopyText && prg->tools)
        prg->tools->LastToolFilename = prg->vol->ToolFileName;
    int r = 0;
    if ((flags & ToolReplaceDocument) &&
        GetEngineFlag(result, qorapi::ValueResultFlags, qorapi::ResultFlagToolIncomplete) == 0)
        r = replaceWithToolOutput(document, result);
    if (GetEngineFlag(result, qorapi::ValueResultState, qorapi::ResultStateFailed) != 0 && r == 0) r = -7;
    FreeEngineHandle(job, 0);
    FreeEngineHandle(result, 0);
    if (!(flags & ToolQuiet))
        status(r < 0 ? "An error occurred while processing the tool job."
                     : "Tool processing completed successfully.");
    return r;
}

int RevalidateLastFile()
{
    if (!prg || !prg->vol || !prg->tools) return 0;
    if (prg->tools->LastValidateToolFilename.getStringLength() == 0) {
        // Before the first validation of a file there is nothing to validate again: the engine
        // would only fail on an empty name.
        CurrentMainWindow().ShowNotice(
            "No document file has been validated yet, so there is no last document to validate again.",
            "ZEVE Rezevazev: Revalidate Last Document", NoticeInformation);
        return 0;
    }
    prg->vol->ToolFileName = prg->tools->LastValidateToolFilename;
    // A report that could not be written leaves the bar saying so.
    if (ValidateDocument(nullptr, ValidateByName) == 0) CurrentMainWindow().ShowResultCounts();
    return 0;
}

int UndoMajorChange(fileinfoclass* current, const char** failure)
{
    auto fail = [failure](const char* what, int code) {
        if (failure) *failure = what;
        return code;
    };
    if (!current || current->undoindex < 0) return 1;
    PointerArrayManager* undo = current->undofiles;
    PointerArrayManager* list = current->filearray;
    auto* kept = undo ? static_cast<fileinfoclass*>(undo->getPointer(current->undoindex)) : nullptr;
    if (!kept) return fail("could not get fileundo", -1);
    const int index = list ? list->getPointerIndex(current) : -1;
    if (index < 0) return fail("could not find the document in its list", -2);
    const int slot = current->undoindex;
    if (!undo->setPointer(nullptr, slot, 0, 0, 0))
        return fail("fileinfo->undofiles->setPointer() failed", -3);
    if (!list->setPointer(kept, index, 0, 0, 1)) {
        // The kept version goes back where it was, so that nothing is lost.
        undo->setPointer(kept, slot, 0, 0, 0);
        return fail("fileundo->filearray->setPointer() failed", -4);
    }
    current->undoindex = -1;
    kept->undoindex = -1;
    kept->TakeDiskRecord(*current);
    MoveRecoveredTexts(current, kept);
    kept->filearray = list;
    kept->undofiles = undo;
    kept->SetModified(true);
    int r = 0;
    if (prg && prg->vol &&
        tabinfoclass::UpdateForFileInfoChange(prg->vol->tabinfoarray, kept, index, list, 1 | 2) != 0)
        r = fail("tabinfoclass::UpdateForFileInfoChange() failed", -5);
    current->filearray = nullptr;
    current->undofiles = nullptr;
    delete current;
    kept->UpdateFileType();
    CurrentMainWindow().ResultChanged(kept, ResultsRefresh::Refill);
    return r;
}
