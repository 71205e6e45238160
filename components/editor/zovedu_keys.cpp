// The five keyboard schemes of the editor view, as tables. Each row binds a key with an exact
// shift state, in a chord state, to a command of the view or of the buffer it shows; the rows
// are added in table order, and the key list prefers later rows, so the order is part of each
// scheme.
#include "components/editor/zovedu.h"

#include <initializer_list>

namespace {

using V = TCustomZOVedu;
using B = TCustomMemoSource;
using ViewCmd = void (V::*)();
using BufCmd = void (B::*)();

// Chord states are plain numbers shared by all the tables: 0 means no chord is under way, 1
// follows Ctrl+K, 2 Ctrl+Q, 3 Brief's Alt+J, 4 Epsilon's Ctrl+X and 5 Ctrl+O; 6 and 7 are Brief's
// stream and column marking, and 8 follows its first Home or End. A row with Any applies in
// whichever state is current. A new chord needs a number that no group used in the same scheme
// already takes, or the two chords would share their second keys.
constexpr uint8_t Any = AnyKeyState;
// Shift states match exactly, so each combination needs a row of its own: Shift+Backspace is
// listed beside Backspace in AddCommonKeys for that reason.
constexpr TShiftState N = 0, S = ssShift, C = ssCtrl, A = ssAlt;
constexpr TShiftState SC = ssShift | ssCtrl, SA = ssShift | ssAlt, CA = ssCtrl | ssAlt,
                      SCA = ssShift | ssCtrl | ssAlt;

// The key of "[" on the keyboard layouts this program knows (the US-style layouts of X).
constexpr uint16_t KeyOfBracket = VK_OEM_4;

// At most one of View and Buf is set, and it decides which object receives the command. With both
// null the row is a prefix, whose whole effect is the change from state In to state Next.
struct Row {
    // A virtual-key code. Letters and digits are written as characters because their codes equal
    // the ASCII capitals and digits; a lower-case letter would name another key, as 'a' (0x61) is
    // the code of numeric keypad 1.
    uint16_t Key;
    TShiftState Shift;
    uint8_t In;
    uint8_t Next;
    ViewCmd View = nullptr;
    BufCmd Buf = nullptr;
};

Row v(uint16_t k, TShiftState s, uint8_t in, uint8_t next, ViewCmd c) { return {k, s, in, next, c, nullptr}; }
Row b(uint16_t k, TShiftState s, uint8_t in, uint8_t next, BufCmd c) { return {k, s, in, next, nullptr, c}; }
// Next should be a state in which other rows are listed, since moving there is all that a prefix
// does.
Row prefix(uint16_t k, TShiftState s, uint8_t in, uint8_t next) { return {k, s, in, next, nullptr, nullptr}; }

// Buffer commands are called on the buffer the view shows when the scheme runs; the view
// rebuilds its bindings whenever its buffer changes.
void add(V* view, std::initializer_list<Row> rows)
{
    TKeyList* keys = view->Keys();
    for (const Row& r : rows) {
        // For a prefix row m stays empty, but the row is still added, because the list needs it
        // for the state change.
        TKeyboardMethod m;
        if (r.View)
            m = TKeyboardMethod(view, r.View);
        else if (r.Buf)
            m = TKeyboardMethod(view->GetSource(), r.Buf);
        keys->AddKey(r.Key, r.Shift, m, r.In, r.Next);
    }
}

using BookCmd = ViewCmd;
// A key command takes no argument, so the bookmark number is part of the method itself. Entry d
// must be the method for number d, because addDigits uses the digit as the index.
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
    // Reads cmds[0] to cmds[9], so a table passed here needs all ten entries.
    for (int d = 0; d <= 9; ++d)
        view->Keys()->AddKey(uint16_t('0' + d), s, TKeyboardMethod(view, cmds[d]), in, next);
}

// The cast is unchecked. It holds because RegisterEditorKeyboards registers these procedures for
// the TCustomZOVedu class, so Control has to be such a view.
V* viewOf(TObject* c) { return static_cast<V*>(c); }

