#include "engine_api/resultclass.h"

#include <new>

#include "engine/msgstore.h"
#include "engine/structurestore.h"
#include "engine/validateargs.h"

ResultClass::ResultClass()
    : flags(0),
      sharedFirst(0),
      sharedCount(0),
      structure(nullptr),
      errors(0),
      messages(nullptr),
      runStart{},
      elapsedSeconds(0.0),
      runState(nullptr) {
    objectType = ObjectTypeResult;
}

ResultClass::~ResultClass() {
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

int ResultClass::ResetForRun(int resetFlags) {
    if (!(resetFlags & 1)) return 0;
    errors.clear();

    delete messages;
    messages = new (std::nothrow) MsgStore();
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
    structure = new (std::nothrow) StructureStore(&errors);
    if (!structure) return -1;
    return structure->reset(&errors) ? 0 : -3;
}

Interpreter* ResultClass::GetRunInterpreter() const {
    // The run state of a validation keeps its own interpreter.
    auto* run = dynamic_cast<ValidateArgsClass*>(runState);
    return run ? run->getInterpreter() : nullptr;
}

int ResultClass::getSecondTextLineCount() const {
    return sharedCount + secondText.getNumberOfLines();
}

char* ResultClass::getSecondTextLine(int index) const {
    if (index < 0) return nullptr;
    if (index < sharedCount) return firstText.getLineText(sharedFirst + index);
    return secondText.getLineText(index - sharedCount);
}

int ResultClass::shareFirstTextLines(int first, int count) {
    if (count < 0 || first < 0 || sharedCount != 0) return 0;
    if (count > firstText.getNumberOfLines() - first) return 0;
    if (secondText.getNumberOfLines() != 0 ||
        secondText.getSetting(FileStore::SettingLastOpen) == 1 ||
        firstText.getSetting(FileStore::SettingLastOpen) == 1)
        return 0;
    sharedFirst = first;
    sharedCount = count;
    return 1;
}

void ResultClass::unshareSecondText() {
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
