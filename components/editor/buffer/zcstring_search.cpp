// Search and replace in the buffer with the shared search options, and the find, replace and
// go-to-line dialogs reached through the buffer UI.
#include "components/editor/buffer/zcregexpr.h"
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_session.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

// Resumes behind the inserted text, so a replacement that contains the searched text is not
// matched again: for "&" to "&&", "a&b" is hit at 1 and the search goes on at 3. The searched text
// must not be empty, as an empty one is found at every position and the loop would not end.
std::string replaceAll(std::string s, const std::string& what, const std::string& with)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

// The upper case of every character below 256 (a case change may leave that range).
const char32_t* latinUpper()
{
    // Filled once, at the first call. The table is static, so the pointer handed out stays valid
    // for later callers.
    static const auto table = [] {
        std::array<char32_t, 256> t{};
        for (char32_t c = 0; c < 256; ++c) t[c] = MemoUpCase(c);
        return t;
    }();
    return table.data();
}

// A byte is below 256 by its type and needs no range check; a code point is checked first, since
// the table has just 256 entries.
template <class T>
char32_t upperOf(T C)
{
    if constexpr (sizeof(T) == 1)
        return latinUpper()[C];
    else
        return C < 256 ? latinUpper()[C] : MemoUpCase(C);
}

// The 1-based start of Word in the len characters S with its start in [From, To] (1-based,
// ascending or descending), or 0. Word is in upper case unless CaseSens. T is the stored
// character: a byte of a narrow line or a code point.
template <class T>
int32_t findPlain(const T* S, int32_t len, const TMemoString& Word, int32_t From, int32_t To, bool Forward,
                  bool CaseSens, bool Whole, const TDelimiterSet& D)
{
    const int32_t m = int32_t(Word.size());
    if (m == 0 || m > len) return 0;
    // Checks a candidate whose first character the caller has already matched, which is why both
    // loops begin at k = 1. With Whole, each side must be a delimiter or the end of the line.
    auto at = [&](int32_t s0) {
        if (CaseSens) {
            for (int32_t k = 1; k < m; ++k)
                if (char32_t(S[s0 + k]) != Word[size_t(k)]) return false;
        } else {
            for (int32_t k = 1; k < m; ++k)
                if (upperOf(S[s0 + k]) != Word[size_t(k)]) return false;
        }
        if (Whole) {
            if (s0 > 0 && !D.Contains(S[s0 - 1])) return false;
            if (s0 + m < len && !D.Contains(S[s0 + m])) return false;
        }
        return true;
    };
    const char32_t first = Word[0];
    auto firstMatches = [&](T c) { return CaseSens ? char32_t(c) == first : upperOf(c) == first; };
    if (Forward) {
        // Both bounds become 0-based. The last start is also held to where the word still fits:
        // with 10 characters and a word of 3 it is index 7. A From beyond that leaves the range
        // empty and the answer 0.
        const int32_t lo = std::max(From, 1) - 1, hi = std::min(To, len - m + 1) - 1;
        if constexpr (sizeof(T) == 1) {
            if (CaseSens) {
                // A narrow line cannot hold such a character. Without this test memchr would
                // compare just the low byte, and 0x141 would be found as 0x41.
                if (first >= 256) return 0;
                for (int32_t s0 = lo; s0 <= hi;) {
                    const void* hit = std::memchr(S + s0, int(first), size_t(hi - s0 + 1));
                    if (!hit) return 0;
                    // memchr skips to the next place where the first character stands; if the rest
                    // does not match there, the scan goes on one character later.
                    s0 = int32_t(static_cast<const T*>(hit) - S);
                    if (at(s0)) return s0 + 1;
                    ++s0;
                }
                return 0;
            }
        }
        for (int32_t s0 = lo; s0 <= hi; ++s0)
            if (firstMatches(S[s0]) && at(s0)) return s0 + 1;
        return 0;
    }
    // Backward, From is the highest start allowed, not the end of the match, so a match may reach
    // past it. A From of 0 gives hi = -1 and nothing is found.
    const int32_t hi = std::min(From, len - m + 1) - 1, lo = std::max(To, 1) - 1;
    for (int32_t s0 = hi; s0 >= lo; --s0)
        if (firstMatches(S[s0]) && at(s0)) return s0 + 1;
    return 0;
}

