// Tests of the colour, style, check and file-name editors and the table of editors by type.
#include <gtest/gtest.h>

#include <QPainter>

#include <cstdlib>
#include <string>

#include "components/base/zcapi_pathdialog.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_design.h"
#include "components/design/zceditors.h"
#include "platform/uiservice.h"
#include "platform/visual/forms.h"
#include "platform/visual/graphicstypes.h"
#include "platform/visual/screenshot.h"
#include "tests/components/design/floating_screenshot.h"
#include "tests/test_files.h"
#include "tests/visual_app.h"

namespace {

// Drives the editors inside a shown form, through setters, window messages and Qt key and mouse
// events, and compares their text, popup and stored value. The Editors fixture makes a form before
// each test, and place() puts an editor on it, so deleting the form frees the editor as well.
// GetText() gives what the inner edit shows, while GetEditSource()->GetValue() gives what has been
// committed. The UI service, the folder chooser, CallPropEditProc and the class tables are shared
// by the whole process, so a test that swaps or changes one puts it back at its end.
std::string textOf(TWinControl* c)
{
    std::string s;
    c->Perform(WM_GETTEXT, 256, LPARAM(&s));
    return s;
}

// LParam carries the address of the std::string itself, not of a character buffer, so a control
// answering these messages has to read it as a string object. The cast also drops the const.
void setTextOf(TWinControl* c, const std::string& s) { c->Perform(WM_SETTEXT, 0, LPARAM(&s)); }

// Derives from TObject so that its methods can be bound to the editors' events. The sender is
// ignored, which lets Clicked count any event of that shape, OnDropFiles among them.
struct Counter : TObject {
    int clicks = 0, changes = 0;
    void Clicked(TObject*) { ++clicks; }
    void Changed(TObject*) { ++changes; }
};

struct Editors : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(80, 80, 360, 260);
        form->Show();
        // Qt gives keyboard focus only within the active window, so the form is activated and the
        // pending events are run before a test focuses an editor.
        QApplication::setActiveWindow(form->Widget());
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }
    // Makes a control with the form as owner and parent, so a test must not delete it. The event
    // pass at the end lets Qt handle the show and resize before a test sends clicks at fixed
    // offsets or reads pixels.
    template <class T>
    T* place(int top, int left = 20)
    {
        auto* e = new T(form);
        e->SetParent(form);
        e->SetBounds(left, top, 150, 21);
        QApplication::processEvents();
        return e;
    }
    TForm* form = nullptr;
};

// Each type needs an entry in both tables, even where it has no popup. The test ends by taking the
// Boolean entries out and registering them again.
TEST_F(Editors, EditClassTable)
{
    RegisterZcEditClasses();
    struct Row {
        const TTypeInfo* type;
        const char* editor;
        const char* popup;  // "" for an entry without a class
    };
    const Row rows[] = {
        {&TypeInfoString, "TZcSimpleEdit", "TPopupListBox"},
        {&TypeInfoTColor, "TColorEdit", "TPopupColorBox"},
        {&TypeInfoTPenStyle, "TPenStyleEdit", "TPopupPenBox"},
        {&TypeInfoTBrushStyle, "TBrushStyleEdit", "TPopupBrushBox"},
        {&TypeInfoBoolean, "TCheckEdit", ""},
    };
    // Types are matched by the address of their type info, not by name; the first match wins and
    // null means no entry.
    auto editorFor = [](const TTypeInfo* t) -> TEditClassInfo* {
        for (int i = 0; i < EditClasses()->Count(); ++i) {
            auto* e = static_cast<TEditClassInfo*>(EditClasses()->Items(i));
            if (e->PropType == t) return e;
        }
        return nullptr;
    };
    auto popupFor = [](const TTypeInfo* t) -> TPopupClassInfo* {
        for (int i = 0; i < PopupClasses()->Count(); ++i) {
            auto* e = static_cast<TPopupClassInfo*>(PopupClasses()->Items(i));
            if (e->PropType == t) return e;
        }
        return nullptr;
    };
    for (const Row& r : rows) {
        TEditClassInfo* e = editorFor(r.type);
        ASSERT_NE(e, nullptr) << r.editor;
        EXPECT_EQ(e->EditClass->ClassName(), r.editor);
        // Only the string editor is marked as a text edit; the colour, style and check editors are
        // not.
        EXPECT_EQ(e->IsTextEdit, r.type == &TypeInfoString) << r.editor;
        TPopupClassInfo* p = popupFor(r.type);
        ASSERT_NE(p, nullptr) << r.editor;
        // A missing entry and an entry without a class are different results: the assertion above
        // rules out the first, and a null PopupClass is read as "" to match the Boolean row.
        EXPECT_EQ(p->PopupClass ? p->PopupClass->ClassName() : std::string(), r.popup);
    }
    // Lookup by class name is separate from the two tables, and it must also find the dummy source
    // and popup, which no row above names.
    for (const char* n : {"TZcSimpleEdit", "TDummyEditSource", "TDummyPopup", "TColorEdit", "TPopupBrushBox"})
        EXPECT_NE(GetClass(n), nullptr) << n;

    UnRegisterBooleanEditor();
    EXPECT_EQ(editorFor(&TypeInfoBoolean), nullptr);
    EXPECT_EQ(popupFor(&TypeInfoBoolean), nullptr);
    // Puts back both Boolean entries, the popup one again without a class, because the tables
    // outlive this test and later ones select TCheckEdit by name.
    RegisterEditClass(&TypeInfoBoolean, nullptr, "", TCheckEdit::StaticClass());
    RegisterPopupClass(&TypeInfoBoolean, nullptr, "", nullptr);
}