// Used by all five schemes. The plain arrow and page keys are bound in any state with Next 0, so
// they also work in the middle of a chord and end it; the editing keys and word jumps apply only
// in state 0. A scheme that wants other behaviour for the arrows in one of its states must add its
// rows after this call, as Brief does.
void AddCommonKeys(V* w)
{
    add(w, {
               v(VK_UP, N, Any, 0, &V::MemoCursorUp),
               v(VK_DOWN, N, Any, 0, &V::MemoCursorDown),
               v(VK_LEFT, N, Any, 0, &V::MemoCursorLeft),
               v(VK_RIGHT, N, Any, 0, &V::MemoCursorRight),
               v(VK_PRIOR, N, Any, 0, &V::PageUp),
               v(VK_NEXT, N, Any, 0, &V::PageDown),
               b(VK_DELETE, N, 0, 0, &B::DeleteCharRight),
               b(VK_BACK, N, 0, 0, &B::DeleteCharLeft),
               b(VK_BACK, S, 0, 0, &B::DeleteCharLeft),
               b(VK_RETURN, S, 0, 0, &B::PressEnter),
               b(VK_RETURN, N, 0, 0, &B::PressEnter),
               v(VK_ESCAPE, N, 0, 0, &V::ProcessEscape),
               b(VK_TAB, N, 0, 0, &B::PressTab),
               b(VK_TAB, S, 0, 0, &B::PressShiftTab),
               b(VK_LEFT, C, 0, 0, &B::JumpWordLeft),
               b(VK_RIGHT, C, 0, 0, &B::JumpWordRight),
               v('J', C, 0, 0, &V::ShowCodeTemplates),
           });
}

// Also used by all five schemes. Shift extends a stream selection and Shift+Alt a column one;
// adding Ctrl gives the larger steps. Home/End and the page keys swap roles between the two kinds:
// Ctrl+Shift+Home marks to the file's beginning and Ctrl+Shift+PageUp to the top, while with Alt
// added PageUp goes to the file's beginning and Home to the top.
void AddSelectionKeys(V* w)
{
    add(w, {
               v(VK_DOWN, S, 0, 0, &V::MemoMarkDown),          v(VK_UP, S, 0, 0, &V::MemoMarkUp),
               v(VK_LEFT, S, 0, 0, &V::MemoMarkLeft),          b(VK_RIGHT, S, 0, 0, &B::MarkRight),
               v(VK_HOME, S, 0, 0, &V::MemoMarkToLineBegin),   v(VK_END, S, 0, 0, &V::MemoMarkToLineEnd),
               v(VK_PRIOR, S, 0, 0, &V::MarkPageUp),           v(VK_NEXT, S, 0, 0, &V::MarkPageDown),
               v(VK_PRIOR, SC, 0, 0, &V::MarkToTop),           v(VK_NEXT, SC, 0, 0, &V::MarkToBottom),
               b(VK_HOME, SC, 0, 0, &B::MarkToFileBegin),      b(VK_END, SC, 0, 0, &B::MarkToFileEnd),
               b(VK_LEFT, SC, 0, 0, &B::MarkWordLeft),         b(VK_RIGHT, SC, 0, 0, &B::MarkWordRight),
               b(VK_DOWN, SA, 0, 0, &B::MarkColDown),          b(VK_UP, SA, 0, 0, &B::MarkColUp),
               b(VK_LEFT, SA, 0, 0, &B::MarkColLeft),          b(VK_RIGHT, SA, 0, 0, &B::MarkColRight),
               b(VK_HOME, SA, 0, 0, &B::MarkColToLineBegin),   b(VK_END, SA, 0, 0, &B::MarkColToLineEnd),
               v(VK_PRIOR, SA, 0, 0, &V::MarkColPageUp),       v(VK_NEXT, SA, 0, 0, &V::MarkColPageDown),
               v(VK_HOME, SCA, 0, 0, &V::MarkColToTop),        v(VK_END, SCA, 0, 0, &V::MarkColToBottom),
               b(VK_PRIOR, SCA, 0, 0, &B::MarkColToFileBegin), b(VK_NEXT, SCA, 0, 0, &B::MarkColToFileEnd),
               b(VK_LEFT, SCA, 0, 0, &B::MarkColWordLeft),     b(VK_RIGHT, SCA, 0, 0, &B::MarkColWordRight),
           });
}

