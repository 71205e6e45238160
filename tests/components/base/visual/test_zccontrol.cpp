// Tests of the control base: key chords, bindings and schemes, and the font cache.
#include "visual_app.h"

#include "components/base/fontman.h"
#include "components/base/visual/zccommon_control.h"
#include "components/base/zccommon_fonts.h"
#include "platform/visual/forms.h"
#include "platform/visual/menus.h"

#include <QFontMetrics>

#include <string>
#include <vector>

namespace {

// Control under test. It counts the bindings that fire and collects the characters that arrive, so
// a test can tell a key taken as a command from one that became text.
class Editor : public TZcCustomControl {
    QOR_CLASS(Editor)
public:
    explicit Editor(TComponent* o) : TZcCustomControl(o) { SetBounds(0, 0, 200, 100); }
    void InitDefaultKeyMapping() override
    {
        // Counts how often the default bindings are built, which is how the scheme tests see a
        // rebuild or a fallback.
        ++defaults;
        Keys()->AddSimpleKey(VK_RETURN, 0, TKeyboardMethod(this, &Editor::Enter));
        // The last two arguments are the state the key is looked up in and the state it leaves
        // behind. Ctrl+K takes KeyState from 0 to 1 and runs nothing; B, with or without Ctrl,
        // runs Block in state 1 and goes back to 0.
        Keys()->AddKey('K', ssCtrl, nullptr, 0, 1);
        Keys()->AddKey('B', 0, TKeyboardMethod(this, &Editor::Block), 1, 0);
        Keys()->AddKey('B', ssCtrl, TKeyboardMethod(this, &Editor::Block), 1, 0);
        Keys()->AddSimpleKey('X', ssAlt, TKeyboardMethod(this, &Editor::AltX));
    }
    bool InsertChar(char32_t c) override
    {
        typed += c;
        return true;
    }
    void Enter() { ++enters; }
    void Block() { ++blocks; }
    void AltX() { ++altx; }
    std::u32string typed;
    int enters = 0, blocks = 0, altx = 0, defaults = 0;
};

class OtherScheme : public Editor {
    QOR_CLASS(OtherScheme)
public:
    using Editor::Editor;
};
// Adds a single key, so a count of 1 after switching to this scheme shows that the default
// bindings were cleared first.
void briefScheme(TObject* c) { static_cast<Editor*>(c)->Keys()->AddSimpleKey(VK_F1, 0, nullptr); }

}  // namespace

QOR_IMPLEMENT_CLASS(Editor, TZcCustomControl, "test") {}
QOR_IMPLEMENT_CLASS(OtherScheme, Editor, "test") {}

struct ZcControl : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        ed = new Editor(form);
        ed->SetParent(form);
        form->Show();
        // Qt gives keyboard focus only inside the active window, so the form is shown and
        // activated before the editor asks for focus, and the pending events are run before a test
        // sends its first key.
        QApplication::setActiveWindow(form->Widget());
        ed->SetFocus();
        QApplication::processEvents();
    }
    // The editor has the form as its owner and goes with it, so it is not deleted separately.
    void TearDown() override { delete form; }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(ed->Widget(), Qt::Key(k), m);
    }
    TForm* form = nullptr;
    Editor* ed = nullptr;
};

TEST_F(ZcControl, ChordsTakeTheSecondKeyWithoutACharacter)
{
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ed->KeyState, 1);
    key(Qt::Key_B);
    EXPECT_EQ(ed->blocks, 1);
    EXPECT_EQ(ed->KeyState, 0);
    EXPECT_TRUE(ed->typed.empty()) << "neither key of the chord types";
    // A key with no binding in the pending state both ends the chord and still counts as typing:
    // KeyState goes 1 to 0 and the q arrives as text.
    key(Qt::Key_K, Qt::ControlModifier);
    key(Qt::Key_Q);  // not bound in state 1: handled as an ordinary key
    EXPECT_EQ(ed->KeyState, 0);
    EXPECT_EQ(ed->typed, U"q");
}

TEST_F(ZcControl, BareModifiersKeepAChordPending)
{
    // Ctrl+K, then Ctrl pressed again on its own (and Shift, Alt) before Ctrl+B.
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(ed->KeyState, 1);
    // A modifier arrives as a key press of its own. Taken for the second key, it would find no
    // binding in state 1 and reset the chord, and the Ctrl+B below would no longer reach Block.
    for (int modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt}) {
        QTest::keyPress(ed->Widget(), Qt::Key(modifier));
        EXPECT_EQ(ed->KeyState, 1) << modifier;
        QTest::keyRelease(ed->Widget(), Qt::Key(modifier));
    }
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ed->blocks, 1);
    EXPECT_EQ(ed->KeyState, 0);
}