// Follows one editor through text, property, popup and keys. The steps build on each other: the
// last part relies on clMaroon having been taken from the list before it.
TEST_F(Editors, ColorEditTextPopupAndWrongValues)
{
    auto* e = place<TZcColorEdit>(20);
    ASSERT_EQ(e->GetEdit()->ClassName(), "TColorEdit");
    EXPECT_EQ(e->GetText(), "clBlack");
    e->SetSelectedColor(clRed);
    EXPECT_EQ(e->GetText(), "clRed");
    EXPECT_EQ(e->GetSelectedColor(), clRed);
    // An unknown name raises and keeps the value.
    EXPECT_THROW(e->SetText("clNoSuchColour"), EConvertError);
    EXPECT_EQ(e->GetText(), "clRed");
    // The same through the published property, by name.
    const TPropInfo* p = e->ClassType()->FindProp("SelectedColor");
    ASSERT_NE(p, nullptr);
    // Sets the colour as an ordinal through the property table, which must refresh the text just
    // as the direct setter does.
    p->SetOrd(e, clLime);
    EXPECT_EQ(e->GetText(), "clLime");
    // The swatch shows the colour.
    e->Repaint();
    // The swatch lies at the left of the inner edit, so x = 10 at half height falls inside it and
    // not on the text.
    EXPECT_EQ(PixelOf(e->GetEdit()->Widget(), 10, e->GetEdit()->GetHeight() / 2), ColorToRGB(clLime));

    e->SetText("clNone");
    e->Drop();
    ASSERT_TRUE(e->GetDroppedDown());
    auto* box = static_cast<TPopupColorBox*>(e->GetPopupWindow());
    // 42 items give the indexes 0 to 41: the basic colours fill 0 to 15, clScrollBar follows at
    // 16, and clNone comes after clInfoBk at 41.
    ASSERT_EQ(box->Items()->Count(), 42);
    EXPECT_EQ(box->Items()->Get(0), "clBlack");
    EXPECT_EQ(box->Items()->Get(16), "clScrollBar");
    EXPECT_EQ(box->Items()->Get(40), "clInfoBk");
    EXPECT_EQ(box->GetItemIndex(), 41) << "clNone is the last item";
    EXPECT_GT(box->GetWidth(), e->GetWidth());
    // The list is wider than the editor and lines up with its right edge, so the extra width
    // sticks out to the left. Both sides of the comparison are screen coordinates.
    EXPECT_EQ(box->GetLeft() + box->GetWidth(), e->ClientToScreen({0, 0}).X + e->GetWidth());
    SaveWithFloatingWindow(form, box->Widget(), "TZcColorEdit_droppedDown");
    // The keys go to the inner edit, not to the list, because the editor steers its open popup.
    // Home selects item 0, Down moves to item 1, clMaroon, and Return closes the list and accepts
    // it.
    QTest::keyClick(e->GetEdit()->Widget(), Qt::Key_Home);
    QTest::keyClick(e->GetEdit()->Widget(), Qt::Key_Down);
    QTest::keyClick(e->GetEdit()->Widget(), Qt::Key_Return);
    EXPECT_FALSE(e->GetDroppedDown());
    EXPECT_EQ(e->GetText(), "clMaroon");
    EXPECT_EQ(e->GetEditSource()->GetValue(), "clMaroon") << "closing by accepting commits";

    // A colour outside the list selects nothing.
    e->SetSelectedColor(TColor(0x123456));
    e->Drop();
    EXPECT_EQ(box->GetItemIndex(), 1) << "the colour last taken from the list stays selected";
    e->CloseDropped(false);
}