// The second keys of Ctrl+K. Both prefixes are added here, so a scheme needs no prefix rows of its
// own before calling this.
void AddBlockKeys(V* w)
{
    add(w, {prefix('K', C, 0, 1), prefix('Q', C, 0, 2)});
    add(w, {b('B', N, 1, 0, &B::MarkBlockBegin)});
    // A null Cmd stands for the view's KeyMoveBlock, the one command in this list that does not go
    // to the buffer.
    struct L {
        char Key;
        BufCmd Cmd;
    };
    const L letters[] = {{'C', &B::DuplicateBlock}, {'I', &B::IndentBlock},    {'L', &B::MarkLine},
                         {'N', &B::UpperCaseBlock}, {'O', &B::LowerCaseBlock}, {'U', &B::OutDentBlock},
                         {'K', &B::MarkBlockEnd},   {'T', &B::MarkWord},       {'V', nullptr},
                         {'Y', &B::DeleteBlock},    {'E', &B::LowerCaseWord},  {'F', &B::UpperCaseWord}};
    // Each letter is bound twice, with and without Ctrl, because shift states match exactly:
    // Ctrl+K C and Ctrl+K Ctrl+C both duplicate the block, whether or not Ctrl is still held for
    // the second key.
    for (const L& l : letters) {
        // Moving the block answers whether it moved: the view's command drops the answer.
        if (!l.Cmd)
            add(w, {v(uint16_t(l.Key), C, 1, 0, &V::KeyMoveBlock),
                    v(uint16_t(l.Key), N, 1, 0, &V::KeyMoveBlock)});
        else
            add(w, {b(uint16_t(l.Key), C, 1, 0, l.Cmd), b(uint16_t(l.Key), N, 1, 0, l.Cmd)});
    }
}

// Caret jumps as second keys of Ctrl+Q, here only with Ctrl still held. State 2 is shared with the
// digits of AddBookmarkKeys and with A, F and Y of AddStandardKeys; the keys differ, so the groups
// add up instead of replacing one another.
void AddQuickKeys(V* w)
{
    add(w, {
               prefix('Q', C, 0, 2),
               b('B', C, 2, 0, &B::JumpToBlockBegin),
               b('C', C, 2, 0, &B::JumpToFileEnd),
               v('D', C, 2, 0, &V::MemoJumpToLineEnd),
               v('E', C, 2, 0, &V::JumpToScreenTop),
               b('K', C, 2, 0, &B::JumpToBlockEnd),
               b('R', C, 2, 0, &B::JumpToFileBegin),
               v('S', C, 2, 0, &V::MemoJumpToLineBegin),
               v('T', C, 2, 0, &V::JumpToScreenTop),
               v('U', C, 2, 0, &V::JumpToScreenBottom),
               v('X', C, 2, 0, &V::JumpToScreenBottom),
           });
}

// Bookmarks by chord: Ctrl+K 3 toggles bookmark 3 and Ctrl+Q 3 goes to it, each also with Ctrl
// held on the digit, while Ctrl+Q Ctrl+Shift+3 toggles too.
void AddBookmarkKeys(V* w)
{
    // The prefixes are repeated here because Epsilon uses this group without AddBlockKeys; without
    // them states 1 and 2 could not be reached there. Where another group has added the same rows,
    // the repeat changes nothing.
    add(w, {prefix('K', C, 0, 1), prefix('Q', C, 0, 2)});
    addDigits(w, C, 1, 0, toggleBook);
    addDigits(w, N, 1, 0, toggleBook);
    addDigits(w, N, 2, 0, gotoBook);
    addDigits(w, SC, 2, 0, toggleBook);
    addDigits(w, C, 2, 0, gotoBook);
}

