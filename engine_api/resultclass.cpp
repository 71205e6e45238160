// The results of one run behind a result handle.
#include "engine_api/resultclass.h"

#include <new>

#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"
#include "engine/zevoziv3.h"
#include "engine_api/jobclass.h"
#include "engine_api/nulmarks.h"
#include "engine_api/runhost.h"
#include "foundation/allocation.h"

namespace {

// The whole report of a result whose texts could not be made for a lack of memory.
const char* const TextsOutOfMemoryLine = "Not enough memory to make the report of this validation.";

}  // namespace

ResultClass::ResultClass()
    : flags(0),
      structure(nullptr),
      errors(0),
      messages(nullptr),
      runStart{},
      elapsedSeconds(0.0),
      runState(nullptr),
      sharedFirst(0),
      sharedCount(0),
      pendingRun(nullptr),
      lender(nullptr)
{
    objectType = ObjectTypeResult;
}

ResultClass::~ResultClass()
{
    // Texts nobody read are not made: the job only learns that its document is free again.
    if (lender) lender->borrower = nullptr;
    lender = nullptr;
    pendingRun = nullptr;
    // Nothing may keep writing into a record that is going away.
    if (getGlobalErrorStore() == &errors) setGlobalErrorStore(nullptr);
    if (runState) {
        if (getCurrentMessageRun() == runState) setCurrentMessageRun(nullptr);
        MessageRunContext* run = runState;
        runState = nullptr;
        delete run;
    }
    delete messages;
    messages = nullptr;
    delete structure;
    structure = nullptr;
}

int ResultClass::ResetForRun(int resetFlags)
{
    if (!(resetFlags & 1)) return 0;
    // The texts are kept as they are (below): pending ones are made first, from the stores
    // about to be replaced.
    makePendingTexts();
    errors.clear();

    delete messages;
    messages = qor::memory::create<MsgStore>();
    if (!messages) return -1;
    if (!runState) return -2;
    messages->setRun(runState);

    statistics.reset(ResultStatisticsCount, 0);
    qor::platform::getLocalTime(runStart);
    elapsedSeconds = 0.0;
    setGlobalErrorStore(&errors);
    flags = 0;
    // The result texts are kept as they are; the lines the second text shares become its own,
    // so that the run finds the second text as a plain text.
    unshareSecondText();

    delete structure;
    structure = qor::memory::create<StructureStore>(&errors);
    if (!structure) return -1;
    return structure->reset(&errors) ? 0 : -3;
}

Interpreter* ResultClass::GetRunInterpreter() const
{
    // The run state of a validation keeps its own interpreter.
    auto* run = dynamic_cast<ValidateArgsClass*>(runState);
    return run ? run->getInterpreter() : nullptr;
}

FileStore& ResultClass::getFirstText()
{
    if (pendingRun) makePendingTexts();
    return firstText;
}

FileStore& ResultClass::getSecondText()
{
    if (pendingRun) makePendingTexts();
    return secondText;
}

const char* ResultClass::getFirstTextLineHandedOut(int index)
{
    return qorapi::lineWithNulsHandedOut(getFirstText(), index, handedOutLine);
}

int ResultClass::getSecondTextLineCount()
{
    if (pendingRun) makePendingTexts();
    return sharedCount + secondText.getNumberOfLines();
}

char* ResultClass::getSecondTextLine(int index)
{
    if (pendingRun) makePendingTexts();
    if (index < 0) return nullptr;
    if (index < sharedCount) return firstText.getLineText(sharedFirst + index);
    return secondText.getLineText(index - sharedCount);
}

int ResultClass::shareFirstTextLines(int first, int count)
{
    if (count < 0 || first < 0 || sharedCount != 0) return 0;
    if (count > firstText.getNumberOfLines() - first) return 0;
    if (secondText.getNumberOfLines() != 0 || secondText.getSetting(FileStore::SettingLastOpen) == 1 ||
        firstText.getSetting(FileStore::SettingLastOpen) == 1)
        return 0;
    sharedFirst = first;
    sharedCount = count;
    return 1;
}

void ResultClass::unshareSecondText()
{
    if (sharedCount == 0) return;
    FileStore own;
    const int ownLines = secondText.getNumberOfLines();
    const bool lastOpen = secondText.getSetting(FileStore::SettingLastOpen) == 1;
    for (int i = 0; i < ownLines; ++i) own.addLine(secondText.getLineText(i), 0);
    secondText.clear();
    for (int i = 0; i < sharedCount; ++i) secondText.addLine(firstText.getLineText(sharedFirst + i), 0);
    for (int i = 0; i < ownLines; ++i)
        secondText.addLine(own.getLineText(i), (lastOpen && i == ownLines - 1) ? 1 : 0);
    sharedFirst = 0;
    sharedCount = 0;
}

// ---- Texts made when first read ---------------------------------------------------------------

int ResultClass::deferTexts(ValidateArgsClass* run, JobClass* job)
{
    if (!run || !job || pendingRun || static_cast<MessageRunContext*>(run) != runState) return 0;
    // A job lends its document to one result at a time.
    if (job->borrower && job->borrower != this) job->borrower->makePendingTexts();
    if (job->borrower) return 0;
    run->keepForLaterTexts(&job->document);
    pendingRun = run;
    lender = job;
    job->borrower = this;
    return 1;
}

void ResultClass::makePendingTexts()
{
    if (!pendingRun) return;
    ValidateArgsClass* run = pendingRun;
    // Cleared first: the writers reach the texts through the accessors above.
    pendingRun = nullptr;
    FileStore* document = &lentDocument;
    if (lender) {
        document = &lender->document;
        lender->borrower = nullptr;
        lender = nullptr;
    }
    run->setKeptDocument(document);

    // The writers work on the current run, through the engine's host: both are set up as
    // they were at the end of the run, and put back afterwards.
    ValidationHost* host = getValidationHost();
    ValidateArgsClass* currentRun = getCurrentRun();
    MessageRunContext* currentMessageRun = getCurrentMessageRun();
    setValidationHost(qorapi::engineValidationHost());
    setCurrentRun(run);
    const uint64_t memoryFailures = qor::memory::failureCount();
    writeResultTexts(run);
    if (qor::memory::failureCount() != memoryFailures) {
        // Texts cut short by a lack of memory are not given out as if they were whole.
        firstText.clear();
        secondText.clear();
        sharedFirst = sharedCount = 0;
        firstText.addLine(TextsOutOfMemoryLine, 0);
    }
    setCurrentRun(currentRun);
    setCurrentMessageRun(currentMessageRun);
    setValidationHost(host);

    run->setKeptDocument(nullptr);
    {
        // The lines a freed job left are not needed any more.
        FileStore released;
        lentDocument.swapLines(released);
    }
    // The components were kept for the outline only.
    if (structure) structure->releaseComponents();
}

void ResultClass::setRunState(MessageRunContext* state)
{
    if (state == runState) return;
    makePendingTexts();
    MessageRunContext* old = runState;
    runState = state;
    delete old;
}

void ResultClass::takeLentDocument(JobClass* job)
{
    if (!job || job != lender) return;
    lentDocument.swapLines(job->document);
    job->borrower = nullptr;
    lender = nullptr;
}