// The counterpart of the case above: nothing was taken from this editor's list before, so there is
// no earlier item to stay selected and the index is -1.
TEST_F(Editors, ColorOutsideTheListWithNothingStoredSelectsNothing)
{
    auto* e = place<TZcColorEdit>(20);
    e->SetSelectedColor(TColor(0x123456));
    e->Drop();
    ASSERT_TRUE(e->GetDroppedDown());
    EXPECT_EQ(static_cast<TPopupColorBox*>(e->GetPopupWindow())->GetItemIndex(), -1);
    // True closes the list as accepted, unlike the false used to leave it elsewhere. With no item
    // selected there is nothing to take over, so the colour stays.
    e->CloseDropped(true);
    EXPECT_EQ(e->GetSelectedColor(), TColor(0x123456)) << "an empty answer changes nothing";
}

TEST_F(Editors, CtrlClickOpensTheColoursPropertyEditor)
{
    // The lambda below captures nothing, so it can reach this string only because it is static. A
    // static keeps its value when the test is repeated, hence the clear before use.
    static std::string called;
    called.clear();
    auto* saved = CallPropEditProc;
    CallPropEditProc = [](TObject* o, const std::string& name) { called = o->ClassName() + "." + name; };
    auto* e = place<TZcColorEdit>(20);
    QTest::mouseClick(e->GetEdit()->Widget(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    // The hook receives the outer editor and the name of its property, although the click landed
    // on the inner TColorEdit.
    EXPECT_EQ(called, "TZcColorEdit.SelectedColor");
    EXPECT_FALSE(e->GetDroppedDown());
    called.clear();
    // A double click without a modifier takes the same way as Ctrl and a single click.
    QTest::mouseDClick(e->GetEdit()->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(called, "TZcColorEdit.SelectedColor");
    CallPropEditProc = saved;
}

// Both editors show style names but handle unknown ones unlike the colour editor: SetText does not
// raise, and the style reads as -1 until a known name is set.
TEST_F(Editors, PenAndBrushStyleEdits)
{
    auto* pen = place<TZcPenStyleEdit>(20);
    auto* brush = place<TZcBrushStyleEdit>(60);
    EXPECT_EQ(pen->GetText(), "psSolid");
    EXPECT_EQ(brush->GetText(), "bsSolid");
    pen->SetPenStyle(psDot);
    EXPECT_EQ(pen->GetText(), "psDot");
    pen->SetText("psNoSuch");
    EXPECT_EQ(pen->GetPenStyle(), -1);
    pen->Drop();
    auto* penBox = static_cast<TPopupPenBox*>(pen->GetPopupWindow());
    EXPECT_EQ(penBox->GetItemIndex(), -1) << "no pen-style name selects nothing";
    // The indexes follow the order of the styles, 0 to 6, with psInsideFrame last; psDash is
    // therefore found at 1 below.
    ASSERT_EQ(penBox->Items()->Count(), 7);
    EXPECT_EQ(penBox->Items()->Get(6), "psInsideFrame");
    pen->CloseDropped(false);
    pen->SetText("psDash");
    // The popup window is kept between openings, so penBox is still valid here and must show the
    // new selection instead of the earlier -1.
    pen->Drop();
    EXPECT_EQ(penBox->GetItemIndex(), 1);
    SaveWithFloatingWindow(form, penBox->Widget(), "TZcPenStyleEdit_droppedDown");
    pen->CloseDropped(false);

    brush->SetText("bsClear");
    // The getter returns an int and not the enum, since it also has to express -1 for a name that
    // is no style.
    EXPECT_EQ(brush->GetBrushStyle(), int(bsClear));
    brush->Drop();
    auto* brushBox = static_cast<TPopupBrushBox*>(brush->GetPopupWindow());
    ASSERT_EQ(brushBox->Items()->Count(), 8);
    // The list shows the name without its prefix, while the box's own text, read further down, is
    // the full "bsClear" that the editor uses.
    EXPECT_EQ(brushBox->Items()->Get(1), "Clear");
    EXPECT_EQ(brushBox->GetItemIndex(), 1);
    SaveWithFloatingWindow(form, brushBox->Widget(), "TZcBrushStyleEdit_droppedDown");
    // The "Clear" swatch is solid info background; "Solid" is solid black.
    QWidget* w = brushBox->Widget();
    // Rows start below a one-pixel border. With a row height of 16, the middle of row 1 is 1 + 16
    // + 8 = 25 and that of row 0 is 1 + 8 = 9; x = 11 falls in the swatch.
    int ih = brushBox->GetItemHeight();
    EXPECT_EQ(PixelOf(w, 1 + 10, 1 + ih + ih / 2), ColorToRGB(clInfoBk));
    EXPECT_EQ(PixelOf(w, 1 + 10, 1 + ih / 2), ColorToRGB(clBlack));
    EXPECT_EQ(textOf(brushBox), "bsClear");
    brush->CloseDropped(false);
    brush->SetText("bsNoSuch");
    EXPECT_EQ(brush->GetBrushStyle(), -1);
    brush->Repaint();
    SaveScreenshot(form, "TZcStyleEdits");
}

// The check box is read and set as text, so an editor can treat it like any other edit. It needs
// no form or parent for this.
TEST_F(Editors, CheckEditTextProtocol)
{
    TCheckEdit check(nullptr);
    struct Case {
        const char* text;
        bool checked;
    };
    // In these cases words starting with t or y, in either case, turn the box on, and the rest
    // turn it off, "1" and the empty text included. Whatever was written, reading gives "True" or
    // "False".
    for (const Case& c : {Case{"True", true}, Case{"t", true}, Case{"yes", true}, Case{"Y", true},
                          Case{"False", false}, Case{"", false}, Case{"no", false}, Case{"1", false}}) {
        setTextOf(&check, c.text);
        EXPECT_EQ(check.GetChecked(), c.checked) << c.text;
        EXPECT_EQ(textOf(&check), c.checked ? "True" : "False") << c.text;
        // The length has to agree with the text just read: 4 for "True" and 5 for "False".
        EXPECT_EQ(check.Perform(WM_GETTEXTLENGTH, 0, 0), c.checked ? 4 : 5);
    }
    // Inverted flips the box but not the text: "True" clears the box and still reads back as
    // "True", and "nope" counts as false, so it sets the box and reads "False".
    check.Inverted = true;
    setTextOf(&check, "True");
    EXPECT_FALSE(check.GetChecked());
    EXPECT_EQ(textOf(&check), "True");
    setTextOf(&check, "nope");
    EXPECT_TRUE(check.GetChecked());
    EXPECT_EQ(textOf(&check), "False");
}

// Puts first a check box, then a radio button into a general editor by exchanging its inner edit,
// and checks what toggling does to the text, the stored value and the events.
TEST_F(Editors, CheckAndRadioEditorsInAnEdit)
{
    auto* e = place<TZcEdit>(20);
    // Chooses the inner edit by name from the table of edit classes, so it depends on TCheckEdit
    // being registered there.
    e->SetEditClass("TCheckEdit");
    ASSERT_EQ(e->GetEdit()->ClassName(), "TCheckEdit");
    e->SetCaption("Enabled");
    e->SetNumButtons(0);
    Counter n;
    e->OnChange.Bind(&n, &Counter::Changed);
    QWidget* w = e->GetEdit()->Widget();
    e->SetFocus();
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(e->GetText(), "True");
    EXPECT_EQ(e->GetEditSource()->GetValue(), "True") << "a toggle commits";
    EXPECT_TRUE(e->GetModified());
    // The point (4, 8) lies inside the box square, so this click takes back what the space key
    // did.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    EXPECT_EQ(e->GetText(), "False");
    // Outside the box square a click does not toggle.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_EQ(e->GetText(), "False");
    SaveScreenshot(e, "TCheckEdit_inEdit");
    e->SetReadOnly(true);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(e->GetText(), "False") << "read-only ignores toggling";
    // A lower bound: the key and the first click must each report a change, and further
    // notifications are allowed.
    EXPECT_GE(n.changes, 2);

    e->SetReadOnly(false);
    e->SetEditClass("TRadioEdit");
    // Not in the edit-class list: the fallback.
    EXPECT_EQ(e->GetEdit()->ClassName(), "TZcSimpleEdit");
    // Takes the class itself instead of a name, which is how a class outside the table can still
    // be used.
    e->SetEditorClass(TRadioEdit::StaticClass());
    ASSERT_EQ(e->GetEdit()->ClassName(), "TRadioEdit");
    Counter clicks;
    e->GetEdit()->OnClick.Bind(&clicks, &Counter::Clicked);
    // Changing the class replaced the inner edit, so the widget kept from the check box must not
    // be used any more.
    w = e->GetEdit()->Widget();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    EXPECT_EQ(e->GetText(), "True");
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, 8));
    EXPECT_EQ(e->GetText(), "True") << "a radio button only turns on";
    // The second click still raises OnClick although the state did not change.
    EXPECT_EQ(clicks.clicks, 2);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(e->GetText(), "True");
}

// An editor can draw itself on a foreign canvas at a given origin, independently of its own
// window.
TEST_F(Editors, PaintToAnotherCanvas)
{
    auto* e = place<TZcColorEdit>(20);
    e->SetSelectedColor(clBlue);
    TBitmap bmp;
    bmp.SetSize(200, 40);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    // The white ground makes any pixel the editor did not paint recognisable.
    c->FillRect(Rect(0, 0, 200, 40));
    // WParam carries the canvas and LParam packs the origin, x = 30 and y = 10. The result 1 tells
    // the caller that the control did the painting.
    EXPECT_EQ(e->GetEdit()->Perform(CM_ZCPAINTTO, WPARAM(c), MAKELPARAM(30, 10)), 1);
    // The same swatch point as on the screen, moved by the origin: x is 30 + 10 = 40. The point
    // (5, 5) lies outside the origin and must stay white.
    EXPECT_EQ(c->GetPixel(30 + 10, 10 + e->GetEdit()->GetHeight() / 2), clBlue);
    EXPECT_EQ(c->GetPixel(5, 5), clWhite);
}

}  // namespace