// Shared by the Default and Classic schemes only. They call it after their own tables, so for an
// equal key, shift and state the row here is the one that counts. A key added here therefore has
// to be checked against both tables.
void AddStandardKeys(V* w)
{
    add(w, {
               v(VK_DELETE, S, 0, 0, &V::CutToClipboard),
               b(VK_DELETE, C, 0, 0, &B::DeleteBlock),
               v(VK_INSERT, S, 0, 0, &V::PasteFromClipboard),
               v(VK_INSERT, C, 0, 0, &V::CopyToClipboard),
               v(VK_HOME, N, Any, 0, &V::MemoJumpToLineBegin),
               v(VK_END, N, Any, 0, &V::MemoJumpToLineEnd),
               b(VK_BACK, C, 0, 0, &B::DeleteWordLeft),
               b(VK_BACK, A, 0, 0, &B::Undo),
               b(VK_BACK, SA, 0, 0, &B::Redo),
               b(VK_INSERT, N, 0, 0, &B::ToggleInsMode),
               b('A', C, 0, 0, &B::SelectAll),
               b('G', SC, 0, 0, &B::InsertGUID),
               prefix('Q', C, 0, 2),
               b('A', C, 2, 0, &B::ShowReplaceDialog),
               b('F', C, 2, 0, &B::ShowSearchDialog),
               b('Y', C, 2, 0, &B::DeleteToLineEnd),
               prefix('O', C, 0, 5),
               v('G', C, 5, 0, &V::PromptedGotoLine),
               b('U', C, 5, 0, &B::ToggleBlockCase),
               b('L', C, 5, 0, &B::MarkLine),
               b('Q', CA, 0, 0, &B::QuoteBlock),
               b(KeyOfBracket, C, 0, 0, &B::FindNextBracket),
           });
}

}  // namespace

// Ctrl+Home, Ctrl+End and the Ctrl+page keys are bound in any state, so these jumps also work
// while a chord is pending; the other rows of the table need state 0. F3, Ctrl+E and Ctrl+L all
// repeat the last kind of search command, KeyFindNext.
void InitDefaultKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    add(w, {
               v('X', C, 0, 0, &V::CutToClipboard),
               v('V', C, 0, 0, &V::PasteFromClipboard),
               v('C', C, 0, 0, &V::CopyToClipboard),
               b(VK_F3, N, 0, 0, &B::KeyFindNext),
               b('E', C, 0, 0, &B::KeyFindNext),
               b('F', C, 0, 0, &B::ShowSearchDialog),
               b('R', C, 0, 0, &B::ShowReplaceDialog),
               b(VK_HOME, C, Any, 0, &B::JumpToFileBegin),
               b(VK_END, C, Any, 0, &B::JumpToFileEnd),
               v(VK_PRIOR, C, Any, 0, &V::JumpToScreenTop),
               v(VK_NEXT, C, Any, 0, &V::JumpToScreenBottom),
               v(VK_DOWN, C, 0, 0, &V::ScrollDown),
               v(VK_UP, C, 0, 0, &V::ScrollUp),
               b('Z', C, 0, 0, &B::Undo),
               b('A', C, 0, 0, &B::SelectAll),
               b('Y', SC, 0, 0, &B::DeleteToLineEnd),
               b('Y', C, 0, 0, &B::DeleteLine),
               b('L', C, 0, 0, &B::KeyFindNext),
               b('I', C, 0, 0, &B::PressTab),
               b('N', C, 0, 0, &B::InsertLine),
               b('T', C, 0, 0, &B::CorrectDeleteWordRight),
               b('Z', SC, 0, 0, &B::Redo),
               b('I', SC, 0, 0, &B::IndentBlock),
               b('U', SC, 0, 0, &B::OutDentBlock),
           });
    // Direct bookmark keys in state 0: Ctrl+3 goes to bookmark 3 and Ctrl+Shift+3 toggles it. The
    // chord forms from AddBookmarkKeys work beside them, since they are bound in states 1 and 2.
    addDigits(w, C, 0, 0, gotoBook);
    addDigits(w, SC, 0, 0, toggleBook);
    AddStandardKeys(w);
    AddCommonKeys(w);
    AddSelectionKeys(w);
    AddBlockKeys(w);
    AddBookmarkKeys(w);
    AddQuickKeys(w);
}

