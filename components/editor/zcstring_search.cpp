// Search and replace in the buffer with the shared search options, and the find, replace and
// go-to-line dialogs reached through the buffer UI.
#include "components/editor/zcregexpr.h"
#include "components/editor/zcstring.h"
#include "components/editor/zcstring_options.h"

#include <memory>

// The source that last opened a modal dialog. The Show methods set it before the dialog and act on
// the answer only if it still points to them afterwards.
TCustomMemoSource* TCustomMemoSource::LastSource = nullptr;
// When false, the Show methods hand over to the shared non-modal dialog, and HandleSearchException
// treats errors as handled by default.
bool ModalSearchAndReplace = true;

namespace {

// Continues after each inserted text, so replacing & with && turns "a&b" into "a&&b" without
// meeting its own output again. An empty what would match at each position and never finish.
std::string replaceAll(std::string s, const std::string& what, const std::string& with)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

// The 1-based start of Word in S with its start in [From, To] (1-based, ascending or
// descending), or 0.
int32_t findPlain(const TMemoString& S, const TMemoString& Word, int32_t From, int32_t To, bool Forward,
                  bool CaseSens, bool Whole, const TDelimiterSet& D)
{
    const int32_t len = int32_t(S.size()), m = int32_t(Word.size());
    if (m == 0 || m > len) return 0;
    auto at = [&](int32_t s0) {
        if (CaseSens) {
            if (S.compare(size_t(s0), size_t(m), Word) != 0) return false;
        } else {
            // Folds just the line's characters; for a search that ignores case, Word must arrive
            // already converted with MemoUpCase, as SearchinStrings does.
            for (int32_t k = 0; k < m; ++k)
                if (MemoUpCase(S[size_t(s0 + k)]) != Word[size_t(k)]) return false;
        }
        // A whole word needs a delimiter or the edge of the line on both sides.
        if (Whole) {
            if (s0 > 0 && !D.Contains(S[size_t(s0 - 1)])) return false;
            if (s0 + m < len && !D.Contains(S[size_t(s0 + m)])) return false;
        }
        return true;
    };
    const char32_t first = Word[0];
    if (Forward) {
        // Turns 1-based limits into 0-based ones and caps the last start so that Word still fits:
        // 10 characters and a word of 3 give hi = 7. The comparisons in at() therefore stay inside
        // S.
        const int32_t lo = std::max(From, 1) - 1, hi = std::min(To, len - m + 1) - 1;
        if (CaseSens) {
            for (size_t s0 = S.find(first, size_t(std::max(lo, 0)));
                 s0 != TMemoString::npos && int32_t(s0) <= hi; s0 = S.find(first, s0 + 1))
                if (at(int32_t(s0))) return int32_t(s0) + 1;
            return 0;
        }
        for (int32_t s0 = lo; s0 <= hi; ++s0) {
            const char32_t c = S[size_t(s0)];
            // A cheap test on the first character: ASCII characters outside a to z are compared
            // directly, without calling MemoUpCase. The full comparison in at() has the last word.
            if ((c == first || (c >= 128 || (c >= 'a' && c <= 'z') ? MemoUpCase(c) == first : false)) &&
                at(s0))
                return s0 + 1;
        }
        return 0;
    }
    // Going backward, From is the highest allowed start. With From 0, hi is -1 and the loop does
    // not run.
    const int32_t hi = std::min(From, len - m + 1) - 1, lo = std::max(To, 1) - 1;
    for (int32_t s0 = hi; s0 >= lo; --s0)
        if (at(s0)) return s0 + 1;
    return 0;
}

}  // namespace

// ---- options ---------------------------------------------------------------------------------

void TCustomMemoSource::ToggleCaseSensitiveSearch()
{
    GetSearchOptions()->CaseSensitive = !GetSearchOptions()->CaseSensitive;
}
void TCustomMemoSource::ToggleRegularExprSearch()
{
    GetSearchOptions()->RegularExpr = !GetSearchOptions()->RegularExpr;
}

void TCustomMemoSource::SetFoundRect(const TMemoRect& R)
{
    TMemoUpdateScope u(this, 17);
    FoundRect = R;
}