namespace {

// Stands in for the folder dialog: it records the title and start folder of each call and answers
// at once. An empty answer plays the cancelled dialog and leaves Folder untouched.
struct ScriptedFolders : TZcFolderChooser {
    std::vector<std::string> starts;
    std::string answer;
    bool Choose(TZcPathDialog* Dialog, const std::string& Start, std::string& Folder) override
    {
        titles.push_back(Dialog->GetTitle());
        starts.push_back(Start);
        if (answer.empty()) return false;
        Folder = answer;
        return true;
    }
    std::vector<std::string> titles;
};

// Browsing starts from the folder of the current text and stores the chosen name; a drop of
// several files keeps just the first.
TEST_F(Editors, FileNameEditBrowsesAndTakesDrops)
{
    qor::platform::ScriptedUiService ui;
    auto* saved = qor::platform::setUiService(&ui);
    auto* e = place<TZcFileNameEdit>(20);
    e->DialogTitle = "Pick";
    e->Filter = "Text|*.txt";
    // A path that does not exist: the chooser starts in its folder all the same.
    e->SetText("/no/such/folder/file.txt");
    // One answer is queued, so the first browse gets it and the second, further down, finds none
    // and counts as cancelled.
    ui.queueChosenFile("/tmp/chosen.txt");
    // The click is sent to the editor's own widget, so the button is hit by adding its left edge
    // to the offset.
    QTest::mouseClick(e->Widget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(e->GetButton1()->Button()->GetLeft() + 3, 10));
    ASSERT_EQ(ui.callCount(), 1u);
    auto call = ui.calls()[0];
    EXPECT_EQ(call.caption, "Pick");
    EXPECT_EQ(call.text, "Text|*.txt");
    ASSERT_EQ(call.args.size(), 1u);
    EXPECT_EQ(call.args[0], "/no/such/folder");
    EXPECT_EQ(e->GetFileName(), "/tmp/chosen.txt");
    // The button browses here and must not open a popup list as well.
    EXPECT_FALSE(e->GetDroppedDown());
    // Cancelled: the name stays.
    e->Button1Click(e);
    EXPECT_EQ(e->GetFileName(), "/tmp/chosen.txt");
    SaveScreenshot(e, "TZcFileNameEdit");

    Counter drops;
    e->OnDropFiles.Bind(&drops, &Counter::Clicked);
    e->SetAcceptFiles(true);
    // Two files are dropped, but the event comes once per drop, not once per file.
    e->Perform(WM_DROPFILES, MakeDropFiles({"/tmp/a.txt", "/tmp/b.txt"}, {1, 1}), 0);
    EXPECT_EQ(e->GetFileName(), "/tmp/a.txt");
    EXPECT_EQ(drops.clicks, 1);
    // Has to come before the end of the scope: ui is a local, and the global service would
    // otherwise point to a dead object.
    qor::platform::setUiService(saved);
}

// The start folder comes from the text, or from InitialDir when the text is empty. With
// MultipleDirs the text is a list joined by semicolons.
TEST_F(Editors, DirectoryEditBrowsesFromTheLastFolderAndAppends)
{
    ScriptedFolders folders;
    auto* saved = SetFolderChooser(&folders);
    auto* e = place<TZcDirectoryEdit>(20);
    e->SetInitialDir("/start");
    folders.answer = "/chosen";
    e->Button1Click(e);
    ASSERT_EQ(folders.starts.size(), 1u);
    EXPECT_EQ(folders.starts[0], "/start") << "an empty text starts at InitialDir";
    EXPECT_EQ(folders.titles[0], "Select Directory");
    EXPECT_EQ(e->GetText(), "/chosen");

    e->MultipleDirs = true;
    // Only the last entry of the list, /two, is used as the start folder, and the answer is
    // appended instead of replacing the text.
    e->SetText("/one;/two");
    e->Button1Click(e);
    EXPECT_EQ(folders.starts.back(), "/two");
    EXPECT_EQ(e->GetText(), "/one;/two;/chosen");

    folders.answer.clear();
    e->SetText("/does/not/exist");
    e->Button1Click(e);
    EXPECT_EQ(e->GetText(), "/does/not/exist");

    // A dropped file stands for its folder; with MultipleDirs all are joined.
    std::string dir = newTempFolder("zcdiredit");
    std::string file = dir + "/f.txt";
    writeFile(file, "x");
    // Both names stand for the same folder, the file through its parent, so the test asks only for
    // a separator and for that folder at the front.
    e->Perform(WM_DROPFILES, MakeDropFiles({file, dir}, {1, 1}), 0);
    EXPECT_NE(e->GetText().find(';'), std::string::npos);
    EXPECT_EQ(e->GetText().substr(0, dir.size()), dir);
    SaveScreenshot(e, "TZcDirectoryEdit");
    SetFolderChooser(saved);
}

}  // namespace

