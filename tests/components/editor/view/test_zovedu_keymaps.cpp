// The keyboard schemes as data: for chords of every scheme, the binding the key list finds
// (newest row first) runs the expected command of the view or of its buffer and leaves the
// expected chord state. Rows that a later row of the same scheme overrides are checked too,
// since the order of the rows is part of each scheme.
#include "view_fixture.h"

#include "platform/visual/forms.h"

namespace {

using V = TCustomZOVedu;
using B = TCustomMemoSource;
constexpr TShiftState N = 0, S = ssShift, C = ssCtrl, A = ssAlt, SC = ssShift | ssCtrl;

// The command a chord should run: one of the view, one of the buffer, or none (a prefix key).
struct Cmd {
    void (V::*View)() = nullptr;
    void (B::*Buf)() = nullptr;
    Cmd(void (V::*c)()) : View(c) {}
    Cmd(void (B::*c)()) : Buf(c) {}
    Cmd(std::nullptr_t) {}
};

struct Chord {
    uint16_t Key;
    TShiftState Shift;
    uint8_t State;  // the chord state the key is pressed in
    uint8_t Next;
    Cmd Do;
    const char* Name;
};

struct SchemeCase {
    const char* Scheme;
    std::vector<Chord> Chords;
};

}  // namespace

using ViewKeyMaps = ViewTest;