// Letters with Ctrl move the caret here: E and X go up and down, S and D left and right, R and W
// by pages. The Ctrl+Home and Ctrl+PageUp pairs are the reverse of Default's: Home and End go to
// the screen's top and bottom, the page keys to the file's beginning and end.
void InitClassicKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    add(w, {
               b('A', C, 0, 0, &B::JumpWordLeft),
               v('C', C, 0, 0, &V::JumpToScreenBottom),
               b('D', C, 0, 0, &B::CursorRight),
               b('E', C, 0, 0, &B::CursorUp),
               b('F', C, 0, 0, &B::JumpWordRight),
               b('G', C, 0, 0, &B::DeleteCharRight),
               b('H', C, 0, 0, &B::DeleteCharLeft),
               b('I', C, 0, 0, &B::PressTab),
               b('L', C, 0, 0, &B::KeyFindNext),
               b('N', C, 0, 0, &B::PressEnter),
               v('R', C, 0, 0, &V::PageUp),
               b('S', C, 0, 0, &B::CursorLeft),
               b('T', C, 0, 0, &B::CorrectDeleteWordRight),
               b('V', C, 0, 0, &B::ToggleInsMode),
               v('W', C, 0, 0, &V::PageDown),
               b('X', C, 0, 0, &B::CursorDown),
               b('Y', C, 0, 0, &B::DeleteLine),
               b('Z', C, 0, 0, &B::CursorUp),
               b('S', SC, 0, 0, &B::KeyFindNext),
               v(VK_HOME, C, Any, 0, &V::JumpToScreenTop),
               v(VK_END, C, Any, 0, &V::JumpToScreenBottom),
               b(VK_PRIOR, C, Any, 0, &B::JumpToFileBegin),
               b(VK_NEXT, C, Any, 0, &B::JumpToFileEnd),
               b(VK_BACK, S, 0, 0, &B::DeleteCharLeft),
           });
    AddStandardKeys(w);
    AddCommonKeys(w);
    AddSelectionKeys(w);
    AddBlockKeys(w);
    AddQuickKeys(w);
    AddBookmarkKeys(w);
}