// Returns whether the error counts as dealt with. On false, InternalFind throws for an unusable
// selection and shows a message for a failed or fruitless search.
bool TCustomMemoSource::HandleSearchException(const std::string& Message)
{
    bool handled = !ModalSearchAndReplace;
    if (OnSearchException) OnSearchException(this, Message, handled);
    return handled;
}

void TCustomMemoSource::BeforeFindReplace(bool InReplace)
{
    if (OnBeforeFindReplace) OnBeforeFindReplace(this, InReplace);
}

// ---- the line search -------------------------------------------------------------------------

bool TCustomMemoSource::SearchinStrings(const TMemoLines* Lines, TSearchOptions* O, TMemoPoint& P,
                                        int32_t& FoundLength, const TDelimiterSet& Delimiters)
{
    FoundLength = 0;
    const int32_t n = Lines ? int32_t(Lines->size()) : GetStrCount();
    if (n == 0) return false;
    const bool forward = O->Direction == sdForward;
    TMemoString scratch;
    // Returns a stored line without copying unless it holds a tab. A line with a tab comes from
    // GetLine and lives in scratch, so that reference is good only until the next such call.
    auto lineAt = [&](int32_t i) -> const TMemoString& {
        if (Lines) return (*Lines)[size_t(i)];
        const TMemoString& s = GetStoredLine(i);
        if (s.find(U'\t') == TMemoString::npos) return s;
        scratch = GetLine(i);
        return scratch;
    };
    if (O->FirstSearch) {
        if (O->Origin == soEntireScope)
            P = forward ? TMemoPoint{1, 0} : TMemoPoint{int32_t(lineAt(n - 1).size()), n - 1};
        // Cleared even if nothing is found later, so that FindNext carries on from the caret
        // instead of starting over. An empty scope returns earlier and leaves the flag set.
        O->FirstSearch = false;
    }
    TMemoString word = Utf8ToMemo(O->TextToFind);
    if (word.empty()) return false;
    // A text holding a delimiter cannot be a whole word: whole-word matching is off for this
    // search only; the stored option stays as the person set it.
    bool whole = O->WholeWordsOnly && !O->RegularExpr;
    if (whole)
        for (char32_t c : word)
            if (Delimiters.Contains(c)) whole = false;
    std::unique_ptr<TRegExpr> re;
    if (O->RegularExpr) {
        re = std::make_unique<TRegExpr>(word, O->CaseSensitive);
        if (EmptyLineStr(word)) P.X += forward ? 1 : -1;
    } else if (!O->CaseSensitive) {
        // Folding the word once here spares findPlain from doing so at each position.
        for (char32_t& c : word) c = MemoUpCase(c);
    }
    const int32_t startLine = P.Y, startX = P.X;
    if (startLine < 0 || startLine >= n) return false;
    for (int32_t line = startLine; line >= 0 && line < n; line += forward ? 1 : -1) {
        const TMemoString& S = lineAt(line);
        const int32_t len = int32_t(S.size());
        // startX applies to the first line only; later lines are searched from their near end,
        // column 1 going forward and the line length going backward.
        int32_t from = line == startLine ? startX : (forward ? 1 : len);
        if (re) {
            for (;;) {
                // Going forward, len + 1 is still a legal start, so a pattern can match the empty
                // string at the end of a line.
                if (forward ? from > len + 1 : from < 0) break;
                // p carries the start into Find and holds the match position afterwards, while l
                // receives the length.
                int32_t p = forward ? std::max(from, 1) : from, l = 0;
                if (!re->Find(S, p, forward, l)) break;
                if (p == 0) p = 1;
                if (forward && p < from) break;
                // An empty match at column 5 puts the caret at 0-based column 4, and the next
                // forward search then begins at column 5 again. Without this step, repeated
                // searches would stay on that match.
                if (forward && l == 0 && line == startLine && p == startX) {
                    from = p + 1;  // the same empty match again: move on
                    continue;
                }
                P = {p, line};
                FoundLength = l;
                return true;
            }
        } else {
            const int32_t p = forward
                                  ? findPlain(S, word, from, len, true, O->CaseSensitive, whole, Delimiters)
                                  : findPlain(S, word, from, 1, false, O->CaseSensitive, whole, Delimiters);
            if (p > 0) {
                P = {p, line};
                FoundLength = int32_t(word.size());
                return true;
            }
        }
    }
    return false;
}