TEST_F(ViewKeyMaps, ChordsOfEveryScheme)
{
    // clang-format off
    const SchemeCase cases[] = {
        {"Default", {
            {'A', C, 0, 0, &B::SelectAll, "Ctrl+A"},
            {'Z', C, 0, 0, &B::Undo, "Ctrl+Z"},
            {'Z', SC, 0, 0, &B::Redo, "Shift+Ctrl+Z"},
            {'Y', C, 0, 0, &B::DeleteLine, "Ctrl+Y"},
            {'Y', SC, 0, 0, &B::DeleteToLineEnd, "Shift+Ctrl+Y"},
            {'I', C, 0, 0, &B::PressTab, "Ctrl+I"},
            {'E', C, 0, 0, &B::KeyFindNext, "Ctrl+E"},
            {VK_DOWN, C, 0, 0, &V::ScrollDown, "Ctrl+Down"},
            {VK_HOME, C, 3, 0, &B::JumpToFileBegin, "Ctrl+Home in any state"},
            {VK_HOME, N, 5, 0, &V::MemoJumpToLineBegin, "Home in any state"},
            {'J', C, 0, 0, &V::ShowCodeTemplates, "Ctrl+J"},
            {VK_OEM_4, C, 0, 0, &B::FindNextBracket, "Ctrl+["},
            {'4', C, 0, 0, &V::GoToBookMarkN<4>, "Ctrl+4"},
            {'4', SC, 0, 0, &V::ToggleBookMarkN<4>, "Shift+Ctrl+4"},
            {'K', C, 0, 1, nullptr, "Ctrl+K"},
            {'V', N, 1, 0, &V::KeyMoveBlock, "Ctrl+K V"},
            {'V', C, 1, 0, &V::KeyMoveBlock, "Ctrl+K Ctrl+V"},
            {'B', N, 1, 0, &B::MarkBlockBegin, "Ctrl+K B"},
            {'Q', C, 0, 2, nullptr, "Ctrl+Q"},
            {'Y', C, 2, 0, &B::DeleteToLineEnd, "Ctrl+Q Ctrl+Y"},
            {'E', C, 2, 0, &V::JumpToScreenTop, "Ctrl+Q Ctrl+E"},
            {'7', N, 2, 0, &V::GoToBookMarkN<7>, "Ctrl+Q 7"},
            {'O', C, 0, 5, nullptr, "Ctrl+O"},
            {'G', C, 5, 0, &V::PromptedGotoLine, "Ctrl+O Ctrl+G"},
            {'U', C, 5, 0, &B::ToggleBlockCase, "Ctrl+O Ctrl+U"},
        }},
        {"Classic", {
            // The standard rows come after the scheme's own, so Ctrl+A selects all.
            {'A', C, 0, 0, &B::SelectAll, "Ctrl+A"},
            {'E', C, 0, 0, &B::CursorUp, "Ctrl+E"},
            {'X', C, 0, 0, &B::CursorDown, "Ctrl+X"},
            {'R', C, 0, 0, &V::PageUp, "Ctrl+R"},
            {'V', C, 0, 0, &B::ToggleInsMode, "Ctrl+V"},
            {VK_HOME, C, 1, 0, &V::JumpToScreenTop, "Ctrl+Home in any state"},
            {VK_PRIOR, C, 0, 0, &B::JumpToFileBegin, "Ctrl+PageUp"},
            {'Q', C, 0, 2, nullptr, "Ctrl+Q"},
            {'R', C, 2, 0, &B::JumpToFileBegin, "Ctrl+Q Ctrl+R"},
            {'3', N, 1, 0, &V::ToggleBookMarkN<3>, "Ctrl+K 3"},
        }},
        {"Brief", {
            {VK_SUBTRACT, N, 0, 0, &V::CutToClipboard, "keypad -"},
            {VK_MULTIPLY, N, 0, 0, &B::Undo, "keypad *"},
            {'U', A, 0, 0, &B::Undo, "Alt+U"},
            {'U', C, 0, 0, &B::Redo, "Ctrl+U"},
            {'C', C, 0, 0, &V::CenterScreenOnLine, "Ctrl+C"},
            {VK_F6, S, 0, 0, &B::KeyReplace, "Shift+F6"},
            {VK_HOME, N, 0, 8, &V::MemoJumpToLineBegin, "Home"},
            {VK_HOME, N, 8, 0, &B::JumpToFileBegin, "Home Home"},
            {VK_END, N, 8, 0, &B::JumpToFileEnd, "Home End"},
            {VK_HOME, S, 0, 0, &V::MemoMarkToLineBegin, "Shift+Home"},
            {VK_HOME, S, 6, 0, &V::MemoJumpToLineBegin, "Shift+Home while marking"},
            {'A', A, 0, 6, &B::MarkBriefRight, "Alt+A"},
            {'C', A, 0, 7, &B::MarkBriefColRight, "Alt+C"},
            {VK_UP, N, 6, 6, &B::MarkUp, "Up while marking"},
            {VK_UP, N, 7, 7, &B::MarkColUp, "Up while marking columns"},
            {VK_NEXT, N, 7, 7, &V::MarkColPageDown, "PageDown while marking columns"},
            {VK_UP, N, 0, 0, &V::MemoCursorUp, "Up"},
            {VK_ESCAPE, N, 6, 0, &B::ClearSelection, "Esc while marking"},
            {VK_ESCAPE, N, 0, 0, &V::ProcessEscape, "Esc"},
            {'4', A, 0, 0, &V::ToggleBookMarkN<4>, "Alt+4"},
            {'J', A, 0, 3, nullptr, "Alt+J"},
            {'4', A, 3, 0, &V::GoToBookMarkN<4>, "Alt+J Alt+4"},
            {'O', C, 0, 5, nullptr, "Ctrl+O"},
            {'O', C, 5, 0, &B::ToggleBlockCase, "Ctrl+O Ctrl+O"},
        }},
        {"Epsilon", {
            {'X', C, 0, 4, nullptr, "Ctrl+X"},
            {'U', C, 4, 0, &B::Undo, "Ctrl+X Ctrl+U"},
            {'R', C, 4, 0, &B::Redo, "Ctrl+X Ctrl+R"},
            {VK_TAB, C, 4, 0, &B::IndentBlock, "Ctrl+X Ctrl+Tab"},
            {VK_HOME, N, 0, 0, &V::JumpToScreenTop, "Home"},
            {'V', C, 0, 0, &V::PageDown, "Ctrl+V"},
            {'V', A, 0, 0, &V::PageUp, "Alt+V"},
            {'H', C, 0, 0, &B::DeleteCharLeft, "Ctrl+H"},
            {'5', SC, 0, 0, &B::ShowSearchDialog, "Shift+Ctrl+5"},
            {'K', C, 0, 1, nullptr, "Ctrl+K"},
            {'2', C, 1, 0, &V::ToggleBookMarkN<2>, "Ctrl+K Ctrl+2"},
            {'5', N, 2, 0, &V::GoToBookMarkN<5>, "Ctrl+Q 5"},
        }},
        {"Visual Studio", {
            {'K', C, 0, 1, nullptr, "Ctrl+K"},
            // The block rows come later and win: Ctrl+K Ctrl+E changes the word's case.
            {'E', C, 1, 0, &B::LowerCaseWord, "Ctrl+K Ctrl+E"},
            {'F', C, 1, 0, &B::UpperCaseWord, "Ctrl+K Ctrl+F"},
            {'F', N, 2, 0, &B::ShowSearchDialog, "Ctrl+Q F"},
            {0x5B, N, 2, 0, &B::NextBracket, "Ctrl+Q key 0x5B"},
            {0x5D, A, 0, 0, &B::PrevBracket, "Alt+key 0x5D"},
            {'T', C, 0, 0, &B::DeleteWordLeft, "Ctrl+T"},
            {'G', A, 0, 0, &V::PromptedGotoLine, "Alt+G"},
            {'R', C, 2, 0, &B::JumpToFileBegin, "Ctrl+Q Ctrl+R"},
            {VK_HOME, C, 0, 0, &B::JumpToFileBegin, "Ctrl+Home"},
            {'9', C, 2, 0, &V::GoToBookMarkN<9>, "Ctrl+Q Ctrl+9"},
        }},
    };
    // clang-format on
    for (const SchemeCase& sc : cases) {
        view->SetKeyMapping(sc.Scheme);
        TKeyList* keys = view->Keys();
        for (const Chord& c : sc.Chords) {
            SCOPED_TRACE(std::string(sc.Scheme) + ": " + c.Name);
            // A fresh lookup each time: the list would first retry its previous hit.
            keys->Update(nullptr);
            const TKeyData* d = keys->FindKeyData(c.Key, c.Shift, c.State);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->NextState, c.Next);
            TKeyboardMethod want;
            if (c.Do.View) want = TKeyboardMethod(view, c.Do.View);
            if (c.Do.Buf) want = TKeyboardMethod(src(), c.Do.Buf);
            EXPECT_TRUE(d->Method == want);
        }
    }
}

TEST_F(ViewKeyMaps, UnboundChordsAndModuleStart)
{
    view->SetKeyMapping("Default");
    TKeyList* keys = view->Keys();
    // Only B without a shift key marks the block's beginning after Ctrl+K.
    EXPECT_EQ(keys->FindKeyData('B', C, 1), nullptr);
    // Delete is not bound in a chord state: it then acts as a first key.
    EXPECT_EQ(keys->FindKeyData(VK_DELETE, N, 1), nullptr);
    view->SetKeyMapping("Epsilon");
    // Ctrl+X Ctrl+0 would empty the key list; it is left unbound.
    EXPECT_EQ(view->Keys()->FindKeyData('0', C, 4), nullptr);
    // A name without a scheme leaves the view with the default bindings.
    view->SetKeyMapping("No such scheme");
    const TKeyData* d = view->Keys()->FindKeyData('Y', C, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Method == TKeyboardMethod(src(), static_cast<void (B::*)()>(&B::DeleteLine)));

    // The module start installs the hand over web addresses and the rich-text format.
    EXPECT_TRUE(Screen->HasCursor(crMemoHand));
    EXPECT_NE(TCustomZOVedu::RtfClipboardFormat(), 0u);
}