// Leaves out AddStandardKeys. Called after this table, its rows would take over keys that mean
// something else here: Insert pastes instead of switching the insert mode, and Alt+Backspace
// deletes a word instead of undoing.
void InitBriefKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    add(w, {
               v(VK_SUBTRACT, N, 0, 0, &V::CutToClipboard),
               v(VK_INSERT, N, 0, 0, &V::PasteFromClipboard),
               v(VK_ADD, N, 0, 0, &V::CopyToClipboard),
               b(VK_MULTIPLY, N, 0, 0, &B::Undo),
               b('A', C, 0, 0, &B::MarkToLineEnd),
               v('B', C, 0, 0, &V::JumpToScreenBottom),
               v('C', C, 0, 0, &V::CenterScreenOnLine),
               v('D', C, 0, 0, &V::PageDown),
               v('E', C, 0, 0, &V::PageUp),
               b('K', C, 0, 0, &B::DeleteToLineBegin),
               b('M', C, 0, 0, &B::PressEnter),
               v('T', C, 0, 0, &V::JumpToScreenTop),
               b('U', C, 0, 0, &B::Redo),
               b(VK_BACK, C, 0, 0, &B::DeleteWordLeft),
               b(VK_RETURN, C, 0, 0, &B::InsertLine),
               b('D', A, 0, 0, &B::DeleteLine),
               v('G', A, 0, 0, &V::PromptedGotoLine),
               b('I', A, 0, 0, &B::ToggleInsMode),
               b('K', A, 0, 0, &B::DeleteToLineEnd),
               b('U', A, 0, 0, &B::Undo),
               b(VK_BACK, A, 0, 0, &B::DeleteWordRight),
               prefix('O', C, 0, 5),
               b('O', C, 5, 0, &B::ToggleBlockCase),
               b(VK_F5, N, 0, 0, &B::ShowSearchDialog),
               b(VK_F6, N, 0, 0, &B::ShowReplaceDialog),
               b(VK_F5, A, 0, 0, &B::ShowSearchDialog),
               b(VK_F6, A, 0, 0, &B::ShowReplaceDialog),
               b(VK_F5, S, 0, 0, &B::KeyFindNext),
               b(VK_F6, S, 0, 0, &B::KeyReplace),
               b(VK_F5, C, 0, 0, &B::ToggleCaseSensitiveSearch),
               b(VK_F6, C, 0, 0, &B::ToggleRegularExprSearch),
               b('S', A, 0, 0, &B::ShowSearchDialog),
               b('S', C, 0, 0, &B::KeyFindNext),
               b('T', A, 0, 0, &B::ShowReplaceDialog),
               v(VK_HOME, S, Any, 0, &V::MemoJumpToLineBegin),
               v(VK_END, C, Any, 0, &V::JumpToScreenBottom),
               v(VK_HOME, C, Any, 0, &V::JumpToScreenTop),
               v(VK_END, S, Any, 0, &V::MemoJumpToLineEnd),
               b(VK_PRIOR, C, Any, 0, &B::JumpToFileBegin),
               b(VK_NEXT, C, Any, 0, &B::JumpToFileEnd),
               b(VK_PRIOR, C, Any, 0, &B::JumpToFileBegin),
           });
    // Alt with a digit toggles a bookmark at once, while going to one takes two steps: Alt+J, then
    // Alt+3 for bookmark 3. State 3 keeps the two meanings of Alt+3 apart.
    addDigits(w, A, 0, 0, toggleBook);
    add(w, {prefix('J', A, 0, 3)});
    addDigits(w, A, 3, 0, gotoBook);
    AddCommonKeys(w);
    // Shift+Home and Shift+End are bound above in any state as plain jumps. The rows added here
    // are later and bound in state 0, so there these keys mark to the line's beginning or end.
    AddSelectionKeys(w);
    // This table must follow AddCommonKeys, which binds the plain arrows and page keys in any
    // state; being later, the rows for states 6 and 7 win there. Alt+A, Alt+L or Alt+M enters
    // state 6 and Alt+C state 7, and each marking row names its own state as Next, so marking goes
    // on: Alt+A, Down, Down extends the selection twice. Escape clears it and returns to state 0.
    // Home and End share state 8: the first press goes to the line's edge, and a following Home or
    // End to the file's beginning or end, even if the first key was the other one.
    add(w, {
               b('A', A, 0, 6, &B::MarkBriefRight),
               b('C', A, 0, 7, &B::MarkBriefColRight),
               b('L', A, 0, 6, &B::MarkLine),
               b('M', A, 0, 6, &B::MarkToLineEnd),
               b(VK_UP, N, 6, 6, &B::MarkUp),
               b(VK_DOWN, N, 6, 6, &B::MarkDown),
               b(VK_LEFT, N, 6, 6, &B::MarkLeft),
               b(VK_RIGHT, N, 6, 6, &B::MarkRight),
               v(VK_PRIOR, N, 6, 6, &V::MarkPageUp),
               v(VK_NEXT, N, 6, 6, &V::MarkPageDown),
               b(VK_HOME, N, 6, 6, &B::MarkToLineBegin),
               b(VK_END, N, 6, 6, &B::MarkToLineEnd),
               b(VK_UP, N, 7, 7, &B::MarkColUp),
               b(VK_DOWN, N, 7, 7, &B::MarkColDown),
               b(VK_LEFT, N, 7, 7, &B::MarkColLeft),
               b(VK_RIGHT, N, 7, 7, &B::MarkColRight),
               v(VK_PRIOR, N, 7, 7, &V::MarkColPageUp),
               v(VK_NEXT, N, 7, 7, &V::MarkColPageDown),
               b(VK_HOME, N, 7, 7, &B::MarkColToLineBegin),
               b(VK_END, N, 7, 7, &B::MarkColToLineEnd),
               b(VK_ESCAPE, N, 6, 0, &B::ClearSelection),
               b(VK_ESCAPE, N, 7, 0, &B::ClearSelection),
               v(VK_HOME, N, 0, 8, &V::MemoJumpToLineBegin),
               v(VK_END, N, 0, 8, &V::MemoJumpToLineEnd),
               b(VK_HOME, N, 8, 0, &B::JumpToFileBegin),
               b(VK_END, N, 8, 0, &B::JumpToFileEnd),
           });
}