int32_t findPlain(const TMemoString& S, const TMemoString& Word, int32_t From, int32_t To, bool Forward,
                  bool CaseSens, bool Whole, const TDelimiterSet& D)
{
    return findPlain(S.data(), int32_t(S.size()), Word, From, To, Forward, CaseSens, Whole, D);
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

// The default answer is true when searches are not modal and false when they are; the event
// receives it and its value afterwards is returned. On false the caller must report the message
// itself, by a throw or an information box.
bool TCustomMemoSource::HandleSearchException(const std::string& Message)
{
    bool handled = !MemoSession().ModalSearchAndReplace;
    if (OnSearchException) OnSearchException(this, Message, handled);
    return handled;
}

// A replace announces itself once with true from InternalReplace; each of its steps then comes
// through InternalFind, which calls this again with false.
void TCustomMemoSource::BeforeFindReplace(bool InReplace)
{
    if (OnBeforeFindReplace) OnBeforeFindReplace(this, InReplace);
}

// ---- the line search -------------------------------------------------------------------------

int32_t TCustomMemoSource::findInStored(int32_t Line, const TMemoString& Word, int32_t From, bool Forward,
                                        bool CaseSens, bool Whole, const TDelimiterSet& D) const
{
    // Searches the stored line, where a tab is one character, while From and the answer are
    // display columns. Without tabs the two counts agree and nothing is converted.
    const TLineText& t = GetStoredText(Line);
    const int32_t len = int32_t(t.size());
    const bool tabs = t.find(U'\t') != TLineText::npos;
    // From (a 1-based display column, -1: the whole line) as a 1-based character index.
    int32_t from = Forward ? 1 : len;
    if (From >= 0 && !tabs) {
        from = From;
    } else if (From >= 0) {
        int32_t col = 0, i = 0, cell = 0;
        const auto step = [&] {
            col += TabColumns(t[size_t(i)], size_t(i), cell);
            ++i;
        };
        // Finds the first character that starts at or after the column. If a tab fills columns 1
        // to 4 of "\tab", From 6 steps over the tab and "a" and gives index 3, the "b"; From 3,
        // inside the tab, gives index 2. Columns past the line's end are added on, so the index
        // lies past the end too.
        if (Forward) {
            while (i < len && col < From - 1) step();
            from = i + 1 + (col < From - 1 ? From - 1 - col : 0);
        } else {
            // The last character whose column is before From.
            while (i < len && col <= From - 1) step();
            // After the loop i counts the characters stepped over, so it is also the 1-based index
            // of the last one. With the same "\tab", From 5 gives 2, the "a". From 0 steps over
            // nothing and gives 0, which finds nothing.
            from = col <= From - 1 ? i + (From - 1 - col) + 1 : i;
        }
    }
    const int32_t to = Forward ? len : 1;
    const int32_t p = t.IsNarrow()
                          ? findPlain(t.NarrowData(), len, Word, from, to, Forward, CaseSens, Whole, D)
                          : findPlain(t.WideData(), len, Word, from, to, Forward, CaseSens, Whole, D);
    if (p <= 0 || !tabs) return p;
    // Adds up the columns of the characters before the hit; index 3 in "\tab" with a tab of four
    // columns becomes column 6.
    int32_t col = 0, cell = 0;
    for (int32_t i = 0; i < p - 1; ++i) col += TabColumns(t[size_t(i)], size_t(i), cell);
    return col + 1;
}

// Searches from P in the direction of the options to the last or first line, without wrapping
// round. P.X is a 1-based column and P.Y a 0-based line, on entry as in the answer. P may be
// changed even when nothing is found, so it counts only when the result is true.
bool TCustomMemoSource::SearchinStrings(const TMemoLines* Lines, TSearchOptions* O, TMemoPoint& P,
                                        int32_t& FoundLength, const TDelimiterSet& Delimiters)
{
    FoundLength = 0;
    const int32_t n = Lines ? int32_t(Lines->size()) : GetStrCount();
    if (n == 0) return false;
    const bool forward = O->Direction == sdForward;
    TMemoString scratch;
    // Without Lines the reference is to scratch, which the next call overwrites; a line must be
    // done with before another is asked for.
    auto lineAt = [&](int32_t i) -> const TMemoString& {
        if (Lines) return (*Lines)[size_t(i)];
        scratch = GetLine(i);
        return scratch;
    };
    auto lineLength = [&](int32_t i) {
        return Lines ? int32_t((*Lines)[size_t(i)].size()) : ExpandedLength(i, false);
    };
    // From the scope's first (or last) character nothing was found yet that an anchor must step over.
    const bool fromScopeEnd = O->FirstSearch && O->Origin == soEntireScope;
    // The origin applies to the first search alone. Clearing the flag makes later searches go on
    // from the P they are given. An empty text returns before this and leaves the flag set.
    if (O->FirstSearch) {
        if (O->Origin == soEntireScope) P = forward ? TMemoPoint{1, 0} : TMemoPoint{lineLength(n - 1), n - 1};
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
        // A repeated search for such a pattern would stop at the empty line the caret is on. One
        // column further leaves that line: forward, column 1 becomes 2, which is past len + 1 = 1;
        // backward, 0 becomes -1. Both end the line's loop below.
        if (EmptyLineStr(word) && !fromScopeEnd) P.X += forward ? 1 : -1;
    } else if (!O->CaseSensitive) {
        // findPlain folds only the line's characters and expects the word in upper case already.
        for (char32_t& c : word) c = MemoUpCase(c);
    }
    // A literal word without blanks never meets the blanks a tab expands to: the stored
    // lines are searched as they are, and only a hit's column is converted.
    const bool onStored =
        !Lines && !re && word.find(U' ') == TMemoString::npos && word.find(U'\t') == TMemoString::npos;
    const int32_t startLine = P.Y, startX = P.X;
    if (startLine < 0 || startLine >= n) return false;
    for (int32_t line = startLine; line >= 0 && line < n; line += forward ? 1 : -1) {
        if (onStored) {
            // Only the first line is searched from the start column; -1 makes the later ones count
            // in full.
            const int32_t p = findInStored(line, word, line == startLine ? startX : -1, forward,
                                           O->CaseSensitive, whole, Delimiters);
            if (p > 0) {
                P = {p, line};
                // The word holds no tab here, so its number of characters is also its width in
                // columns.
                FoundLength = int32_t(word.size());
                return true;
            }
            continue;
        }
        const TMemoString& S = lineAt(line);
        const int32_t len = int32_t(S.size());
        int32_t from = line == startLine ? startX : (forward ? 1 : len);
        if (re) {
            for (;;) {
                // Column len + 1 is still tried, because an empty match can stand behind the last
                // character. Backward, 0 is a valid start: it is what an empty line gives.
                if (forward ? from > len + 1 : from < 0) break;
                int32_t p = forward ? std::max(from, 1) : from, l = 0;
                if (!re->Find(S, p, forward, l)) break;
                // An answer of 0 is turned into column 1, as the columns in P are 1-based. A
                // forward match before the start is then taken as none in this line.
                if (p == 0) p = 1;
                if (forward && p < from) break;
                // Without this, a repeated search for a pattern that matches nothing wide would
                // stay at the caret for good. From the end of the scope no earlier match can be
                // there, so an empty match at the very start counts.
                if (forward && l == 0 && line == startLine && p == startX && !fromScopeEnd) {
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
    // Raised for the whole find, caret jump included; the destructor lowers it on every way out,
    // also when refuse throws.
    struct Keep {
        int32_t& k;
        explicit Keep(int32_t& v) : k(v) { ++k; }
        ~Keep() { --k; }
    } keep(KeepSelection);
    BeforeFindReplace(false);
    // Returns only if the message was handled and throws otherwise, so each use is followed by a
    // return of false.
    auto refuse = [&](const char* msg) {
        if (!HandleSearchException(msg)) throw Exception(msg);
    };
    // Only the first search complains about a missing block; a repeated one just finds nothing.
    if (O->Scope == ssSelectedText && SelectionType == stNotSelected) {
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
        // From here the search runs on the selected lines alone, and the caret is converted to
        // their coordinates. A hit is converted back below before it is used.
        selLines = GetSelectionLines(false);
        start = PointToSelPoint(start);
    }
    // The caret column is 0-based and the search wants 1-based. With the caret at 4, forward
    // starts at column 5, right behind the caret; backward the unchanged 4 is the character just
    // before it.
    if (O->Direction == sdForward) start.X += 1;
    bool found = false, error = false;
    MemoSourceUI().BeginWait();
    try {
        found = SearchinStrings(inSelection ? &selLines : nullptr, O, start, FoundLength, DelimiterSet);
    } catch (const Exception& e) {
        // The wait ends before a message can appear, and the flag keeps EndWait from being called
        // a second time below. The find then answers false without a "not found" message.
        error = true;
        MemoSourceUI().EndWait();
        if (!HandleSearchException(e.Message)) MemoSourceUI().ShowInfo(e.Message);
    }
    if (!error) MemoSourceUI().EndWait();
    if (found) {
        if (inSelection) start = SelPointToPoint(start);
        // Back to 0-based columns with an exclusive right edge: a hit at column 5 of length 3
        // gives 4 to 7.
        const int32_t col = start.X > 0 ? start.X - 1 : 0;
        FoundRect = {col, start.Y, col + FoundLength, start.Y + 1};
        // In a search within the selection the block is left alone; marking the match would shrink
        // the scope of the next search to it.
        if (HasOption(soSelectFoundText) && (SelectionType == stNotSelected || !inSelection)) {
            SelectionType = stStreamSel;
            BlockStart->SetPosition(col, start.Y);
            BlockEnd->SetPosition(col + FoundLength, start.Y);
        }
        // The caret ends at the side of the match where the search goes on, so a repeat does not
        // find the same text again. ReplaceStep depends on this: forward it must step back by the
        // length, backward it is already at the match's start.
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
    // With the block gone, a search still limited to the selection would be refused in
    // InternalFind.
    if (SelectionType == stNotSelected) O->Scope = ssGlobal;
    // Still set means that no search has begun from the options' origin yet, so there is none to
    // continue.
    if (O->FirstSearch) return false;
    // Nothing was ever looked for: nothing to find again, and no box about an empty text.
    if (O->TextToFind.empty()) return false;
    if (O->InReplace) return InternalReplace();
    int32_t l;
    return InternalFind(l);
}

bool TCustomMemoSource::Replace()
{
    TSearchOptions* O = GetSearchOptions();
    O->FirstSearch = true;
    // FindNext reads this flag to repeat the replace instead of a plain find.
    O->InReplace = true;
    O->ShowNotFound = true;
    return InternalReplace();
}

// ---- replace ---------------------------------------------------------------------------------

bool TCustomMemoSource::ReplaceStep()
{
    if (GetReadOnly()) return false;
    TSearchOptions* O = GetSearchOptions();
    // Both are taken before the find moves the caret; foldReplaceRecords needs the state from
    // before the whole step.
    const TMemoPoint caretBefore = GetCaretPoint();
    const int64_t madeBefore = undoRecordsMade_;
    int32_t L = 0;
    if (!InternalFind(L)) return false;
    int answer = mrYes;
    if (O->PromptOnReplace)
        answer = MemoSourceUI().AskReplace("Replace this occurence of '" + O->GetDisplayTextToFind() + "'?");
    if (answer == mrCancel) return false;
    if (answer == mrNo) return true;
    if (answer == mrAll) {
        // InternalReplace looks at ReplaceAll after its single step and then runs the loop for the
        // rest. It also closes the update opened here, by returning to the depth it started from.
        O->PromptOnReplace = false;
        O->ReplaceAll = true;
        BeginUpdate(54);  // stays open until the loop ends
    }
    const TMemoString with = Utf8ToMemo(O->ReplaceWith);
    ExpandCollapsed = true;
    try {
        TMemoUpdateScope u(this, 54);
        // Backward the caret stays at the start of the match, so the next search looks only at
        // text before the replacement.
        if (O->Direction == sdBackward) {
            DeleteRight(L);
            Insert(with);
        } else {
            Navigate(0, -L);
            // The new text takes the attribute of the match's first character. InternalReplace
            // sets InsertAttr back to -1 at its end.
            if (StoreColorData()) InsertAttr = GetAttr(GetCaretPoint());
            const TMemoPoint at = GetCaretPoint();
            const TLineText& line = GetStoredText(at.Y);
            const int32_t k = GetRealTabIndex(line, at.X);
            // The old text must be copied before DeleteRight changes the line. It stays empty when
            // the match does not lie wholly within the stored characters; index 2 with length 3
            // needs a line of at least 5.
            const TMemoString match = k >= 0 && size_t(k) + size_t(L) <= line.size()
                                          ? line.substr(size_t(k), size_t(L))
                                          : TMemoString();
            DeleteRight(L);
            if (!with.empty()) {
                Insert(with);
                // Moves past the new text so that it is not searched: replacing "a" with "aa"
                // would otherwise match its own result without end.
                Navigate(0, LastInsertLength);
            }
            foldReplaceRecords(madeBefore, caretBefore, at, match, with);
        }
        ++ReplaceCount;
    } catch (...) {
        ExpandCollapsed = false;
        throw;
    }
    ExpandCollapsed = false;
    return true;
}

bool TCustomMemoSource::InternalReplace()
{
    ReplaceCount = 0;
    if (GetReadOnly()) return false;
    TSearchOptions* O = GetSearchOptions();
    const bool store = StoreColorData();
    // Every update level opened above this depth, here or by the "All" answer, is closed again
    // before leaving, also on an exception.
    const int32_t depth = UpdateCount;
    ++KeepSelection;
    bool result = false;
    auto loop = [&] {
        // Kept from the start because an "All" answer changes the option while the loop runs;
        // EndWait must be called exactly when BeginWait was.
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
                // Only a loop that finds nothing at all may report "not found"; after one success,
                // running out of matches is the normal end.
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
            // A prompted replace does one step per call, and FindNext brings the next. An "All"
            // answer in this step sets ReplaceAll, and the loop takes over from the caret.
            result = ReplaceStep();
            O->ShowNotFound = false;
            if (result && O->ReplaceAll) loop();
        }
    } catch (...) {
        while (UpdateCount > depth) EndUpdate();
        // KeepSelection was raised by hand, so it has to be lowered here as well as on the normal
        // way out.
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
    // The selection becomes the scope only when the caret is in it or at a position
    // IsValidBlockPos accepts; a block elsewhere in the text is ignored.
    const bool inside = SelectionType != stNotSelected && (IsPosInBlock(GetCurChar(), GetCurLine()) ||
                                                           IsValidBlockPos(GetCurChar(), GetCurLine()));
    O->Scope = inside ? ssSelectedText : ssGlobal;
}

TMemoDialog* TCustomMemoSource::CreateSearchDialog()
{
    TMemoDialog* d = MemoSourceUI().CreateSearchDialog(this);
    if (d && OnCreateDialog) OnCreateDialog(this, d);
    return d;
}

TMemoDialog* TCustomMemoSource::CreateReplaceDialog()
{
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

// True means the shared dialog that is not modal was shown and the caller has nothing left to do.
// Page picks its part: 0 for find, 1 for replace, 2 for go to line. The line is passed 1-based.
bool TCustomMemoSource::CheckNotModalSearchRepl(int Page)
{
    if (MemoSession().ModalSearchAndReplace) return false;
    TMemoDialog* d = CreateNotModalSearchDialog();
    SmartSearchOptions();
    MemoSourceUI().ShowNotModalSearchDialog(d, this, Page, GetCurLine() + 1);
    return true;
}

void TCustomMemoSource::ShowSearchDialog()
{
    if (CheckNotModalSearchRepl(0)) return;
    // A dialog the person cancels changes nothing: the scope and text prepared for it would
    // otherwise turn the next F3 into a search inside the last match.
    TSearchOptions before;
    before.Assign(GetSearchOptions());
    SmartSearchOptions();
    std::unique_ptr<TMemoDialog> d(CreateSearchDialog());
    if (!d) return;
    MemoSession().LastSource = this;
    const int r = d->ShowModal();
    if (r != mrOk) GetSearchOptions()->Assign(&before);
    // LastSource is read again after the dialog closes: if it names another buffer by then, or
    // none, the search is not run.
    if (r == mrOk && MemoSession().LastSource == this) Find();
}

void TCustomMemoSource::ShowReplaceDialog()
{
    if (CheckNotModalSearchRepl(1)) return;
    TSearchOptions before;
    before.Assign(GetSearchOptions());
    SmartSearchOptions();
    std::unique_ptr<TMemoDialog> d(CreateReplaceDialog());
    if (!d) return;
    MemoSession().LastSource = this;
    const int r = d->ShowModal();
    // "All" confirms this dialog just as OK does, so both keep the options and start the replace.
    if (r != mrOk && r != mrAll) GetSearchOptions()->Assign(&before);
    if ((r == mrOk || r == mrAll) && MemoSession().LastSource == this) Replace();
}

void TCustomMemoSource::ShowGoToLineDialog()
{
    if (CheckNotModalSearchRepl(2)) return;
    MemoSession().LastSource = this;
    int32_t v = GetCurLine() + 1;
    if (MemoSourceUI().ReadInteger("Go to line Number", "&Enter new line number:", v) &&
        MemoSession().LastSource == this)
        JumpTo(0, v - 1);
}

// ---- the search options ----------------------------------------------------------------------

std::string TSearchOptions::GetDisplayTextToFind() const { return replaceAll(TextToFind, "&", "&&"); }