TEST_F(ZcControl, AltBindingsComeBeforeMenuShortcutsAndReturnsFollowWantReturns)
{
    int menuHits = 0;
    struct M : TObject {
        int* n;
        void Click(TObject*) { ++*n; }
    } m;
    m.n = &menuHits;
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(menu);
    // The menu item and the editor both claim Alt+X. One hit in altx and none in menuHits shows
    // that the control's binding takes the key before the form's menu sees it.
    item->ShortCut = ShortCut('X', ssAlt);
    item->OnClick = TNotifyEvent(&m, &M::Click);
    menu->GetItems()->Add(item);
    form->SetMenu(menu);
    key(Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(ed->altx, 1);
    EXPECT_EQ(menuHits, 0);

    key(Qt::Key_Return);
    EXPECT_EQ(ed->enters, 1);
    // WantReturns governs the unmodified key alone: the count stays at 1 for Return, then rises to
    // 2 for Ctrl+Return, although Enter was bound with no shift state.
    ed->WantReturns = false;
    key(Qt::Key_Return);
    EXPECT_EQ(ed->enters, 1) << "left to the form";
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(ed->enters, 2) << "Ctrl+Enter reaches the plain Enter binding";
}

TEST_F(ZcControl, SchemesReplaceTheDefaultsOnlyWhenTheNameChanges)
{
    EXPECT_EQ(ed->defaults, 1);
    // F9 is a marker that neither the defaults nor the Brief scheme contain. It is still found
    // after the call below only if the bindings were left as they were.
    ed->Keys()->AddSimpleKey(VK_F9, 0, nullptr);
    ed->SetKeyMapping("Default");
    EXPECT_NE(ed->Keys()->FindKeyData(VK_F9, 0, 0), nullptr) << "the same name rebuilds nothing";
    // A scheme is registered for a class and a name, and must be known before SetKeyMapping asks
    // for it; a name that is not found falls back to InitDefaultKeyMapping, which raises
    // `defaults` from 1 to 2.
    RegisterKeyboardInitProc(Editor::StaticClass(), "Brief", &briefScheme);
    ed->SetKeyMapping("Brief");
    EXPECT_EQ(ed->Keys()->Count(), 1);
    ed->SetKeyMapping("Nothing");
    EXPECT_EQ(ed->defaults, 2) << "an unknown scheme gives the class's own bindings";

    ed->SetKeyMapping("Default");
    // Return is bound and letters type in this scheme, so the zero counts below come from design
    // mode and not from a lack of bindings.
    ed->SetDesigning(true);
    key(Qt::Key_Return);
    key(Qt::Key_A);
    EXPECT_EQ(ed->enters, 0);
    EXPECT_TRUE(ed->typed.empty());
    ed->SetDesigning(false);
}

TEST_F(ZcControl, OemConversionAndDialogCode)
{
    ed->OemConvert = true;
    // The event has key code 0 and carries only text, so it matches no binding and goes down the
    // path for characters. The letter is U+00E9 and must arrive converted.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("é"));
    QApplication::sendEvent(ed->Widget(), &press);
    ASSERT_FALSE(ed->typed.empty());
    EXPECT_EQ(ed->typed.back(), char32_t(0x82)) << "e acute in code page 437";
    // The answer is a sum of DLGC flags: 0x80 for characters, 4 for all keys and 1 for arrows.
    // Turning WantReturns off drops the 4 and turning WantTabs on adds 2 for Tab, which gives
    // 0x83.
    EXPECT_EQ(ed->Perform(WM_GETDLGCODE, 0, 0), 0x85);
    ed->WantTabs = true;
    ed->WantReturns = false;
    EXPECT_EQ(ed->Perform(WM_GETDLGCODE, 0, 0), 0x83);
}

TEST(FontCache, MeasuresOncePerFontAndEvictsTheLeastRecentlyUsed)
{
    qorTestApp();
    TFont f;
    f.SetName("DejaVu Sans Mono");
    f.SetHeight(-13);
    HFONT h = f.GetHandle();
    // Other tests in the same process may have measured fonts already, so the count is compared
    // with its value at this point and not with zero.
    int before = FontManagerMeasureCount();
    int w = GetWidth(h, "abcd", 4);
    EXPECT_EQ(w, 4 * QFontMetrics(f.GetQFont()).horizontalAdvance('a'));
    GetWidth(h, "x", 1);
    EXPECT_EQ(FontManagerMeasureCount(), before + 1) << "a cached font is not measured again";

    // The heights run from -8 to -39, so these are 32 different fonts, all used after h. That
    // makes h the least recently used one, and asking for it again must cost exactly one new
    // measurement.
    std::vector<TFont> others(32);
    for (int i = 0; i < 32; ++i) {
        others[size_t(i)].SetName("DejaVu Sans");
        others[size_t(i)].SetHeight(-(8 + i));
        GetWidth(others[size_t(i)].GetHandle(), "a", 1);
    }
    int after = FontManagerMeasureCount();
    GetWidth(h, "a", 1);
    EXPECT_EQ(FontManagerMeasureCount(), after + 1) << "the 33rd font evicted the first";

    int cell = QFontMetrics(f.GetQFont()).horizontalAdvance('a');
    // The length passed is 4, so the NUL lies inside the text. GetWidths ends there after two
    // cells; GetWidthAndInfo goes on and adds a, b, 0 and d, which makes three.
    const char text[] = "ab\0d";
    int widths[4] = {};
    EXPECT_EQ(GetWidths(h, text, 4, widths), 2 * cell) << "stops at the NUL";
    EXPECT_EQ(GetWidthAndInfo(h, text, 4, nullptr, widths), 3 * cell) << "the NUL counts with width 0";
    TFontInfo info;
    GetWidthAndInfo(h, "a", 1, &info, nullptr);
    EXPECT_GT(info.DoubleAveWidth, 0);
    EXPECT_GT(GetFontInfo(h)->Height, 0);
}

TEST(FontCache, CharsInWidthCountsFromEitherEnd)
{
    qorTestApp();
    TFont f;
    f.SetName("DejaVu Sans Mono");
    f.SetHeight(-16);
    HFONT h = f.GetHandle();
    int c = GetWidth(h, "a", 1);
    // With c at 2, half a cell plus one would be a whole cell, and the whole-only row would fit a
    // third character. From 3 upwards the rows stay distinct.
    ASSERT_GT(c, 2);
    int pos = 0;
    // Tables of (width, whole only) -> (count, pos), in character cells of c pixels.
    struct Case {
        int width;
        bool whole;
        int count, pos;
    } cases[] = {
        {2 * c + c / 2, false, 2, 2 * c},      // exactly half left: not counted
        {2 * c + c / 2 + 1, false, 3, 3 * c},  // more than half: counted
        {2 * c + c / 2 + 1, true, 2, 2 * c},   // whole only
        {3 * c, false, 3, 3 * c},
        {10 * c, false, 4, 4 * c},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(GetCharsInWidth(h, "abcd", 4, k.width, false, k.whole, pos), k.count) << k.width;
        EXPECT_EQ(pos, k.pos) << k.width;
    }
    // The last row left pos at four cells, so the 0 checked below shows that pos is written for an
    // empty text too.
    EXPECT_EQ(GetCharsInWidth(h, "abcd", 0, 100, false, false, pos), 0);
    EXPECT_EQ(pos, 0);
    TFont p;
    p.SetName("DejaVu Sans");
    HFONT hp = p.GetHandle();
    int wI = GetWidth(hp, "i", 1), wM = GetWidth(hp, "M", 1);
    // The width is exactly one M. Counting from the end, M fills it and the count is 1; counting
    // from the start would meet the narrow letters first.
    EXPECT_EQ(GetCharsInWidth(hp, "iiiM", 4, wM, true, true, pos), 1) << "from the end: M first";
    EXPECT_EQ(pos, wM);
    (void)wI;
}

// The count is taken several characters a step: every width, from either end, must still stop
// at the first character that does not fit, wherever it falls within a step.
TEST(FontCache, CharsInWidthStopsAtTheFirstCharacterThatDoesNotFit)
{
    qorTestApp();
    TFont p;
    p.SetName("DejaVu Sans");
    HFONT h = p.GetHandle();
    const std::string s = "iMwl.W il,mmIiiWq xTf";  // 21 characters of unlike widths
    const int n = int(s.size());
    std::vector<int> w(s.size());
    // The widths of the single characters feed the reference count below. Their sum bounds the
    // loop, which runs 3 pixels past it to cover a text that fits with room to spare.
    const int full = GetWidths(h, s.data(), n, w.data());
    for (bool fromEnd : {false, true})
        for (bool whole : {false, true})
            for (int width = 0; width <= full + 3; ++width) {
                int count = 0, x = 0;
                // Reference answer, worked out one character at a time; GetCharsInWidth must agree
                // with it in both count and position.
                for (; count < n; ++count) {
                    // From the end the index runs backwards: with 21 characters, the first one
                    // taken is number 20.
                    const int c = w[size_t(fromEnd ? n - 1 - count : count)];
                    if (x + c > width) {
                        // The character that does not fit still counts when more than half of it
                        // would show: at c = 9 there must be 5 pixels left, as 9 / 2 is 4. Both x
                        // and count then move past it.
                        if (!whole && width - x > c / 2) x += c, ++count;
                        break;
                    }
                    x += c;
                }
                // No expected position is negative, so a call that leaves pos unwritten cannot
                // pass.
                int pos = -1;
                EXPECT_EQ(GetCharsInWidth(h, s.data(), n, width, fromEnd, whole, pos), count)
                    << width << (fromEnd ? " from the end" : "") << (whole ? " whole" : "");
                EXPECT_EQ(pos, x) << width;
            }
}

TEST(FontMeasures, MonoSpacedAndAverageWidth)
{
    qorTestApp();
    TFont mono;
    mono.SetName("DejaVu Sans Mono");
    TFont prop;
    prop.SetName("DejaVu Sans");
    EXPECT_TRUE(IsFontMonoSpaced(&mono));
    EXPECT_FALSE(IsFontMonoSpaced(&prop));
    EXPECT_GT(GetAveFontWidth(&mono), 0);
    // Pixel sizes depend on the installed fonts, so only relations that hold for whatever sizes
    // they give are checked.
    EXPECT_GE(GetMaxFontWidth(&prop), GetAveFontWidth(&prop));
    EXPECT_GT(GetMaxFontHeight(&prop), 0);
}