// Ctrl+X is a prefix here, so cutting is Ctrl+W, copying Alt+W and pasting Ctrl+Y. AddStandardKeys
// is left out because its later rows would replace several of these: Ctrl+A, Home, End and
// Alt+Backspace all have other commands there.
void InitEpsilonKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    add(w, {
               v('Y', C, 0, 0, &V::PasteFromClipboard),
               v('W', A, 0, 0, &V::CopyToClipboard),
               v('W', C, 0, 0, &V::CutToClipboard),
               b('H', C, 0, 0, &B::DeleteCharLeft),
               b('H', CA, 0, 0, &B::DeleteWordLeft),
               b('D', C, 0, 0, &B::DeleteCharRight),
               b('D', A, 0, 0, &B::DeleteWordRight),
               b('C', A, 0, 0, &B::CapitalizeWord),
               b('M', C, 0, 0, &B::PressEnter),
               b('O', C, 0, 0, &B::InsertLine),
               b('L', A, 0, 0, &B::LowerCaseWord),
               b('U', A, 0, 0, &B::UpperCaseWord),
               b('F', A, 0, 0, &B::JumpWordRight),
               prefix('X', C, 0, 4),
               v('G', C, 4, 0, &V::PromptedGotoLine),
               b('R', C, 4, 0, &B::Redo),
               b('U', C, 4, 0, &B::Undo),
               b(VK_TAB, C, 4, 0, &B::IndentBlock),
               b(VK_F10, C, 0, 0, &B::Redo),
               b(VK_F9, C, 0, 0, &B::Undo),
               b(VK_INSERT, N, 0, 0, &B::ToggleInsMode),
               b(VK_BACK, A, 0, 0, &B::DeleteWordLeft),
               b('B', C, 0, 0, &B::CursorLeft),
               b('F', C, 0, 0, &B::CursorRight),
               b('B', A, 0, 0, &B::JumpWordLeft),
               b('F', A, 0, 0, &B::JumpWordRight),
               v('A', C, 0, 0, &V::MemoJumpToLineBegin),
               v('E', C, 0, 0, &V::MemoJumpToLineEnd),
               b('P', C, 0, 0, &B::CursorUp),
               b('N', C, 0, 0, &B::CursorDown),
               v('V', C, 0, 0, &V::PageDown),
               v('V', A, 0, 0, &V::PageUp),
               v('Z', A, 0, 0, &V::ScrollDown),
               v('Z', C, 0, 0, &V::ScrollUp),
               b('S', CA, 0, 0, &B::ShowSearchDialog),
               b('R', CA, 0, 0, &B::ShowReplaceDialog),
               b('5', SC, 0, 0, &B::ShowSearchDialog),
               b('7', SC, 0, 0, &B::ShowReplaceDialog),
               v(VK_HOME, N, 0, 0, &V::JumpToScreenTop),
               v(VK_END, N, 0, 0, &V::JumpToScreenBottom),
               b(VK_HOME, C, 0, 0, &B::JumpToFileBegin),
               b(VK_END, C, 0, 0, &B::JumpToFileEnd),
               v(VK_F6, C, 0, 0, &V::PageDown),
               v(VK_F6, SC, 0, 0, &V::PageDown),
               v(VK_SUBTRACT, A, 0, 0, &V::JumpToScreenTop),
           });
    // Ctrl+X Ctrl+0 (emptying the key list) and Alt+"<" are left unbound: the first would leave
    // the view without keys, and no key produces the second.
    AddCommonKeys(w);
    AddSelectionKeys(w);
    // Its Ctrl+Shift digits are bound only in state 2, so they do not disturb Ctrl+Shift+5 and
    // Ctrl+Shift+7 above, which open the search and replace dialogs from state 0.
    AddBookmarkKeys(w);
}

