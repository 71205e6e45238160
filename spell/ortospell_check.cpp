// The component: word decisions, the check loop and its answers, undo, suggestions, counts,
// and the dialog side of a check.
#include "spell/ortospell.h"

#include "platform/uiservice.h"
#include "spell/codepage.h"

#include <algorithm>
#include <chrono>

using namespace qor::spell;

// ---- word tests ---------------------------------------------------------------------------

bool TOrtoSpell3Base::WordExistsInMain(const std::string& word)
{
    // Called before the dictionaries are walked, so that the search runs on the configured set.
    // The dictionary that knows the word gets WordFound, and the search ends there, so one lookup
    // credits one dictionary at most.
    ensureConfig();
    for (auto& d : mainDicts_)
        if (d->WordExists(word)) {
            d->WordFound();
            return true;
        }
    return false;
}

bool TOrtoSpell3Base::WordExists(const std::string& word)
{
    // Goes from the main dictionaries to the active, custom and word dictionaries, and last to the
    // internal one, where Check_IgnoreAll puts its words. Outside the main dictionaries, a word
    // exists when it is on the ignore list.
    if (WordExistsInMain(word)) return true;
    if (activeDict_ && activeDict_->IgnoreExists(word)) return true;
    for (auto& d : customDicts_)
        if (d->IgnoreExists(word)) return true;
    for (auto& d : wordDicts_)
        if (d->IgnoreExists(word)) return true;
    return internalDict_.IgnoreExists(word);
}

namespace {

enum class WordCase { Lower, Initial, Capitals, Mixed };

// The right single quotation mark of Windows-1252.
const char TypographicApostrophe = '\x92';

// The order of the tests matters. An empty word or one without letters equals its lower-case form
// and is Lower, so the compare from index 1 is not reached with an empty string. A lone "A"
// matches its upper-case form and counts as Capitals, not Initial.
WordCase caseOf(const std::string& word)
{
    const std::string lower = lowerCase(word);
    if (lower == word) return WordCase::Lower;
    if (upperCase(word) == word) return WordCase::Capitals;
    if (lower.compare(1, std::string::npos, word, 1, std::string::npos) == 0) return WordCase::Initial;
    return WordCase::Mixed;
}

}  // namespace

// A word a reader would take for a stored one: a lower-case word also with a capital initial
// and in capitals, a capitalised word ("Paris") also in capitals, a word of mixed case
// ("iPhone") only in capitals. Any other mix ("tHE") is a typing error.
bool TOrtoSpell3Base::CaseFormExists(const std::string& word)
{
    switch (caseOf(word)) {
        case WordCase::Lower:
        case WordCase::Mixed: return false;
        // "The" is looked up as "the". The stored form "The" itself has already been tried by
        // WordAcceptable, which calls WordExists first.
        case WordCase::Initial: return WordExists(lowerCase(word));
        case WordCase::Capitals: break;
    }
    // For "PARIS" this tries "paris", then "Paris", and finally asks the main dictionaries for a
    // mixed-case entry written in capitals. The test against the word itself skips a second lookup
    // for a single letter, where "A" gives "A" again.
    const std::string lower = lowerCase(word);
    if (WordExists(lower)) return true;
    std::string initial = lower;
    initial[0] = char(upper1252(static_cast<unsigned char>(initial[0])));
    if (initial != word && WordExists(initial)) return true;
    for (auto& d : mainDicts_)
        if (d->WordExistsInCapitals(word)) {
            d->WordFound();
            return true;
        }
    return false;
}

bool TOrtoSpell3Base::WordAcceptable(const std::string& word)
{
    // The tests run from stored words to general rules, and the first that holds decides. The
    // post-check hook comes last, so it is asked only about words that everything before it turned
    // down.
    if (WordExists(word)) return true;
    if (CaseFormExists(word)) return true;
    // A typographic apostrophe ("don\x92t") stands for the plain one the dictionaries hold.
    if (word.find(TypographicApostrophe) != std::string::npos) {
        std::string plain = word;
        std::replace(plain.begin(), plain.end(), TypographicApostrophe, '\'');
        // The recursion goes one level deep, because the copy no longer holds the typographic
        // apostrophe. The tests below, the post-check hook included, then see the plain form
        // instead of the original.
        return WordAcceptable(plain);
    }
    if (possessivesAllowed_ && WordIsPossessive(word)) return true;
    if (IsDecimalNumber(word)) return true;
    if (word.size() == 1) return true;
    return RunPostCheckIgnore(word, parser_);
}

bool TOrtoSpell3Base::WordExcluded(const std::string& word)
{
    ensureConfig();
    if (activeDict_ && activeDict_->ExcludeExists(word)) return true;
    for (auto& d : customDicts_)
        if (d->ExcludeExists(word)) return true;
    if (!mappingDict_) return false;
    std::string r;
    // Having a mapping entry is enough to exclude a word. The replacement found is dropped here;
    // runLoop asks WordHasCorrection for one separately.
    return mappingDict_->AutoCorrectExists(word, r);
}

bool TOrtoSpell3Base::WordHasCorrection(const std::string& word, std::string& replacement)
{
    ensureConfig();
    // The first source with an entry wins, so an entry in the active dictionary overrides a Change
    // All entry held in the internal one. The mapping and learning dictionaries take part only
    // when their options allow automatic replacement.
    if (activeDict_ && activeDict_->AutoCorrectExists(word, replacement)) return true;
    if (internalDict_.AutoCorrectExists(word, replacement)) return true;
    for (auto& d : customDicts_)
        if (d->AutoCorrectExists(word, replacement)) return true;
    if (MappingAutoReplace && mappingDict_ && mappingDict_->AutoCorrectExists(word, replacement)) return true;
    if (SuggestionsAutoReplace && learningDict_ && learningDict_->AutoCorrectExists(word, replacement))
        return true;
    return false;
}