// ---- find ------------------------------------------------------------------------------------

bool TCustomMemoSource::InternalFind(int32_t& FoundLength)
{
    FoundLength = 0;
    TSearchOptions* O = GetSearchOptions();
    // Raises KeepSelection for the whole search and lowers it again on each way out, including
    // exceptions.
    struct Keep {
        int32_t& k;
        explicit Keep(int32_t& v) : k(v) { ++k; }
        ~Keep() { --k; }
    } keep(KeepSelection);
    BeforeFindReplace(false);
    auto refuse = [&](const char* msg) {
        if (!HandleSearchException(msg)) throw Exception(msg);
    };
    if (O->Scope == ssSelectedText && SelectionType == stNotSelected) {
        // Only the first search complains about a missing selection; a repeated one just reports
        // no match.
        if (O->FirstSearch) refuse("Tried to search marked block but it is invalid");
        return false;
    }
    TMemoUpdateScope u(this, 55);
    const bool inSelection = O->Scope == ssSelectedText;
    TMemoLines selLines;
    TMemoPoint start = GetCaretPoint();
    if (inSelection) {
        if (O->FirstSearch && O->Origin == soFromCursor && !IsPosInBlock(GetCurChar(), GetCurLine()) &&
            !IsValidBlockPos(GetCurChar(), GetCurLine())) {
            refuse("Tried to search marked block from cursor but cursor is outside block");
            return false;
        }
        // A search in the selection runs over a copy of the selected lines, so the start is
        // converted to selection coordinates here and a match is converted back below.
        selLines = GetSelectionLines(false);
        start = PointToSelPoint(start);
    }
    // The caret counts columns from 0 and SearchinStrings from 1. With the caret at 4, a forward
    // search starts at column 5, the character at the caret, while a backward one starts at column
    // 4, just left of it, and so does not repeat the match it stopped on.
    if (O->Direction == sdForward) start.X += 1;
    bool found = false, error = false;
    MemoSourceUI().BeginWait();
    try {
        found = SearchinStrings(inSelection ? &selLines : nullptr, O, start, FoundLength, DelimiterSet);
    } catch (const Exception& e) {
        error = true;
        // Ends the wait state before a message can appear; the error flag then prevents a second
        // EndWait below.
        MemoSourceUI().EndWait();
        if (!HandleSearchException(e.Message)) MemoSourceUI().ShowInfo(e.Message);
    }
    if (!error) MemoSourceUI().EndWait();
    if (found) {
        if (inSelection) start = SelPointToPoint(start);
        const int32_t col = start.X > 0 ? start.X - 1 : 0;
        FoundRect = {col, start.Y, col + FoundLength, start.Y + 1};
        // When the search is limited to the selection, the found text is not selected, because
        // that would replace the very block being searched.
        if (HasOption(soSelectFoundText) && (SelectionType == stNotSelected || !inSelection)) {
            SelectionType = stStreamSel;
            BlockStart->SetPosition(col, start.Y);
            BlockEnd->SetPosition(col + FoundLength, start.Y);
        }
        // The caret ends up on the far side of the match in the search direction, where the next
        // search goes on. ReplaceStep relies on these positions.
        if (O->Direction == sdForward)
            JumpTo(col + FoundLength, start.Y);
        else
            JumpTo(col, start.Y);
    } else if (!error && O->ShowNotFound) {
        const std::string msg = "Search string '" + O->GetDisplayTextToFind() + "' not found";
        if (!HandleSearchException(msg)) MemoSourceUI().ShowInfo(msg);
    }
    return found;
}

bool TCustomMemoSource::Find()
{
    TSearchOptions* O = GetSearchOptions();
    O->FirstSearch = true;
    O->InReplace = false;
    O->ShowNotFound = true;
    int32_t l;
    return InternalFind(l);
}