// Carries its own clipboard, Home/End and undo rows instead of calling AddStandardKeys, so a
// change made there does not reach this scheme.
void InitVisualStudioKeyboard(TObject* Control)
{
    V* w = viewOf(Control);
    // After Ctrl+Q the letters A, F and Y are bound without Ctrl, unlike in AddStandardKeys:
    // Ctrl+Q F opens the search dialog here, while Ctrl+Q Ctrl+F has no row.
    add(w, {
               prefix('K', C, 0, 1),
               prefix('Q', C, 0, 2),
               v(VK_DELETE, S, 0, 0, &V::CutToClipboard),
               v(VK_INSERT, S, 0, 0, &V::PasteFromClipboard),
               v(VK_INSERT, C, 0, 0, &V::CopyToClipboard),
               v('X', C, 0, 0, &V::CutToClipboard),
               v('V', C, 0, 0, &V::PasteFromClipboard),
               v('C', C, 0, 0, &V::CopyToClipboard),
               b(VK_F3, N, 0, 0, &B::KeyFindNext),
               b('F', C, 0, 0, &B::ShowSearchDialog),
               v('G', A, 0, 0, &V::PromptedGotoLine),
               b('H', C, 0, 0, &B::ShowReplaceDialog),
               b('I', C, 0, 0, &B::KeyFindNext),
               b('L', C, 0, 0, &B::DeleteLine),
               b('T', C, 0, 0, &B::DeleteWordLeft),
               b('Y', C, 0, 0, &B::DeleteLine),
               b('Y', SC, 0, 0, &B::DeleteToLineEnd),
               b('Z', C, 0, 0, &B::Undo),
               b('Z', SC, 0, 0, &B::Redo),
               b('E', C, 1, 0, &B::LowerCaseBlock),
               b('F', C, 1, 0, &B::UpperCaseBlock),
               b('A', N, 2, 0, &B::ShowReplaceDialog),
               b('F', N, 2, 0, &B::ShowSearchDialog),
               b('Y', N, 2, 0, &B::DeleteToLineEnd),
               b(0x5B, C, 2, 0, &B::NextBracket),
               b(0x5B, N, 2, 0, &B::NextBracket),
               b(0x5D, C, 2, 0, &B::PrevBracket),
               b(0x5D, N, 2, 0, &B::PrevBracket),
               b(VK_F3, A, 0, 0, &B::ShowSearchDialog),
               b(0x5B, A, 0, 0, &B::NextBracket),
               b(0x5D, A, 0, 0, &B::PrevBracket),
               b(VK_BACK, C, 0, 0, &B::DeleteWordLeft),
               b(VK_INSERT, N, 0, 0, &B::ToggleInsMode),
               b(VK_BACK, A, 0, 0, &B::Undo),
               b(VK_BACK, SA, 0, 0, &B::Redo),
               b('I', SC, 0, 0, &B::IndentBlock),
               b('U', SC, 0, 0, &B::OutDentBlock),
               b(VK_DELETE, C, 0, 0, &B::DeleteBlock),
               v(VK_HOME, N, Any, 0, &V::MemoJumpToLineBegin),
               v(VK_END, N, Any, 0, &V::MemoJumpToLineEnd),
               b(VK_HOME, C, Any, 0, &B::JumpToFileBegin),
               b(VK_END, C, Any, 0, &B::JumpToFileEnd),
               v(VK_PRIOR, C, Any, 0, &V::JumpToScreenTop),
               v(VK_NEXT, C, Any, 0, &V::JumpToScreenBottom),
           });
    AddCommonKeys(w);
    AddSelectionKeys(w);
    AddBlockKeys(w);
    // Bookmarks are reached only by chord in this scheme, as no digits are bound in state 0.
    AddBookmarkKeys(w);
    AddQuickKeys(w);
}

// The static's initialiser runs on the first call only, so the function can be called from several
// places without registering a scheme twice. If a registration throws, the static stays
// uninitialised and the next call starts again from the first scheme.
void RegisterEditorKeyboards()
{
    static const bool done = [] {
        // All five procedures are registered for this one class, which is what viewOf depends on
        // when it casts the control.
        TClass c = TCustomZOVedu::StaticClass();
        RegisterKeyboardInitProc(c, "Default", InitDefaultKeyboard);
        RegisterKeyboardInitProc(c, "Classic", InitClassicKeyboard);
        RegisterKeyboardInitProc(c, "Brief", InitBriefKeyboard);
        RegisterKeyboardInitProc(c, "Epsilon", InitEpsilonKeyboard);
        RegisterKeyboardInitProc(c, "Visual Studio", InitVisualStudioKeyboard);
        return true;
    }();
    (void)done;
}