bool TOrtoSpell3Base::WordIsPossessive(const std::string& word)
{
    size_t p = word.find("'s");
    if (p == std::string::npos) p = word.find("'S");
    // The ending must close the word and have something before it. "dog's" gives p = 3 and 3 + 2
    // equals its length of 5, so "dog" is looked up; a bare "'s" has p = 0 and is refused.
    if (p == std::string::npos || p + 2 != word.size() || p == 0) return false;
    const std::string rest = word.substr(0, p);
    const std::string lower = lowerCase(rest);
    // Only main dictionaries whose language id has 9 in its low byte are asked. The stem is tried
    // in lower case and as written, so that both "Dog's" and "Paris's" can pass.
    for (auto& d : mainDicts_)
        if ((d->LanguageId() & 0xFF) == 9 && (d->WordExists(lower) || d->WordExists(rest))) return true;
    return false;
}

bool TOrtoSpell3Base::ValidRepeatedWord(const std::string& word, TControlParser* parser)
{
    // Expects the parser just behind the word. For "the the" it steps back over three characters,
    // requires a space, then matches e, h, t backwards. Two spaces, a comma or a line break
    // between the copies therefore make the test fail.
    if (!parser || word.empty()) return false;
    int32_t x, y;
    parser->GetPosition(x, y);
    bool ok = true;
    for (size_t i = 0; i < word.size() && ok; ++i) ok = parser->MovePrevious();
    ok = ok && parser->MovePrevious() && parser->GetChar() == ' ';
    for (size_t i = word.size(); i > 0 && ok; --i)
        ok = parser->MovePrevious() && parser->GetChar() == word[i - 1];
    // Reached on success and failure alike, because the loops above end through ok instead of
    // returning. Without it the tokenizer would go on from the middle of an earlier word.
    parser->SetPosition(x, y, ptCurrent);
    return ok;
}

// ---- checks -------------------------------------------------------------------------------

void TOrtoSpell3Base::releaseParser()
{
    // The parser is deleted only when the component owns it; otherwise the pointer is merely
    // dropped and the caller keeps the object.
    if (parser_ && freeParser_) delete parser_;
    parser_ = nullptr;
}

void TOrtoSpell3Base::CheckString(std::string& text)
{
    auto* p = new TStringParser();
    // The parser works on the caller's string through its address. A check can still be waiting
    // for an answer when this call returns, so the string must live until the check has ended.
    p->Initialize(&text);
    CheckParser(p, ctAll);
}

void TOrtoSpell3Base::CheckParser(TControlParser* parser, TCheckType checkType)
{
    if (!parser) return;
    // One check runs at a time, and once a sequence is cancelled its remaining parts are refused
    // here. An owned parser is deleted even on refusal, since the caller has already handed it
    // over.
    if (checking_ || (inSequence_ && canceled_)) {
        if (freeParser_) delete parser;
        return;
    }
    // CheckSmart comes back to this method with the plain check types. The branch must stay ahead
    // of the state set up below, or those inner calls would be refused as a second check.
    if (checkType == ctSmart) {
        CheckSmart(parser);
        return;
    }
    beforeChangeFired_ = false;
    checking_ = true;
    canceled_ = false;
    ensureConfig();
    // A dictionary replaced or damaged on disk since the last check is read again (or
    // refused) before this check's first word, not some words into it.
    for (auto& d : mainDicts_) d->CheckFile();
    parser_ = parser;
    previousWord_.clear();
    repeatPending_ = false;
    parser->GetCursorPosition(startX_, startY_);
    engine_->Initialize(parser, checkType);
    undo_.clear();
    // Within a sequence StartSequenceCheck has set these counters, and they run on through the
    // parts, so the end message can give one total.
    if (!inSequence_) {
        wordCount_ = 0;
        optimiseCountdown_ = 100;
    }
    if (DialogShowImmediate) EnsureUI();
    if (!(DialogShowImmediate && DialogShowModal && dialog_)) ContinueCheck();
    // The wait ends when the check ends, when no message pump is set, or when the pump returns
    // false. In the last two cases checking_ is still true on return, which is why CheckSmart
    // tests it after each part.
    if (SynchronousCheck)
        while (checking_ && ProcessMessages && ProcessMessages()) {}
}

void TOrtoSpell3Base::ContinueCheck()
{
    // An answer given from inside the prompt is carried out at once; the loop goes on when
    // the prompt returns, so answers never nest the loop.
    if (inPrompt_) {
        continueRequested_ = true;
        return;
    }
    do {
        // Cleared before the loop runs, so that a request made during the prompt survives until
        // the test below. Testing checking_ as well keeps a check that was answered and then
        // cancelled from starting again.
        continueRequested_ = false;
        runLoop();
    } while (continueRequested_ && checking_);
}