bool TCustomMemoSource::FindNext()
{
    TSearchOptions* O = GetSearchOptions();
    O->ShowNotFound = true;
    // Without a selection a search limited to it could not continue, so it widens to the whole
    // text.
    if (SelectionType == stNotSelected) O->Scope = ssGlobal;
    // FirstSearch still being set means that no search has run yet, so there is nothing to repeat.
    if (O->FirstSearch) return false;
    if (O->InReplace) return InternalReplace();
    int32_t l;
    return InternalFind(l);
}

bool TCustomMemoSource::Replace()
{
    TSearchOptions* O = GetSearchOptions();
    O->FirstSearch = true;
    O->InReplace = true;
    O->ShowNotFound = true;
    return InternalReplace();
}

// ---- replace ---------------------------------------------------------------------------------

bool TCustomMemoSource::ReplaceStep()
{
    if (GetReadOnly()) return false;
    TSearchOptions* O = GetSearchOptions();
    int32_t L = 0;
    if (!InternalFind(L)) return false;
    int answer = mrYes;
    if (O->PromptOnReplace)
        answer = MemoSourceUI().AskReplace("Replace this occurence of '" + O->GetDisplayTextToFind() + "'?");
    if (answer == mrCancel) return false;
    if (answer == mrNo) return true;
    if (answer == mrAll) {
        O->PromptOnReplace = false;
        // Setting ReplaceAll makes InternalReplace enter its loop if this was a single step. The
        // extra update level is closed there, not here.
        O->ReplaceAll = true;
        BeginUpdate(54);  // stays open until the loop ends
    }
    const TMemoString with = Utf8ToMemo(O->ReplaceWith);
    ExpandCollapsed = true;
    try {
        TMemoUpdateScope u(this, 54);
        if (O->Direction == sdBackward) {
            DeleteRight(L);
            Insert(with);
        } else {
            // A forward find leaves the caret behind the match, so it first goes back by the match
            // length; a backward find already stands at its start.
            Navigate(0, -L);
            // Must be read before the deletion, while the matched text is still there to supply
            // its attribute. InternalReplace resets it to -1.
            if (StoreColorData()) InsertAttr = GetAttr(GetCaretPoint());
            DeleteRight(L);
            if (!with.empty()) {
                Insert(with);
                // Stepping over the inserted text keeps the next search out of it; otherwise
                // replacing a with aa would never end.
                Navigate(0, LastInsertLength);
            }
        }
        ++ReplaceCount;
    } catch (...) {
        ExpandCollapsed = false;
        throw;
    }
    ExpandCollapsed = false;
    return true;
}

