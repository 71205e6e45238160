// The five keyboard schemes of the editor view, as tables. Each row binds a key with an exact
// shift state, in a chord state, to a command of the view or of the buffer it shows; the rows
// are added in table order, and the key list prefers later rows, so the order is part of each
// scheme.
#include "components/editor/view/zovedu.h"

#include "platform/visual/forms.h"

#include <QCursor>

#include <cstddef>
#include <initializer_list>

namespace {

using V = TCustomZOVedu;
using B = TCustomMemoSource;
using ViewCmd = void (V::*)();
using BufCmd = void (B::*)();

// Stands in the In column of a row that is to match whatever chord is pending. The rows that use
// it here return to state 0, so such a key also abandons a half-typed chord.
constexpr uint8_t Any = AnyKeyState;
// Shift states are compared exactly, so a key with Ctrl and the same key with Shift+Ctrl need
// separate rows. In the default scheme, for example, Ctrl+Z undoes and Ctrl+Shift+Z redoes.
constexpr TShiftState N = 0, S = ssShift, C = ssCtrl, A = ssAlt;
constexpr TShiftState SC = ssShift | ssCtrl, SA = ssShift | ssAlt, CA = ssCtrl | ssAlt,
                      SCA = ssShift | ssCtrl | ssAlt;

// The key of "[" on the keyboard layouts this program knows (the US-style layouts of X).
constexpr uint16_t KeyOfBracket = VK_OEM_4;

// What a row runs: a command of the view, one of the buffer, or nothing (a row that only moves
// the chord state, the first key of a chord).
struct Cmd {
    // At most one of the two pointers is set, because each constructor fills one or neither. Both
    // null means the row runs nothing, and add() relies on that.
    ViewCmd View = nullptr;
    BufCmd Buf = nullptr;
    // The constructors are implicit on purpose: a table can name &V::X or &B::X directly, and the
    // pointer's class picks the View or Buf slot.
    constexpr Cmd(ViewCmd c) : View(c) {}
    constexpr Cmd(BufCmd c) : Buf(c) {}
    // Without this overload a null command would be ambiguous, since nullptr converts equally well
    // to both member pointer types.
    constexpr Cmd(std::nullptr_t) {}
};
constexpr std::nullptr_t ChordOnly = nullptr;

// A row is {key, shift, command} in chord state 0 returning to 0, or {key, shift, in, next,
// command} for any other chord state.
struct Row {
    // Letters and digits are written as character literals because their virtual key codes equal
    // the upper-case ASCII codes. A lower-case literal would name a different key.
    uint16_t Key;
    TShiftState Shift;
    uint8_t In = 0;
    uint8_t Next = 0;
    Cmd Do;
    // In and Next keep their zero defaults, so the row matches when no chord is pending and leaves
    // none behind.
    constexpr Row(uint16_t k, TShiftState s, Cmd c) : Key(k), Shift(s), Do(c) {}
    // The order is "state needed, state afterwards". {'K', C, 0, 1, ChordOnly} turns Ctrl+K into a
    // prefix, and {'B', N, 1, 0, ...} is then reached by a plain B and ends the chord.
    constexpr Row(uint16_t k, TShiftState s, uint8_t in, uint8_t next, Cmd c)
        : Key(k), Shift(s), In(in), Next(next), Do(c)
    {}
};

// Buffer commands are called on the buffer the view shows when the scheme runs; the view
// rebuilds its bindings whenever its buffer changes.
void add(V* view, std::initializer_list<Row> rows)
{
    // Rows are appended to whatever the list already holds. Neither this function nor the scheme
    // procedures below empty it first.
    TKeyList* keys = view->Keys();
    for (const Row& r : rows) {
        // A fresh method per row stays empty for a ChordOnly row. The row is still added, because
        // its change of chord state is the whole point of it.
        TKeyboardMethod m;
        if (r.Do.View)
            m = TKeyboardMethod(view, r.Do.View);
        else if (r.Do.Buf)
            m = TKeyboardMethod(view->GetSource(), r.Do.Buf);
        // AddKey takes the method before the two chord states, while a Row lists the states first.
        // Keep this in mind when calling AddKey directly, as addDigits does.
        keys->AddKey(r.Key, r.Shift, m, r.In, r.Next);
    }
}

using BookCmd = ViewCmd;
// A key method takes no arguments, so the bookmark number is baked in as a template argument. The
// index must equal that number, because addDigits picks the entry by the digit typed.
const BookCmd toggleBook[10] = {&V::ToggleBookMarkN<0>, &V::ToggleBookMarkN<1>, &V::ToggleBookMarkN<2>,
                                &V::ToggleBookMarkN<3>, &V::ToggleBookMarkN<4>, &V::ToggleBookMarkN<5>,
                                &V::ToggleBookMarkN<6>, &V::ToggleBookMarkN<7>, &V::ToggleBookMarkN<8>,
                                &V::ToggleBookMarkN<9>};
const BookCmd gotoBook[10] = {&V::GoToBookMarkN<0>, &V::GoToBookMarkN<1>, &V::GoToBookMarkN<2>,
                              &V::GoToBookMarkN<3>, &V::GoToBookMarkN<4>, &V::GoToBookMarkN<5>,
                              &V::GoToBookMarkN<6>, &V::GoToBookMarkN<7>, &V::GoToBookMarkN<8>,
                              &V::GoToBookMarkN<9>};

// The ten digit keys with one shift state, in one chord state, ascending.
void addDigits(V* view, TShiftState s, uint8_t in, uint8_t next, const BookCmd* cmds)
{
    // The digit keys have the codes of the characters '0' to '9'; d = 3 gives 0x33 and cmds[3].
    // The table passed in must therefore have ten entries.
    for (int d = 0; d <= 9; ++d)
        view->Keys()->AddKey(uint16_t('0' + d), s, TKeyboardMethod(view, cmds[d]), in, next);
}

// The cast is unchecked, so a scheme procedure may be run only on a TCustomZOVedu or a descendant.
// RegisterEditorKeyboards registers the procedures for that class.
V* viewOf(TObject* c) { return static_cast<V*>(c); }

// Shared by the five schemes, which call it after their own table. A key placed here therefore
// also wins over an equal row in those tables, so a change reaches every scheme.
void AddCommonKeys(V* w)
{
    // The plain arrows and page keys work in any chord state and drop the chord: Ctrl+K followed
    // by Down moves the caret and returns to state 0. The editing keys below them are bound in
    // state 0 alone, so they do not match while a chord is pending.
    add(w, {
               {VK_UP, N, Any, 0, &V::MemoCursorUp},
               {VK_DOWN, N, Any, 0, &V::MemoCursorDown},
               {VK_LEFT, N, Any, 0, &V::MemoCursorLeft},
               {VK_RIGHT, N, Any, 0, &V::MemoCursorRight},
               {VK_PRIOR, N, Any, 0, &V::PageUp},
               {VK_NEXT, N, Any, 0, &V::PageDown},
               {VK_DELETE, N, &B::DeleteCharRight},
               {VK_BACK, N, &B::DeleteCharLeft},
               {VK_BACK, S, &B::DeleteCharLeft},
               {VK_RETURN, S, &B::PressEnter},
               {VK_RETURN, N, &B::PressEnter},
               {VK_ESCAPE, N, &V::ProcessEscape},
               {VK_TAB, N, &B::PressTab},
               {VK_TAB, S, &B::PressShiftTab},
               {VK_LEFT, C, &B::JumpWordLeft},
               {VK_RIGHT, C, &B::JumpWordRight},
               {'J', C, &V::ShowCodeTemplates},
           });
}

// Shift marks a stream of text and Shift+Alt marks a column block, with Ctrl added for the larger
// steps. These rows are for state 0, so Brief needs further rows for its marking modes, where the
// same movements are made without Shift.
void AddSelectionKeys(V* w)
{
    add(w, {
               {VK_DOWN, S, &V::MemoMarkDown},          {VK_UP, S, &V::MemoMarkUp},
               {VK_LEFT, S, &V::MemoMarkLeft},          {VK_RIGHT, S, &B::MarkRight},
               {VK_HOME, S, &V::MemoMarkToLineBegin},   {VK_END, S, &V::MemoMarkToLineEnd},
               {VK_PRIOR, S, &V::MarkPageUp},           {VK_NEXT, S, &V::MarkPageDown},
               {VK_PRIOR, SC, &V::MarkToTop},           {VK_NEXT, SC, &V::MarkToBottom},
               {VK_HOME, SC, &B::MarkToFileBegin},      {VK_END, SC, &B::MarkToFileEnd},
               {VK_LEFT, SC, &B::MarkWordLeft},         {VK_RIGHT, SC, &B::MarkWordRight},
               {VK_DOWN, SA, &B::MarkColDown},          {VK_UP, SA, &B::MarkColUp},
               {VK_LEFT, SA, &B::MarkColLeft},          {VK_RIGHT, SA, &B::MarkColRight},
               {VK_HOME, SA, &B::MarkColToLineBegin},   {VK_END, SA, &B::MarkColToLineEnd},
               {VK_PRIOR, SA, &V::MarkColPageUp},       {VK_NEXT, SA, &V::MarkColPageDown},
               {VK_HOME, SCA, &V::MarkColToTop},        {VK_END, SCA, &V::MarkColToBottom},
               {VK_PRIOR, SCA, &B::MarkColToFileBegin}, {VK_NEXT, SCA, &B::MarkColToFileEnd},
               {VK_LEFT, SCA, &B::MarkColWordLeft},     {VK_RIGHT, SCA, &B::MarkColWordRight},
           });
}

void AddBlockKeys(V* w)
{
    // Ctrl+K opens state 1 and Ctrl+Q state 2. The helpers that need a prefix add it themselves,
    // so a scheme can call one without the others; the repeated rows are identical and change
    // nothing.
    add(w, {{'K', C, 0, 1, ChordOnly}, {'Q', C, 0, 2, ChordOnly}});
    // B is kept out of the list below because that loop binds a letter both with and without Ctrl,
    // while this row is for the plain key alone.
    add(w, {{'B', N, 1, 0, &B::MarkBlockBegin}});
    // Moving the block answers whether it moved: the view's command drops the answer.
    const struct {
        char Key;
        Cmd Do;
    } letters[] = {{'C', &B::DuplicateBlock}, {'I', &B::IndentBlock},    {'L', &B::MarkLine},
                   {'N', &B::UpperCaseBlock}, {'O', &B::LowerCaseBlock}, {'U', &B::OutDentBlock},
                   {'K', &B::MarkBlockEnd},   {'T', &B::MarkWord},       {'V', &V::KeyMoveBlock},
                   {'Y', &B::DeleteBlock},    {'E', &B::LowerCaseWord},  {'F', &B::UpperCaseWord}};
    // Two rows per letter let the user keep Ctrl down or release it for the second key: Ctrl+K
    // Ctrl+C and Ctrl+K C both duplicate the block.
    for (const auto& l : letters)
        add(w, {{uint16_t(l.Key), C, 1, 0, l.Do}, {uint16_t(l.Key), N, 1, 0, l.Do}});
}

// The second keys of the Ctrl+Q chord, with Ctrl still held. E and T both go to the top of the
// screen, U and X both to the bottom. The search and delete keys of the same state 2 are bound
// elsewhere, so check AddStandardKeys and the scheme tables before taking another letter here.
void AddQuickKeys(V* w)
{
    add(w, {
               {'Q', C, 0, 2, ChordOnly},
               {'B', C, 2, 0, &B::JumpToBlockBegin},
               {'C', C, 2, 0, &B::JumpToFileEnd},
               {'D', C, 2, 0, &V::MemoJumpToLineEnd},
               {'E', C, 2, 0, &V::JumpToScreenTop},
               {'K', C, 2, 0, &B::JumpToBlockEnd},
               {'R', C, 2, 0, &B::JumpToFileBegin},
               {'S', C, 2, 0, &V::MemoJumpToLineBegin},
               {'T', C, 2, 0, &V::JumpToScreenTop},
               {'U', C, 2, 0, &V::JumpToScreenBottom},
               {'X', C, 2, 0, &V::JumpToScreenBottom},
           });
}

void AddBookmarkKeys(V* w)
{
    // Both prefixes are needed here because the Epsilon scheme calls this helper without
    // AddBlockKeys or AddQuickKeys. Without them its bookmark digits could not be reached.
    add(w, {{'K', C, 0, 1, ChordOnly}, {'Q', C, 0, 2, ChordOnly}});
    // After Ctrl+K a digit toggles its bookmark, with or without Ctrl: Ctrl+K 3 and Ctrl+K Ctrl+3
    // both run ToggleBookMarkN<3>.
    addDigits(w, C, 1, 0, toggleBook);
    addDigits(w, N, 1, 0, toggleBook);
    // After Ctrl+Q a digit, plain or with Ctrl, goes to its bookmark, and Ctrl+Shift with the
    // digit toggles it. Shift states are exact, so the three calls do not overlap.
    addDigits(w, N, 2, 0, gotoBook);
    addDigits(w, SC, 2, 0, toggleBook);
    addDigits(w, C, 2, 0, gotoBook);
}

// Used by the Default and Classic schemes. The other three leave it out and bind some of these
// keys differently, for instance Insert, which pastes in Brief.
void AddStandardKeys(V* w)
{
    // The same key can appear more than once when the chord state differs: Ctrl+A selects all in
    // state 0 but opens the replace dialog after Ctrl+Q. Ctrl+O opens state 5, whose second keys
    // G, U and L also want Ctrl. Ctrl+Alt+Q is no chord prefix, because its shift state is not
    // that of Ctrl+Q.
    add(w, {
               {VK_DELETE, S, &V::CutToClipboard},
               {VK_DELETE, C, &B::DeleteBlock},
               {VK_INSERT, S, &V::PasteFromClipboard},
               {VK_INSERT, C, &V::CopyToClipboard},
               {VK_HOME, N, Any, 0, &V::MemoJumpToLineBegin},
               {VK_END, N, Any, 0, &V::MemoJumpToLineEnd},
               {VK_BACK, C, &B::DeleteWordLeft},
               {VK_BACK, A, &B::Undo},
               {VK_BACK, SA, &B::Redo},
               {VK_INSERT, N, &B::ToggleInsMode},
               {'A', C, &B::SelectAll},
               {'G', SC, &B::InsertGUID},
               {'Q', C, 0, 2, ChordOnly},
               {'A', C, 2, 0, &B::ShowReplaceDialog},
               {'F', C, 2, 0, &B::ShowSearchDialog},
               {'Y', C, 2, 0, &B::DeleteToLineEnd},
               {'O', C, 0, 5, ChordOnly},
               {'G', C, 5, 0, &V::PromptedGotoLine},
               {'U', C, 5, 0, &B::ToggleBlockCase},
               {'L', C, 5, 0, &B::MarkLine},
               {'Q', CA, &B::QuoteBlock},
               {KeyOfBracket, C, &B::FindNextBracket},
           });
}

}  // namespace

void InitDefaultKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    // Ctrl+Home, Ctrl+End and the Ctrl+page keys carry Any, so they also work from within an
    // unfinished chord. The other rows of this table wait for state 0.
    add(w, {
               {'X', C, &V::CutToClipboard},
               {'V', C, &V::PasteFromClipboard},
               {'C', C, &V::CopyToClipboard},
               {VK_F3, N, &B::KeyFindNext},
               {'E', C, &B::KeyFindNext},
               {'F', C, &B::ShowSearchDialog},
               {'R', C, &B::ShowReplaceDialog},
               {VK_HOME, C, Any, 0, &B::JumpToFileBegin},
               {VK_END, C, Any, 0, &B::JumpToFileEnd},
               {VK_PRIOR, C, Any, 0, &V::JumpToScreenTop},
               {VK_NEXT, C, Any, 0, &V::JumpToScreenBottom},
               {VK_DOWN, C, &V::ScrollDown},
               {VK_UP, C, &V::ScrollUp},
               {'Z', C, &B::Undo},
               {'A', C, &B::SelectAll},
               {'Y', SC, &B::DeleteToLineEnd},
               {'Y', C, &B::DeleteLine},
               {'L', C, &B::KeyFindNext},
               {'I', C, &B::PressTab},
               {'N', C, &B::InsertLine},
               {'T', C, &B::CorrectDeleteWordRight},
               {'Z', SC, &B::Redo},
               {'I', SC, &B::IndentBlock},
               {'U', SC, &B::OutDentBlock},
           });
    // States 0 and 0 make these single keystrokes: Ctrl+3 goes to bookmark 3 and Ctrl+Shift+3
    // toggles it. The chord forms from AddBookmarkKeys exist beside them, as they sit in states 1
    // and 2.
    addDigits(w, C, 0, 0, gotoBook);
    addDigits(w, SC, 0, 0, toggleBook);
    AddStandardKeys(w);
    AddCommonKeys(w);
    AddSelectionKeys(w);
    AddBlockKeys(w);
    AddBookmarkKeys(w);
    AddQuickKeys(w);
}

void InitClassicKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    // Ctrl+E, X, S and D move the caret up, down, left and right, so the usual clipboard letters
    // are taken. Cut, paste and copy are reached through Shift+Delete, Shift+Insert and
    // Ctrl+Insert, undo through Alt+Backspace and searching through Ctrl+Q Ctrl+F; those rows come
    // from AddStandardKeys.
    add(w, {
               {'A', C, &B::JumpWordLeft},
               {'C', C, &V::JumpToScreenBottom},
               {'D', C, &B::CursorRight},
               {'E', C, &B::CursorUp},
               {'F', C, &B::JumpWordRight},
               {'G', C, &B::DeleteCharRight},
               {'H', C, &B::DeleteCharLeft},
               {'I', C, &B::PressTab},
               {'L', C, &B::KeyFindNext},
               {'N', C, &B::PressEnter},
               {'R', C, &V::PageUp},
               {'S', C, &B::CursorLeft},
               {'T', C, &B::CorrectDeleteWordRight},
               {'V', C, &B::ToggleInsMode},
               {'W', C, &V::PageDown},
               {'X', C, &B::CursorDown},
               {'Y', C, &B::DeleteLine},
               {'Z', C, &B::CursorUp},
               {'S', SC, &B::KeyFindNext},
               {VK_HOME, C, Any, 0, &V::JumpToScreenTop},
               {VK_END, C, Any, 0, &V::JumpToScreenBottom},
               {VK_PRIOR, C, Any, 0, &B::JumpToFileBegin},
               {VK_NEXT, C, Any, 0, &B::JumpToFileEnd},
               {VK_BACK, S, &B::DeleteCharLeft},
           });
    AddStandardKeys(w);
    AddCommonKeys(w);
    AddSelectionKeys(w);
    AddBlockKeys(w);
    // The default scheme adds these two groups the other way round. The result is the same, since
    // the one row they share is the identical Ctrl+Q prefix and otherwise one binds letters and
    // the other digits.
    AddQuickKeys(w);
    AddBookmarkKeys(w);
}

void InitBriefKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    add(w, {
               {VK_SUBTRACT, N, &V::CutToClipboard},
               {VK_INSERT, N, &V::PasteFromClipboard},
               {VK_ADD, N, &V::CopyToClipboard},
               {VK_MULTIPLY, N, &B::Undo},
               {'A', C, &B::MarkToLineEnd},
               {'B', C, &V::JumpToScreenBottom},
               {'C', C, &V::CenterScreenOnLine},
               {'D', C, &V::PageDown},
               {'E', C, &V::PageUp},
               {'K', C, &B::DeleteToLineBegin},
               {'M', C, &B::PressEnter},
               {'T', C, &V::JumpToScreenTop},
               {'U', C, &B::Redo},
               {VK_BACK, C, &B::DeleteWordLeft},
               {VK_RETURN, C, &B::InsertLine},
               {'D', A, &B::DeleteLine},
               {'G', A, &V::PromptedGotoLine},
               {'I', A, &B::ToggleInsMode},
               {'K', A, &B::DeleteToLineEnd},
               {'U', A, &B::Undo},
               {VK_BACK, A, &B::DeleteWordRight},
               {'O', C, 0, 5, ChordOnly},
               {'O', C, 5, 0, &B::ToggleBlockCase},
               {VK_F5, N, &B::ShowSearchDialog},
               {VK_F6, N, &B::ShowReplaceDialog},
               {VK_F5, A, &B::ShowSearchDialog},
               {VK_F6, A, &B::ShowReplaceDialog},
               {VK_F5, S, &B::KeyFindNext},
               {VK_F6, S, &B::KeyReplace},
               {VK_F5, C, &B::ToggleCaseSensitiveSearch},
               {VK_F6, C, &B::ToggleRegularExprSearch},
               {'S', A, &B::ShowSearchDialog},
               {'S', C, &B::KeyFindNext},
               {'T', A, &B::ShowReplaceDialog},
               {VK_HOME, S, Any, 0, &V::MemoJumpToLineBegin},
               {VK_END, C, Any, 0, &V::JumpToScreenBottom},
               {VK_HOME, C, Any, 0, &V::JumpToScreenTop},
               {VK_END, S, Any, 0, &V::MemoJumpToLineEnd},
               {VK_PRIOR, C, Any, 0, &B::JumpToFileBegin},
               {VK_NEXT, C, Any, 0, &B::JumpToFileEnd},
               {VK_PRIOR, C, Any, 0, &B::JumpToFileBegin},
           });
    // Alt+4 toggles bookmark 4, while Alt+J followed by Alt+4 goes to it. State 3 exists just for
    // that chord.
    addDigits(w, A, 0, 0, toggleBook);
    add(w, {{'J', A, 0, 3, ChordOnly}});
    addDigits(w, A, 3, 0, gotoBook);
    // This must come before the marking rows below. The arrow and page rows added here match in
    // any state, and the rows for states 6 and 7 take precedence over them only by being later.
    AddCommonKeys(w);
    AddSelectionKeys(w);
    // These rows run a command and also leave a state behind: 6 after Alt+A, Alt+L or Alt+M, and 7
    // after Alt+C. That state is the marking mode, in which unshifted movement keys extend the
    // selection.
    add(w, {
               {'A', A, 0, 6, &B::MarkBriefRight},
               {'C', A, 0, 7, &B::MarkBriefColRight},
               {'L', A, 0, 6, &B::MarkLine},
               {'M', A, 0, 6, &B::MarkToLineEnd},
           });
    // Both marking modes move with the same keys: by lines in state 6, by columns in state 7.
    const struct {
        // One table feeds both loops, so a movement key added here has to be given a command for
        // either mode.
        uint16_t Key;
        Cmd ByLine, ByColumn;
    } marking[] = {
        {VK_UP, &B::MarkUp, &B::MarkColUp},
        {VK_DOWN, &B::MarkDown, &B::MarkColDown},
        {VK_LEFT, &B::MarkLeft, &B::MarkColLeft},
        {VK_RIGHT, &B::MarkRight, &B::MarkColRight},
        {VK_PRIOR, &V::MarkPageUp, &V::MarkColPageUp},
        {VK_NEXT, &V::MarkPageDown, &V::MarkColPageDown},
        {VK_HOME, &B::MarkToLineBegin, &B::MarkColToLineBegin},
        {VK_END, &B::MarkToLineEnd, &B::MarkColToLineEnd},
    };
    // Next equals In, so the mode lasts from key to key. Alt+A, Down, Down runs MarkBriefRight,
    // MarkDown, MarkDown through states 0, 6, 6, 6. With Next 0 the second Down would merely move
    // the caret.
    for (const auto& m : marking) add(w, {{m.Key, N, 6, 6, m.ByLine}});
    for (const auto& m : marking) add(w, {{m.Key, N, 7, 7, m.ByColumn}});
    // Escape clears the selection and is the way out of either marking mode. State 8 remembers one
    // press of Home or End: Home goes to the start of the line, and a second Home to the start of
    // the file. An arrow in between resets the state, so Home, Left, Home ends at the start of a
    // line.
    add(w, {
               {VK_ESCAPE, N, 6, 0, &B::ClearSelection},
               {VK_ESCAPE, N, 7, 0, &B::ClearSelection},
               {VK_HOME, N, 0, 8, &V::MemoJumpToLineBegin},
               {VK_END, N, 0, 8, &V::MemoJumpToLineEnd},
               {VK_HOME, N, 8, 0, &B::JumpToFileBegin},
               {VK_END, N, 8, 0, &B::JumpToFileEnd},
           });
}

void InitEpsilonKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    // Ctrl+X is a prefix here, opening state 4, and cutting is on Ctrl+W instead. Plain Home and
    // End go to the top and bottom of the screen, which holds because AddCommonKeys does not bind
    // them. Ctrl+Shift+5 and Ctrl+Shift+7 do not clash with the bookmark digits, which this scheme
    // has in states 1 and 2 only.
    add(w, {
               {'Y', C, &V::PasteFromClipboard},
               {'W', A, &V::CopyToClipboard},
               {'W', C, &V::CutToClipboard},
               {'H', C, &B::DeleteCharLeft},
               {'H', CA, &B::DeleteWordLeft},
               {'D', C, &B::DeleteCharRight},
               {'D', A, &B::DeleteWordRight},
               {'C', A, &B::CapitalizeWord},
               {'M', C, &B::PressEnter},
               {'O', C, &B::InsertLine},
               {'L', A, &B::LowerCaseWord},
               {'U', A, &B::UpperCaseWord},
               {'F', A, &B::JumpWordRight},
               {'X', C, 0, 4, ChordOnly},
               {'G', C, 4, 0, &V::PromptedGotoLine},
               {'R', C, 4, 0, &B::Redo},
               {'U', C, 4, 0, &B::Undo},
               {VK_TAB, C, 4, 0, &B::IndentBlock},
               {VK_F10, C, &B::Redo},
               {VK_F9, C, &B::Undo},
               {VK_INSERT, N, &B::ToggleInsMode},
               {VK_BACK, A, &B::DeleteWordLeft},
               {'B', C, &B::CursorLeft},
               {'F', C, &B::CursorRight},
               {'B', A, &B::JumpWordLeft},
               {'F', A, &B::JumpWordRight},
               {'A', C, &V::MemoJumpToLineBegin},
               {'E', C, &V::MemoJumpToLineEnd},
               {'P', C, &B::CursorUp},
               {'N', C, &B::CursorDown},
               {'V', C, &V::PageDown},
               {'V', A, &V::PageUp},
               {'Z', A, &V::ScrollDown},
               {'Z', C, &V::ScrollUp},
               {'S', CA, &B::ShowSearchDialog},
               {'R', CA, &B::ShowReplaceDialog},
               {'5', SC, &B::ShowSearchDialog},
               {'7', SC, &B::ShowReplaceDialog},
               {VK_HOME, N, &V::JumpToScreenTop},
               {VK_END, N, &V::JumpToScreenBottom},
               {VK_HOME, C, &B::JumpToFileBegin},
               {VK_END, C, &B::JumpToFileEnd},
               {VK_F6, C, &V::PageDown},
               {VK_F6, SC, &V::PageDown},
               {VK_SUBTRACT, A, &V::JumpToScreenTop},
           });
    // Ctrl+X Ctrl+0 (emptying the key list) and Alt+"<" are left unbound: the first would leave
    // the view without keys, and no key produces the second.
    AddCommonKeys(w);
    AddSelectionKeys(w);
    // AddBlockKeys and AddQuickKeys are not called, so in this scheme Ctrl+K and Ctrl+Q serve as
    // prefixes for the bookmark digits.
    AddBookmarkKeys(w);
}

void InitVisualStudioKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    // The clipboard, Home, End and Backspace rows are written out because AddStandardKeys is not
    // used; its Ctrl+O chord does not exist here. After Ctrl+Q the letters A, F and Y are taken
    // without Ctrl, unlike in Default and Classic.
    add(w, {
               {'K', C, 0, 1, ChordOnly},
               {'Q', C, 0, 2, ChordOnly},
               {VK_DELETE, S, &V::CutToClipboard},
               {VK_INSERT, S, &V::PasteFromClipboard},
               {VK_INSERT, C, &V::CopyToClipboard},
               {'X', C, &V::CutToClipboard},
               {'V', C, &V::PasteFromClipboard},
               {'C', C, &V::CopyToClipboard},
               {VK_F3, N, &B::KeyFindNext},
               {'F', C, &B::ShowSearchDialog},
               {'G', A, &V::PromptedGotoLine},
               {'H', C, &B::ShowReplaceDialog},
               {'I', C, &B::KeyFindNext},
               {'L', C, &B::DeleteLine},
               {'T', C, &B::DeleteWordLeft},
               {'Y', C, &B::DeleteLine},
               {'Y', SC, &B::DeleteToLineEnd},
               {'Z', C, &B::Undo},
               {'Z', SC, &B::Redo},
               {'E', C, 1, 0, &B::LowerCaseBlock},
               {'F', C, 1, 0, &B::UpperCaseBlock},
               {'A', N, 2, 0, &B::ShowReplaceDialog},
               {'F', N, 2, 0, &B::ShowSearchDialog},
               {'Y', N, 2, 0, &B::DeleteToLineEnd},
               {0x5B, C, 2, 0, &B::NextBracket},
               {0x5B, N, 2, 0, &B::NextBracket},
               {0x5D, C, 2, 0, &B::PrevBracket},
               {0x5D, N, 2, 0, &B::PrevBracket},
               {VK_F3, A, &B::ShowSearchDialog},
               {0x5B, A, &B::NextBracket},
               {0x5D, A, &B::PrevBracket},
               {VK_BACK, C, &B::DeleteWordLeft},
               {VK_INSERT, N, &B::ToggleInsMode},
               {VK_BACK, A, &B::Undo},
               {VK_BACK, SA, &B::Redo},
               {'I', SC, &B::IndentBlock},
               {'U', SC, &B::OutDentBlock},
               {VK_DELETE, C, &B::DeleteBlock},
               {VK_HOME, N, Any, 0, &V::MemoJumpToLineBegin},
               {VK_END, N, Any, 0, &V::MemoJumpToLineEnd},
               {VK_HOME, C, Any, 0, &B::JumpToFileBegin},
               {VK_END, C, Any, 0, &B::JumpToFileEnd},
               {VK_PRIOR, C, Any, 0, &V::JumpToScreenTop},
               {VK_NEXT, C, Any, 0, &V::JumpToScreenBottom},
           });
    AddCommonKeys(w);
    AddSelectionKeys(w);
    // The three groups from here on fill states 1 and 2, which the first two rows of the table
    // open.
    AddBlockKeys(w);
    AddBookmarkKeys(w);
    AddQuickKeys(w);
}

void RegisterEditorKeyboards()
{
    // The initialiser of a local static runs on the first call and not again, so the function may
    // be called repeatedly without registering a scheme twice. Screen has to exist by that first
    // call for the hand cursor to be set.
    static const bool done = [] {
        // The class given here is what makes the cast in viewOf valid, so a scheme procedure for
        // another control needs its own registration and its own cast.
        TClass c = TCustomZOVedu::StaticClass();
        RegisterKeyboardInitProc(c, "Default", InitDefaultKeyboard);
        RegisterKeyboardInitProc(c, "Classic", InitClassicKeyboard);
        RegisterKeyboardInitProc(c, "Brief", InitBriefKeyboard);
        RegisterKeyboardInitProc(c, "Epsilon", InitEpsilonKeyboard);
        RegisterKeyboardInitProc(c, "Visual Studio", InitVisualStudioKeyboard);
        // The hand shown over web addresses, and the clipboard format of rich text.
        if (Screen) Screen->SetCursors(crMemoHand, QCursor(Qt::PointingHandCursor));
        TCustomZOVedu::RtfClipboardFormat();
        return true;
    }();
    (void)done;
}