void TOrtoSpell3Base::runLoop()
{
    repeatPending_ = false;
    const auto started = std::chrono::steady_clock::now();
    // The destructor restores the cursor on each way out of the loop, whether the text ended or a
    // word stopped the check.
    struct Busy {
        TOrtoSpell3Base* self;
        bool shown = false;
        ~Busy()
        {
            if (shown) self->ShowBusyCursor(false);
        }
    } busy{this};
    uint32_t tick = 0;
    while (checking_ && parser_) {
        // The clock is read only on every 256th word, when the low eight bits of tick are zero,
        // which keeps its cost out of the ordinary pass. Once the busy cursor is shown, neither
        // counter nor clock is touched again.
        if (UseHourglassCursor && !busy.shown && (++tick & 255) == 0 &&
            std::chrono::steady_clock::now() - started > std::chrono::seconds(1)) {
            busy.shown = true;
            ShowBusyCursor(true);
        }
        const std::string& next = engine_->NextWord();
        // An empty word is the tokenizer's sign that the range is used up.
        if (next.empty()) {
            CompleteCheck();
            return;
        }
        // The word stays as the tokenizer gave it until its next call: it is copied as the
        // current word only where a correction or a stop takes it, not for each of the many
        // words a check accepts (a word-check handler is given it).
        const std::string& word = next;
        ++wordCount_;
        // Counts down from 100, so the dictionaries are reordered once, at the hundredth word.
        // After that the counter stays at zero and the first test ends the matter.
        if (optimiseCountdown_ > 0 && --optimiseCountdown_ == 0) OptimizeMainDictionaryOrder();
        TWordCheckType verdict;
        std::string replacement;
        if (WordAcceptable(word)) {
            verdict = wcAccepted;
            // An accepted word can still be stopped or replaced. Exclusion goes before automatic
            // correction, and both before the repeat test, so an excluded word is not reported as
            // repeated as well.
            if (UseExcludeWords && WordExcluded(word)) {
                verdict = WordHasCorrection(word, replacement) ? wcCorrected : wcExcluded;
            } else if (UseAutoCorrectFirst && WordHasCorrection(word, replacement)) {
                verdict = wcCorrected;
            } else if (repeated_) {
                // Comparing with previousWord_ is not enough. Denied and corrected words leave it
                // unchanged, so in "the xyz the" it still holds "the" at the third word;
                // ValidRepeatedWord looks at the text itself and finds that the two are not
                // neighbours.
                if (word == previousWord_ && ValidRepeatedWord(word, parser_)) verdict = wcRepeated;
                previousWord_ = word;
            }
        } else {
            verdict = WordHasCorrection(word, replacement) ? wcCorrected : wcDenied;
        }
        if (OnWordCheck.Assigned()) OnWordCheck(this, word, verdict, replacement);
        if (verdict == wcCorrected) {
            currentWord_ = word;
            // Selected first, so that the undo record holds the start of the word.
            parser_->SelectWord(int32_t(word.size()));
            // Marked automatic, so that a later undo passes through this record to the last answer
            // the person gave.
            SetUndoAction(saChange, replacement, true);
            Fire_ReplaceWord(replacement, rsAutoCorrect);
            continue;
        }
        if (verdict == wcAccepted) continue;
        repeatPending_ = verdict == wcRepeated;
        // A repeat is shown and selected as the whole pair, "the the" with 7 characters, so that
        // Check_RepeatDelete can replace both copies by one. The single space is right because
        // ValidRepeatedWord accepts nothing else.
        currentWord_ = repeatPending_ ? word + " " + word : word;
        parser_->SelectWord(int32_t(currentWord_.size()));
        parser_->CenterSelection();
        EnsureUI();
        // EnsureUI runs event handlers and may show a modal dialog, and the check can have ended
        // in there. Prompting then would offer a word of a finished check.
        if (checking_) {
            // The former value is put back instead of false, so that a prompt reached from inside
            // another one does not make the outer prompt look finished.
            const bool outer = inPrompt_;
            inPrompt_ = true;
            DoWordPrompt();
            inPrompt_ = outer;
        }
        // One call of the loop handles one stop at most. If the prompt was answered at once,
        // ContinueCheck sees the request and calls again; otherwise the check rests until an
        // answer arrives.
        return;
    }
}

void TOrtoSpell3Base::CompleteCheck()
{
    // The event and the end message come first, while the parser and undo records still exist.
    // Because checking_ is cleared only near the end, a check started from one of these handlers
    // is refused by CheckParser.
    if (OnCompleteCheck.Assigned()) OnCompleteCheck(this);
    ShowEndMessage();
    // After a cancel the cursor is left where the check stopped. Otherwise it goes to the start,
    // back to its place before the check, or stays, as EndCursorPosition says.
    if (!canceled_ && parser_) {
        if (EndCursorPosition == epHome)
            parser_->SetPosition(0, 0, ptCurrent);
        else if (EndCursorPosition == epOriginal)
            parser_->SetPosition(startX_, startY_, ptCurrent);
        parser_->SelectWord(0);
    }
    releaseParser();
    ShutdownUI();
    undo_.clear();
    checking_ = false;
    UnloadDictionaries();
}

void TOrtoSpell3Base::CheckSmart(TControlParser* parser)
{
    const bool savedSync = SynchronousCheck, savedFree = freeParser_;
    // The parts share one parser and must follow one another, so each runs synchronously.
    // Ownership is switched off because CompleteCheck would otherwise delete the parser after the
    // first part; the last line of the method settles it under the saved flag.
    SynchronousCheck = true;
    freeParser_ = false;
    StartSequenceCheck();
    int32_t sx, sy, ex, ey;
    parser->GetSelectionPosition(sx, sy, ex, ey);
    // Each part must have ended before the next starts on the same cursor: a check still
    // waiting for an answer nobody can give (no message pump) is cancelled.
    auto run = [&](TCheckType type) {
        CheckParser(parser, type);
        if (checking_) StopCheck(true);
    };
    if (sx == ex && sy == ey) {
        // Without a selection the text is checked from the cursor onwards, then from the start up
        // to the old cursor. With the cursor at column 5 of row 2, the second part ends at that
        // point. No test for a cancel is needed between them, since CheckParser refuses the second
        // part.
        run(ctFromCursor);
        parser->SetPosition(0, 0, ptCurrent);
        parser->SetPosition(sx, sy, ptEnd);
        run(ctCurrent);
    } else {
        run(ctSelected);
        if (!canceled_) {
            const int answer = qor::platform::uiService().messageBox(
                0, GetString(lsSpelling), GetString(lsEndSelectionMessage),
                qor::platform::MB_YESNO | qor::platform::MB_ICONQUESTION);
            if (answer == qor::platform::IDYES) {
                // The rest is checked in two parts around the selection, first from its end
                // onwards and then from the start of the text up to its beginning, so the selected
                // words are not checked twice.
                parser->SetPosition(ex, ey, ptCurrent);
                parser->SetPosition(kNoLimit, kNoLimit, ptEnd);
                run(ctCurrent);
                parser->SetPosition(0, 0, ptCurrent);
                parser->SetPosition(sx, sy, ptEnd);
                run(ctCurrent);
            } else {
                // Declining the rest counts as a cancel, so an end message set to emExceptCancel
                // stays away.
                canceled_ = true;
            }
        }
    }
    StopSequenceCheck();
    SynchronousCheck = savedSync;
    freeParser_ = savedFree;
    if (freeParser_) delete parser;
}