// Returns true if at least one step found a match, even if the user declined it; ReplaceCount
// counts the real replacements.
bool TCustomMemoSource::InternalReplace()
{
    ReplaceCount = 0;
    if (GetReadOnly()) return false;
    TSearchOptions* O = GetSearchOptions();
    const bool store = StoreColorData();
    // Remembered so that every path can close exactly the update levels opened since. An "All"
    // answer in the single step adds one and the loop adds another, and both are closed at the
    // end.
    const int32_t depth = UpdateCount;
    ++KeepSelection;
    bool result = false;
    auto loop = [&] {
        // Saved up front because an "All" answer clears PromptOnReplace midway, and EndWait may be
        // called only if BeginWait was.
        const bool prompting = O->PromptOnReplace;
        if (!prompting) {
            BeginUpdate(54);
            MemoSourceUI().BeginWait();
        }
        auto finish = [&] {
            if (!O->PromptOnReplace) FoundRect = TMemoRect();
            // Back to the update depth the replace found (the "All" answer opens one more).
            while (UpdateCount > depth) EndUpdate();
            if (!prompting) MemoSourceUI().EndWait();
        };
        try {
            bool first = true;
            while (ReplaceStep()) {
                // After the first match, running out of further ones is the normal end and needs
                // no message. If the very first step finds nothing, the message still appears.
                if (first) O->ShowNotFound = false;
                first = false;
                result = true;
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
    };
    try {
        BeforeFindReplace(true);
        if (O->ReplaceAll) {
            loop();
        } else {
            result = ReplaceStep();
            O->ShowNotFound = false;
            // Continues with the remaining matches if the user answered "All" to the first one.
            if (result && O->ReplaceAll) loop();
        }
    } catch (...) {
        while (UpdateCount > depth) EndUpdate();
        --KeepSelection;
        if (store) InsertAttr = -1;
        throw;
    }
    --KeepSelection;
    if (store) InsertAttr = -1;
    return result;
}

// ---- dialogs ---------------------------------------------------------------------------------

void TCustomMemoSource::SmartSearchOptions()
{
    TSearchOptions* O = GetSearchOptions();
    if (HasOption(soFindTextAtCursor)) O->TextToFind = MemoToUtf8(GetTextAtCursor());
    const bool inside = SelectionType != stNotSelected && (IsPosInBlock(GetCurChar(), GetCurLine()) ||
                                                           IsValidBlockPos(GetCurChar(), GetCurLine()));
    O->Scope = inside ? ssSelectedText : ssGlobal;
}

// The caller owns the result, which may be null. OnCreateDialog receives the dialog before it is
// shown.
TMemoDialog* TCustomMemoSource::CreateSearchDialog()
{
    TMemoDialog* d = MemoSourceUI().CreateSearchDialog(this);
    if (d && OnCreateDialog) OnCreateDialog(this, d);
    return d;
}

TMemoDialog* TCustomMemoSource::CreateReplaceDialog()
{
    // No dialog for read-only text, so ShowReplaceDialog ends without doing anything.
    if (GetReadOnly()) return nullptr;
    TMemoDialog* d = MemoSourceUI().CreateReplaceDialog(this);
    if (d && OnCreateDialog) OnCreateDialog(this, d);
    return d;
}

TMemoDialog* TCustomMemoSource::CreateNotModalSearchDialog()
{
    TMemoDialog* d = MemoSourceUI().CreateNotModalSearchDialog(this);
    if (d && OnCreateDialog) OnCreateDialog(this, d);
    return d;
}

// Returns true when the non-modal dialog has taken over and the caller must stop. Page 0 is
// search, 1 is replace and 2 is go to line; the line number passed on counts from 1.
bool TCustomMemoSource::CheckNotModalSearchRepl(int Page)
{
    if (ModalSearchAndReplace) return false;
    TMemoDialog* d = CreateNotModalSearchDialog();
    SmartSearchOptions();
    MemoSourceUI().ShowNotModalSearchDialog(d, this, Page, GetCurLine() + 1);
    return true;
}

void TCustomMemoSource::ShowSearchDialog()
{
    if (CheckNotModalSearchRepl(0)) return;
    SmartSearchOptions();
    std::unique_ptr<TMemoDialog> d(CreateSearchDialog());
    if (!d) return;
    LastSource = this;
    const int r = d->ShowModal();
    // Another source may have opened a dialog while this one was up; the answer is then dropped.
    if (r == mrOk && LastSource == this) Find();
}

void TCustomMemoSource::ShowReplaceDialog()
{
    if (CheckNotModalSearchRepl(1)) return;
    SmartSearchOptions();
    std::unique_ptr<TMemoDialog> d(CreateReplaceDialog());
    if (!d) return;
    LastSource = this;
    const int r = d->ShowModal();
    // Both answers run the same Replace; whether it covers all matches depends on ReplaceAll in
    // the options.
    if ((r == mrOk || r == mrAll) && LastSource == this) Replace();
}

void TCustomMemoSource::ShowGoToLineDialog()
{
    if (CheckNotModalSearchRepl(2)) return;
    LastSource = this;
    int32_t v = GetCurLine() + 1;
    // The dialog counts lines from 1 and JumpTo from 0, so entering 12 goes to line index 11.
    if (MemoSourceUI().ReadInteger("Go to line Number", "&Enter new line number:", v) && LastSource == this)
        JumpTo(0, v - 1);
}

// ---- the search options ----------------------------------------------------------------------

std::string TSearchOptions::GetDisplayTextToFind() const { return replaceAll(TextToFind, "&", "&&"); }