namespace {

// While a form is being read, the class names are only stored; Loaded() then creates the parts.
TEST_F(Editors, NamesReadFromAFormApplyWhenLoaded)
{
    auto* e = new TZcEdit(form);
    // The editor is made by hand and not by place(), because loading has to begin before the
    // parent and the names are set.
    e->Loading();
    e->SetParent(form);
    e->SetEditClass("TCheckEdit");
    e->SetPopupWindowClass("TPopupColorBox");
    // No such class exists. The unknown name must not stop the loading, and the editor ends up
    // with TDummyEditSource.
    e->SetEditSourceClass("TNoSuchSource");
    EXPECT_EQ(e->GetEdit()->ClassName(), "TZcSimpleEdit") << "only the names while reading";
    e->Loaded();
    EXPECT_EQ(e->GetEdit()->ClassName(), "TCheckEdit");
    EXPECT_EQ(e->GetPopupWindow()->ClassName(), "TPopupColorBox");
    EXPECT_EQ(e->GetEditSource()->ClassName(), "TDummyEditSource");
    // The stored names stream the chosen parts as children; the buttons never.
    std::vector<std::string> children;
    // The order matters as well: the popup comes first, then the source, and the inner edit last.
    e->GetChildren([&](TComponent* c) { children.push_back(c->ClassName()); }, form);
    EXPECT_EQ(children, (std::vector<std::string>{"TPopupColorBox", "TDummyEditSource", "TCheckEdit"}));
}

}  // namespace