void TOrtoSpell3Base::StartSequenceCheck()
{
    wordCount_ = 0;
    optimiseCountdown_ = 100;
    canceled_ = false;
    inSequence_ = true;
    // The flags are saved once and restored by StopSequenceCheck, so the two calls must come in
    // pairs. With closeDialog_ off, ShutdownUI leaves a non-modal dialog open between the parts.
    savedCloseDialog_ = closeDialog_;
    savedKeepActive_ = keepActive_;
    closeDialog_ = false;
    keepActive_ = true;
}

void TOrtoSpell3Base::StopSequenceCheck()
{
    if (!inSequence_) return;
    // Must be cleared before ShowEndMessage, which stays silent inside a sequence. closeDialog_ is
    // then forced on so that ShutdownUI really closes the dialog the parts kept open, and only
    // afterwards gets its saved value back.
    inSequence_ = false;
    closeDialog_ = true;
    ShowEndMessage();
    ShutdownUI();
    closeDialog_ = savedCloseDialog_;
    WriteKeepDictionariesActive(savedKeepActive_);
}

void TOrtoSpell3Base::StopCheck(bool cancel)
{
    if (!checking_) return;
    canceled_ = cancel;
    CompleteCheck();
}

// ---- answers ------------------------------------------------------------------------------

void TOrtoSpell3Base::Check_Ignore()
{
    if (!checking_) return;
    // The undo record is taken before the parser moves on, while its position is still the start
    // of the selected word. Unlike most answers, this one is also allowed at a repeated word.
    SetUndoAction(saIgnore);
    Fire_IgnoreWord(isIgnore);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_IgnoreAll()
{
    // Refused at a repeat, where currentWord_ holds the pair, such as "the the", and would be
    // stored as if it were one word.
    if (!checking_ || repeatPending_) return;
    SetUndoAction(saIgnoreAll);
    internalDict_.AddIgnore(currentWord_);
    Fire_IgnoreWord(isIgnoreAll);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_Change(const std::string& replacement)
{
    if (!checking_ || repeatPending_) return;
    SetUndoAction(saChange, replacement);
    Fire_ReplaceWord(replacement, rsChange);
    // Steps back over the replacement, three moves for "cat", so that the tokenizer meets it as
    // the next word and it is judged like any other. An empty replacement needs no move, and the
    // start of the text ends the walk.
    if (RecheckReplacedWords)
        for (size_t i = 0; i < replacement.size(); ++i)
            if (!parser_->MovePrevious()) break;
    LearnSuggestion(currentWord_, replacement);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_ChangeAll(const std::string& replacement)
{
    if (!checking_ || repeatPending_) return;
    SetUndoAction(saChangeAll, replacement);
    // Later occurrences are not searched for here. They are replaced when the loop reaches them
    // and WordHasCorrection finds this entry.
    internalDict_.AddAutoCorrect(currentWord_, replacement);
    Fire_ReplaceWord(replacement, rsChangeAll);
    LearnSuggestion(currentWord_, replacement);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_Add()
{
    if (!checking_ || repeatPending_) return;
    SetUndoAction(saAdd);
    // Without an active dictionary nothing is stored and the word is passed over just this once.
    if (activeDict_) activeDict_->AddIgnore(currentWord_);
    Fire_IgnoreWord(isAdd);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_AutoCorrect(const std::string& replacement)
{
    if (!checking_ || repeatPending_) return;
    SetUndoAction(saAutoCorrect, replacement);
    // The pair goes into the active dictionary, where later lookups find it. Without one, only
    // this occurrence is replaced.
    if (activeDict_) activeDict_->AddAutoCorrect(currentWord_, replacement);
    LearnSuggestion(currentWord_, replacement);
    Fire_ReplaceWord(replacement, rsAutoCorrect);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_Undo()
{
    if (!checking_ || undo_.empty()) return;
    // Undo puts the parser back at the start of the undone word, so the loop that follows meets it
    // again.
    PerformUndo();
    ContinueCheck();
}

void TOrtoSpell3Base::Check_RepeatDelete()
{
    if (!checking_ || !repeatPending_) return;
    // At a repeat previousWord_ is the doubled word, so "the the" becomes "the". The record is an
    // ordinary change with the pair as its original text, which lets undo restore both copies.
    SetUndoAction(saChange, previousWord_);
    Fire_ReplaceWord(previousWord_, rsChange);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_ControlEdited()
{
    if (!checking_ || !parser_) return;
    // The records hold positions in the text as it was before the edit; replaying them now could
    // overwrite the wrong characters.
    undo_.clear();
    // The stop selected its word, which leaves the parser at the word's start: the check
    // resumes there, at the word the dialog showed, not a word before it.
    int32_t px, py, cx, cy;
    parser_->GetPosition(px, py);
    parser_->GetCursorPosition(cx, cy);
    int32_t rx = cx, ry = cy;
    // Takes the earlier of check position and cursor, comparing rows before columns. With the
    // check at row 3 and the cursor at row 5 it resumes at row 3; with the cursor at row 2 it
    // resumes there. Without the option the cursor decides alone.
    if (ResumeFromLastPosition && (py < cy || (py == cy && px < cx))) {
        rx = px;
        ry = py;
    }
    engine_->AdjustToPosition(rx, ry);
    ContinueCheck();
}

void TOrtoSpell3Base::Check_Cancel()
{
    if (!checking_) return;
    canceled_ = true;
    CompleteCheck();
}

// ---- undo ---------------------------------------------------------------------------------

void TOrtoSpell3Base::SetUndoAction(TSpellAction action, const std::string& replacement, bool automatic)
{
    // Must be called before the word is replaced or ignored, because the position read below is
    // where undo will return to. A MaxUndo of zero keeps no records, and a negative one sets no
    // limit.
    if (!parser_ || MaxUndo == 0) return;
    TOrtoUndo r;
    parser_->GetPosition(r.X, r.Y);
    r.Word = currentWord_;
    r.Replacement = replacement;
    r.Action = action;
    r.Automatic = automatic;
    undo_.push_back(r);
    // The record's own Data is passed by reference, not that of the local copy, so that a value
    // stored by a handler is there again when the action is undone.
    Fire_UndoLast(0, action, undo_.back().Data);
    if (MaxUndo > 0)
        while (undo_.size() > size_t(MaxUndo)) undo_.erase(undo_.begin());
}

void TOrtoSpell3Base::PerformUndo()
{
    // Works backwards until one action that was not automatic has been undone. With an ignore
    // followed by two automatic corrections, one call reverts all three. Newest first is
    // essential, since a later replacement on the same line may have shifted what follows it.
    while (!undo_.empty() && parser_) {
        TOrtoUndo r = undo_.back();
        Fire_UndoLast(1, r.Action, r.Data);
        auto undoChange = [&](int32_t state) {
            // The recorded X is the start of the word, while SelectWord works from the end. If
            // "teh" at column 10 became "the", the parser goes to 13, selects 3 characters, puts
            // "teh" back and returns to 10.
            parser_->SetPosition(r.X + int32_t(r.Replacement.size()), r.Y, ptCurrent);
            parser_->SelectWord(int32_t(r.Replacement.size()));
            Fire_ReplaceWord(r.Word, state);
            parser_->SetPosition(r.X, r.Y, ptCurrent);
        };
        switch (r.Action) {
            case saIgnore: parser_->SetPosition(r.X, r.Y, ptCurrent); break;
            case saIgnoreAll:
                internalDict_.RemoveIgnore(r.Word);
                parser_->SetPosition(r.X, r.Y, ptCurrent);
                break;
            case saChange: undoChange(rsUndoChange); break;
            case saChangeAll:
                internalDict_.RemoveAutoCorrect(r.Word);
                undoChange(rsUndoChangeAll);
                break;
            case saAdd:
                if (activeDict_) activeDict_->RemoveIgnore(r.Word);
                parser_->SetPosition(r.X, r.Y, ptCurrent);
                break;
            case saAutoCorrect:
                if (activeDict_) activeDict_->RemoveAutoCorrect(r.Word);
                internalDict_.RemoveAutoCorrect(r.Word);
                undoChange(rsUndoAutoCorrect);
                break;
        }
        undo_.pop_back();
        // The handlers are told of a record three times: state 0 when it is made, 1 before it is
        // undone and 2 after.
        Fire_UndoLast(2, r.Action, r.Data);
        if (!r.Automatic) break;
    }
}

void TOrtoSpell3Base::Fire_ReplaceWord(const std::string& replacement, int32_t state)
{
    if (!parser_) return;
    // OnBeforeChange fires once per check, ahead of the first replacement. The flag is set before
    // the call, so a replacement made inside the handler does not fire it again.
    if (!beforeChangeFired_) {
        beforeChangeFired_ = true;
        if (OnBeforeChange.Assigned()) OnBeforeChange(this);
    }
    if (OnParserReplaceWord.Assigned()) OnParserReplaceWord(this, true, replacement, state);
    parser_->ReplaceWord(replacement, state);
    if (OnParserReplaceWord.Assigned()) OnParserReplaceWord(this, false, replacement, state);
}

void TOrtoSpell3Base::Fire_IgnoreWord(int32_t state)
{
    if (!parser_) return;
    if (OnParserIgnoreWord.Assigned()) OnParserIgnoreWord(this, true, state);
    // Listeners get only the component as argument, so State and Before must be set before each
    // Notify.
    IgnoreWordListeners.State = state;
    IgnoreWordListeners.Before = true;
    IgnoreWordListeners.Notify(this);
    parser_->IgnoreWord(state);
    if (OnParserIgnoreWord.Assigned()) OnParserIgnoreWord(this, false, state);
    IgnoreWordListeners.Before = false;
    IgnoreWordListeners.Notify(this);
}

void TOrtoSpell3Base::Fire_UndoLast(int32_t undoState, int32_t action, int32_t& data)
{
    if (OnParserUndoLast.Assigned()) OnParserUndoLast(this, undoState, action, data);
    if (parser_) parser_->UndoLast(undoState, action, data);
}

// ---- suggestions --------------------------------------------------------------------------

void TOrtoSpell3Base::ExistsEvent(const std::string& word, bool& exists)
{
    // The lower-case form is tried too, so a candidate with a capital passes when only its
    // lower-case form is stored. With primaryOnly_ set, words from the ignore lists are not
    // offered through these lookups.
    if (primaryOnly_)
        exists = WordExistsInMain(word) || WordExistsInMain(lowerCase(word));
    else
        exists = WordExists(word) || WordExists(lowerCase(word));
    if (!exists && possessivesAllowed_) exists = WordIsPossessive(word);
}

void TOrtoSpell3Base::Suggest(const std::string& word, TSuggestionList& list)
{
    ensureConfig();
    InternalSuggest(word, MaxSuggestions, list);
}

void TOrtoSpell3Base::InternalSuggest(const std::string& word, int32_t maximum, TSuggestionList& list)
{
    ensureConfig();
    std::string mapped;
    // A mapping entry settles the matter: its replacement is the one suggestion added, and neither
    // generator nor phonetics is asked.
    if (mappingDict_ && mappingDict_->AutoCorrectExists(word, mapped)) {
        list.push_back(mapped);
        return;
    }
    TSuggestionList w;
    generator_->Suggest(word, maximum, w, [this](const std::string& c, bool& e) { ExistsEvent(c, e); });
    // Marks where the generator's candidates end. Those behind it come from the phonetic search
    // and must pass the distance test further down.
    const size_t generated = w.size();
    if (PhoneticSuggestions && !mainDicts_.empty()) {
        TMainDictionary* first = mainDicts_[0].get();
        // The phonetic map is rebuilt only when its language differs from that of the first main
        // dictionary. The second pass below leaves it at language 0, and this comparison is what
        // brings the proper map back on the next call.
        if (int32_t(first->LanguageId()) != phonetics_->Language()) {
            phonetics_->WriteLanguage(int32_t(first->LanguageId()));
            if (OnAdjustPhoneticsMap.Assigned()) OnAdjustPhoneticsMap(this);
        }
        first->Suggest(word, phonetics_.get(), w);
        if ((phonetics_->Language() & 0xFF) == 9 && w.size() < 20) {
            phonetics_->WriteLanguage(0);
            if (OnAdjustPhoneticsMap.Assigned()) OnAdjustPhoneticsMap(this);
            first->Suggest(word, phonetics_.get(), w);
        }
    }
    struct Scored {
        std::string text;
        int32_t score;
    };
    std::vector<Scored> s;
    s.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
        const int32_t d = GetEditDistance(word, w[i]);
        if (i >= generated && !phonetics_->AcceptableDistance(word, d)) continue;
        s.push_back({w[i], d});
    }
    if (learningDict_) {
        std::string learned;
        if (learningDict_->AutoCorrectExists(word, learned)) {
            auto it = std::find_if(s.begin(), s.end(), [&](const Scored& e) { return e.text == learned; });
            if (it == s.end())
                s.insert(s.begin(), {learned, 0});
            else
                it->score = 0;
        }
        // Doubling makes room for a half step, so a learned word wins among equals without passing
        // a closer one. At distance 3 it scores 5 instead of 6, still behind an unlearned word at
        // distance 2 with 4. The replacement learned for this very word started from 0 and comes
        // to the front.
        for (auto& e : s) e.score = learningDict_->IgnoreExists(e.text) ? 2 * e.score - 1 : 2 * e.score;
    }
    for (size_t i = 0; i + 1 < s.size(); ++i)
        for (size_t j = i + 1; j < s.size(); ++j)
            if (s[j].score < s[i].score) std::swap(s[i], s[j]);
    // Cut only after sorting, so that the best scores remain. A negative maximum means no limit.
    if (maximum >= 0 && s.size() > size_t(maximum)) s.resize(size_t(maximum));
    list.clear();
    for (auto& e : s) list.push_back(std::move(e.text));
}

void TOrtoSpell3Base::LearnSuggestion(const std::string& word, const std::string& replacement)
{
    if (!learningDict_) return;
    // Two facts are stored, and InternalSuggest reads both: the pair itself, which puts this
    // replacement first for the same word, and the replacement as a known choice, which favours it
    // for other words.
    learningDict_->AddAutoCorrect(word, replacement);
    learningDict_->AddIgnore(replacement);
}

// ---- counts -------------------------------------------------------------------------------

int32_t TOrtoSpell3Base::countWords(TControlParser* parser, TCheckType checkType, bool stopAtFirst, bool test,
                                    int32_t& errors)
{
    // Set before the first return, so the callers' uninitialised variable has a value even for a
    // null parser.
    errors = 0;
    int32_t words = 0;
    if (!parser) return 0;
    if (checkType == ctAll || checkType == ctSelected) {
        ensureConfig();
        int32_t cx, cy;
        parser->GetCursorPosition(cx, cy);
        // Counting has a tokenizer of its own, so the position of a running check's engine_ is not
        // disturbed. Only ctAll and ctSelected are counted; other types give zero words and zero
        // errors.
        TMainParsingEngine counter;
        installEngineEvents(&counter);
        counter.Initialize(parser, checkType);
        std::string previous;
        for (std::string word = counter.NextWord(); !word.empty(); word = counter.NextWord()) {
            ++words;
            if (test) {
                // Judges words as runLoop does, but applies no correction: a misspelled word that
                // has an automatic replacement still counts as an error.
                bool error = false;
                if (!WordAcceptable(word))
                    error = true;
                else if (UseExcludeWords && WordExcluded(word))
                    error = true;
                else if (repeated_) {
                    if (word == previous && ValidRepeatedWord(word, parser)) error = true;
                    previous = word;
                }
                if (error) {
                    ++errors;
                    if (stopAtFirst) break;
                }
            }
        }
        if (EndCursorPosition == epHome)
            parser->SetPosition(0, 0, ptCurrent);
        else if (EndCursorPosition == epOriginal)
            parser->SetPosition(cx, cy, ptCurrent);
        parser->SelectWord(0);
    }
    // Done for the unsupported check types too. When the component owns parsers, the caller must
    // not use this one after the call.
    if (freeParser_) delete parser;
    return words;
}

namespace {
TControlParser* stringCursor(std::string& copy)
{
    auto* p = new TStringParser();
    p->Initialize(&copy);
    return p;
}
}  // namespace

int32_t TOrtoSpell3Base::GetWordCountString(const std::string& text)
{
    // The cursor points into this copy, which keeps the caller's text out of reach and outlives
    // the parser's use in countWords.
    std::string copy = text;
    int32_t errors;
    return countWords(stringCursor(copy), ctAll, false, false, errors);
}

int32_t TOrtoSpell3Base::GetWordCountParser(TControlParser* parser, TCheckType checkType)
{
    int32_t errors;
    return countWords(parser, checkType, false, false, errors);
}

int32_t TOrtoSpell3Base::GetErrorCountString(const std::string& text)
{
    std::string copy = text;
    int32_t errors;
    countWords(stringCursor(copy), ctAll, false, true, errors);
    return errors;
}

int32_t TOrtoSpell3Base::GetErrorCountParser(TControlParser* parser, TCheckType checkType)
{
    int32_t errors;
    countWords(parser, checkType, false, true, errors);
    return errors;
}

bool TOrtoSpell3Base::ErrorsPresetInString(const std::string& text)
{
    std::string copy = text;
    int32_t errors;
    // Stops at the first error, so a long text with an early mistake is not read to its end.
    countWords(stringCursor(copy), ctAll, true, true, errors);
    return errors > 0;
}

bool TOrtoSpell3Base::ErrorsPresetInParser(TControlParser* parser, TCheckType checkType)
{
    int32_t errors;
    countWords(parser, checkType, true, true, errors);
    return errors > 0;
}

// ---- the dialog side ----------------------------------------------------------------------

void TOrtoSpell3Base::EnsureUI()
{
    if (UIType == suiSilent) return;
    if (!dialog_) {
        dialogDeactivated_ = false;
        // The handler may supply its own dialog through dialog_; the built-in one is created only
        // when it leaves the pointer empty.
        if (OnCreateSpellDialog.Assigned()) OnCreateSpellDialog(this, dialog_, true);
        if (!dialog_) dialog_ = CreateSpellDialog();
        if (dialog_) LinkSpellDialog(dialog_);
    }
    bool showModalNow = false;
    if (!dialogShown_) {
        // Set before the events, so that a call coming back from a handler does not show the
        // dialog a second time.
        dialogShown_ = true;
        if (OnSpellDialogShow.Assigned()) OnSpellDialogShow(this);
        SetInitialPosition();
        if (dialog_) {
            HookSpellDialog(dialog_, true);
            if (DialogShowModal)
                showModalNow = true;
            else
                dialog_->ShowDialog(this, false);
        }
    }
    if (dialog_) dialog_->AvoidSelection(this);
    // The modal call comes last because it returns only when the dialog is closed. By then the
    // check may be over and dialog_ cleared, so nothing here may use the pointer afterwards.
    if (showModalNow) dialog_->ShowDialog(this, true);
}

void TOrtoSpell3Base::DoWordPrompt()
{
    OptimizeMainDictionaryOrder();
    if (dialog_) dialog_->PromptWord(this, currentWord_, repeatPending_);
    if (OnPromptWord.Assigned()) OnPromptWord(this, currentWord_, repeatPending_);
}

void TOrtoSpell3Base::ShutdownUI()
{
    if (!dialog_) {
        if (closeDialog_ || DialogShowModal) dialogShown_ = false;
        return;
    }
    int32_t left, top;
    // The position is read while the dialog still exists, and also when it is about to stay open
    // for the next part of a sequence.
    if (DialogInitialPos == ipLastUserPos && dialog_->DialogPosition(left, top)) {
        config_->WriteDialogX(left);
        config_->WriteDialogY(top);
    }
    if (!closeDialog_ && !DialogShowModal) return;
    dialogShown_ = false;
    // A local copy is needed because dialog_ is cleared before the last steps. Code called from
    // them then sees no dialog, while the host can still be unlinked, offered back to its owner
    // and released.
    TSpellDialogHost* host = dialog_;
    HookSpellDialog(host, false);
    host->CloseDialog(this);
    if (OnSpellDialogHide.Assigned()) OnSpellDialogHide(this);
    dialog_ = nullptr;
    UnlinkSpellDialog(host);
    // An owner that takes the dialog back clears the pointer; what it leaves is released here.
    if (OnCreateSpellDialog.Assigned()) OnCreateSpellDialog(this, host, false);
    if (host) ReleaseSpellDialog(host);
}

void TOrtoSpell3Base::SetInitialPosition()
{
    if (!dialog_) return;
    if (DialogInitialPos != ipUserDefined)
        dialog_->SetInitialPosition(this);
    else if (OnPositionDialog.Assigned())
        OnPositionDialog(this);
}

void TOrtoSpell3Base::SpellDialogDeactivate()
{
    // The check's own options dialog takes the activation from the spell dialog, but the
    // person cannot edit the text meanwhile: the stop and its undo stay as they are.
    if (dialogDeactivated_ || inSetup_) return;
    dialogDeactivated_ = true;
    if (OnDialogDeactivate.Assigned()) OnDialogDeactivate(this);
}

void TOrtoSpell3Base::SpellDialogActivate()
{
    // Acts only after a recorded deactivation, so the first activation of a new dialog does not
    // restart the check or clear its undo records.
    if (!dialogDeactivated_) return;
    dialogDeactivated_ = false;
    if (OnDialogActivate.Assigned()) OnDialogActivate(this);
    // The person may have edited the text while the dialog was not active.
    Check_ControlEdited();
}

void TOrtoSpell3Base::ShowEndMessage()
{
    if (UIType != suiDialog || inSequence_) return;
    const bool show = EndMessage == emAlways || (EndMessage == emExceptCancel && !canceled_) ||
                      (EndMessage == emNoDialog && dialogShown_);
    if (!show) return;
    if (closeDialog_ && dialog_) dialog_->HideForEndMessage(this);
    // A handler replaces the built-in message box, but is called only when the EndMessage setting
    // asks for a message.
    if (OnShowEndMessage.Assigned()) {
        OnShowEndMessage(this);
        return;
    }
    std::string text = GetString(lsEndMessage);
    if (EndMessageWordCount)
        text += "\r\n\r\n" + GetString(lsWordsChecked) + " " + std::to_string(wordCount_);
    qor::platform::uiService().messageBox(0, GetString(lsSpelling), text,
                                          qor::platform::MB_OK | qor::platform::MB_ICONINFORMATION);
}

// ---- the correction menu ------------------------------------------------------------------

TObject* TOrtoSpell3Base::CreatePopupMenu(TComponent* owner)
{
    TObject* menu = nullptr;
    if (OnPopupCreateMenu.Assigned()) OnPopupCreateMenu(this, owner, menu);
    return menu;
}

TObject* TOrtoSpell3Base::AddMenuItem(TObject* menu, TObject* subMenu, const std::string& caption,
                                      bool enable, bool hasChildren, int32_t tag)
{
    TObject* item = nullptr;
    if (OnPopupAddMenuItem.Assigned())
        OnPopupAddMenuItem(this, menu, subMenu, caption, enable, hasChildren, tag, item);
    return item;
}

void TOrtoSpell3Base::DoPopup(TObject* menu, int32_t x, int32_t y, int32_t& action, std::string& popupWord)
{
    if (OnPopupDoMenu.Assigned()) OnPopupDoMenu(this, menu, x, y, action, popupWord);
}

void TOrtoSpell3Base::PopupMenuHook(int32_t tag, const std::string& caption)
{
    // Keeps the choice in the fields that ShowPopupMenu passes to DoPopup and reads afterwards.
    // The caption is the UTF-8 text of the menu item, which for a suggestion is the word itself.
    popupAction_ = tag;
    popupWord_ = caption;
}

TSpellPopupOption TOrtoSpell3Base::ShowPopupMenu(TComponent* owner, TSpellPopupOptions options, int32_t x,
                                                 int32_t y, std::string& word)
{
    // A second menu is refused while one is open, because both would share popupAction_ and
    // popupWord_. The guard below clears the flag on each way out.
    if (word.empty() || popupShowing_) return spCancel;
    popupShowing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{popupShowing_};
    ensureConfig();
    // Each option is a bit at the position of its enum value.
    auto has = [options](TSpellPopupOption o) { return (options >> o) & 1u; };
    TObject* menu = CreatePopupMenu(owner);
    TSuggestionList suggestions;
    if (has(spReplace)) {
        // At most five suggestions are fetched, and the same list fills the Change All and
        // AutoCorrect submenus. Those two therefore appear only when spReplace is requested too
        // and something was found.
        InternalSuggest(word, 5, suggestions);
        for (auto& s : suggestions)
            AddMenuItem(menu, nullptr, toUtf8(s, CodePage::Cp1252), true, false, spReplace);
        if (suggestions.empty()) AddMenuItem(menu, nullptr, GetString(lsMnNoSuggestions), false, false, 0);
        AddMenuItem(menu, nullptr, "-", true, false, 0);
    }
    if (has(spIgnore)) AddMenuItem(menu, nullptr, GetString(lsMnIgnore), true, false, spIgnore);
    if (has(spIgnoreAll)) AddMenuItem(menu, nullptr, GetString(lsMnIgnoreAll), true, false, spIgnoreAll);
    if (has(spAdd)) AddMenuItem(menu, nullptr, GetString(lsMnAdd), activeDict_ != nullptr, false, spAdd);
    AddMenuItem(menu, nullptr, "-", true, false, 0);
    if (has(spChangeAll) && !suggestions.empty()) {
        TObject* sub = AddMenuItem(menu, nullptr, GetString(lsMnChangeAll), true, true, 0);
        for (auto& s : suggestions)
            AddMenuItem(menu, sub, toUtf8(s, CodePage::Cp1252), true, false, spChangeAll);
    }
    if (has(spAutoCorrect) && !suggestions.empty() && activeDict_) {
        TObject* sub = AddMenuItem(menu, nullptr, GetString(lsMnAutoCorrect), true, true, 0);
        for (auto& s : suggestions)
            AddMenuItem(menu, sub, toUtf8(s, CodePage::Cp1252), true, false, spAutoCorrect);
    }
    if (has(spDialog)) AddMenuItem(menu, nullptr, GetString(lsMnSpelling), true, false, spDialog);

    // Cleared so that a menu closed without a choice does not repeat the choice of the one before.
    popupAction_ = 0;
    popupWord_.clear();
    DoPopup(menu, x, y, popupAction_, popupWord_);
    // The captions went out as UTF-8, while the dictionaries and the caller's word use
    // Windows-1252, so the choice is converted back before it is stored.
    const std::string chosen = fromUtf8(popupWord_, CodePage::Cp1252);
    // The switch may overwrite word with the choice; this copy lets the result event report both
    // the original and the new text.
    const std::string given = word;
    TSpellPopupOption result = spCancel;
    switch (popupAction_) {
        case spDialog: result = spDialog; break;
        case spAutoCorrect:
            if (activeDict_) {
                activeDict_->AddAutoCorrect(word, chosen);
                LearnSuggestion(word, chosen);
                word = chosen;
                result = spAutoCorrect;
            }
            break;
        case spChangeAll:
            internalDict_.AddAutoCorrect(word, chosen);
            LearnSuggestion(word, chosen);
            word = chosen;
            result = spChangeAll;
            break;
        case spAdd:
            if (activeDict_) {
                activeDict_->AddIgnore(word);
                result = spAdd;
            }
            break;
        case spIgnoreAll:
            internalDict_.AddIgnore(word);
            result = spIgnoreAll;
            break;
        case spIgnore: result = spIgnore; break;
        case spReplace:
            // Must come before the assignment, or the replacement would be learned as a correction
            // of itself.
            LearnSuggestion(word, chosen);
            word = chosen;
            result = spReplace;
            break;
        default: break;
    }
    if (OnPopupResult.Assigned()) OnPopupResult(this, given, word, result);
    PopupResultListeners.Result = result;
    PopupResultListeners.Notify(this);
    ReleasePopupMenu(menu);
    return result;
}
