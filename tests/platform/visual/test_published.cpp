// Published properties of the visual controls: every control class streamed out with every
// published property changed reads back into a fresh form with the same values; a form with
// children, a menu, page sheets and event handlers round-trips in the binary and the text
// form; handlers resolve to the form's published methods by name.
#include "platform/classes/filer.h"
#include "platform/visual/checklistview.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/menus.h"
#include "platform/visual/published.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"
#include "tests/visual_app.h"

#include <QTreeView>

#include <functional>
#include <map>
#include <string>

namespace {

// A form class with published handlers, as a form of the program would have.
class TPubForm : public TForm {
    QOR_CLASS(TPubForm)
public:
    explicit TPubForm(TComponent* AOwner) : TForm(AOwner) {}
    int clicks = 0;
    // The count belongs to one form object, which is how the round-trip test tells a handler bound
    // to the new form (its count rises) from one still bound to the original (its count stays 0).
    void ButtonClick(TObject*) { ++clicks; }
    // Clears the caller's variable through the reference, so a test can pass 'A' and see 0 come
    // back once the handler has really been reached.
    void FormKeyDown(TObject*, uint16_t& Key, TShiftState) { Key = 0; }
    void FormClose(TObject*, TCloseAction& Action) { Action = caFree; }
};

}  // namespace

// A stream holds a handler as a name, so these strings are what is written for a bound method and
// looked up when reading. A handler that buildForm binds needs its entry here.
QOR_IMPLEMENT_CLASS(TPubForm, TForm, "TestPublished")
{
    b.Method("ButtonClick", &TPubForm::ButtonClick);
    b.Method("FormKeyDown", &TPubForm::FormKeyDown);
    b.Method("FormClose", &TPubForm::FormClose);
}

namespace {

void registerAll()
{
    // Runs from SetUp, so the same classes are registered again for each test that shares a
    // process. TPubForm is declared here and has to be added by itself.
    RegisterVisualClasses();
    RegisterClass(TPubForm::StaticClass());
}

// Handlers known only by number: "Handler7" is the stub numbered 7.
void nameStubs(TWriter* w)
{
    struct Namer : TObject {
        void Name(TWriter*, const TMethod& m, std::string& n)
        {
            // A method with an Invoker is real code and keeps the name the writer found for it; an
            // unassigned one stays without a name. A stub numbered 107 becomes "Handler107".
            if (!m.Invoker && m.Assigned()) n = "Handler" + std::to_string(m.Number());
        }
    };
    // The event keeps the object's address and is called after nameStubs has returned, so the
    // object must outlive this function. It holds no state, which lets one instance serve every
    // writer.
    static Namer namer;
    w->OnFindMethodName.Bind(&namer, &Namer::Name);
}
void acceptStubs(TReader* r)
{
    struct Finder : TObject {
        void Find(TReader*, const std::string& name, TMethod& m, bool& error)
        {
            // Other names, such as "ButtonClick", leave m and error as the reader passed them, so
            // a published method keeps the result of the reader's own lookup.
            if (name.rfind("Handler", 0) != 0) return;
            // The prefix is seven characters long, so "Handler107" yields 107, the reverse of what
            // nameStubs writes. Clearing error afterwards tells the reader that the name was
            // resolved.
            m = TMethod::Numbered(std::stoi(name.substr(7)));
            error = false;
        }
    };
    static Finder finder;
    r->OnFindMethod.Bind(&finder, &Finder::Find);
}

// Writes at the stream's current position and leaves it behind the data, so a caller has to set
// the position back to 0 before reading. The naming event must be in place first, since handlers
// are named during the write.
void writeRoot(TComponent* root, TStream* s)
{
    TWriter w(s);
    nameStubs(&w);
    w.WriteRootComponent(root);
}
// Fills a root that the caller has already made, and the components below it are created from the
// stream. The finder has to be bound before reading starts, or the numbered handlers would have no
// method to resolve to.
void readRoot(TComponent* root, TStream* s)
{
    TReader r(s);
    acceptStubs(&r);
    r.ReadRootComponent(root);
}

std::string asText(TComponent* root)
{
    // The text comes from converting the binary form, so each comparison of texts also covers the
    // binary writer. Carriage returns are dropped to let the expected strings use plain \n.
    TMemoryStream bin, text;
    writeRoot(root, &bin);
    bin.SetPosition(0);
    ObjectBinaryToText(&bin, &text);
    std::string s(text.Bytes().begin(), text.Bytes().end());
    std::erase(s, '\r');
    return s;
}

// A new root of the same class read from Root's stream, in the binary form or (ViaText)
// after a trip through the text form.
template <class Root>
std::unique_ptr<Root> readBack(Root* root, bool ViaText)
{
    // In the binary case the second stream stays unused. Through the text, the form is converted
    // twice, and each intermediate stream is rewound because a conversion starts reading at the
    // current position.
    TMemoryStream bin, in;
    writeRoot(root, &bin);
    bin.SetPosition(0);
    if (ViaText) {
        TMemoryStream t;
        ObjectBinaryToText(&bin, &t);
        t.SetPosition(0);
        ObjectTextToBinary(&t, &in);
        in.SetPosition(0);
    }
    std::unique_ptr<Root> b(new Root(nullptr));
    readRoot(b.get(), ViaText ? static_cast<TStream*>(&in) : &bin);
    return b;
}

// The components a reference property may point to, by declared class.
TComponent* referenceFor(TComponent* form, const TPropInfo* p)
{
    // A component of a derived class fits too, and the first match in the form's component order
    // wins. The "Ref" prefix keeps the control under test from being chosen as its own reference.
    // Without a match the result is null and changeAll leaves the property alone.
    TClass c = p->PropType->ClassType();
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* x = form->Components(i);
        if (x->ClassType()->InheritsFrom(c) && x->GetName().rfind("Ref", 0) == 0) return x;
    }
    return nullptr;
}

// Gives every published property of c a value other than its default (and other than what
// a fresh control holds). Answers the names changed.
std::vector<std::string> changeAll(TComponent* c, TComponent* form)
{
    std::vector<std::string> changed;
    int n = 0;
    for (const TPropInfo* p : c->ClassType()->Properties()) {
        // Counted before any skip, so the number depends on the property's place in the list: a
        // method in third place gets stub 103. Two handlers of one control therefore never share a
        // number, and a mix-up shows.
        ++n;
        const std::string& name = p->Name;
        // ParentColor, ParentFont and ParentShowHint turn off as Color, Font and ShowHint change.
        if (name.rfind("Parent", 0) == 0) continue;
        // A property that is not stored is left out of the stream, and the test would then miss
        // its name. Class properties and ShowHint go on regardless, because changing them can make
        // them stored, as when ShowHint turns ParentShowHint off.
        if (!p->IsStored(c) && p->Kind() != tkClass && name != "ShowHint") continue;
        switch (p->Kind()) {
            case tkInteger: {
                if (name == "TabOrder") continue;  // the order of the children, checked by the form test
                // Starting from the present value makes the result differ from what the control
                // holds: a button's Width of 75 becomes 82. Colours and cursors get a named
                // constant instead, since adding to them could give a value without a name.
                int64_t v = GetOrdProp(c, p);
                if (p->PropType == &TypeInfoTColor)
                    v = clRed;
                else if (p->PropType == &TypeInfoTCursor)
                    v = crHandPoint;
                else if (name == "Left" || name == "Top" || name == "Width" || name == "Height")
                    v += 7;
                else
                    v += 2;
                SetOrdProp(c, p, v);
                break;
            }
            case tkChar: SetOrdProp(c, p, '*'); break;
            case tkEnumeration: {
                // Here continue goes on to the next property of the loop, past the push_back, so
                // the name is not reported as changed.
                if (c->InheritsFrom(TCustomForm::StaticClass()) &&
                    (name == "Visible" || name == "WindowState" || name == "FormStyle"))
                    continue;  // a form's window is checked by the form test
                int64_t v = GetOrdProp(c, p);
                int count = int(p->PropType->EnumNames.size());
                // Steps to the next member and wraps at the end: with two names, 1 becomes (1 + 1)
                // % 2 = 0. The value changes whenever the type has at least two names.
                SetOrdProp(c, p, (v + 1) % count);
                break;
            }
            // Flips the first member and keeps the others: an empty set becomes 1, and a set of 5
            // becomes 4.
            case tkSet: SetOrdProp(c, p, GetOrdProp(c, p) ^ 1); break;
            // The property's own name is part of the value, so two strings swapped on the way
            // would not compare equal.
            case tkString: SetStrProp(c, p, "Value of " + name); break;
            case tkMethod: SetMethodProp(c, p, TMethod::Numbered(100 + n)); break;
            case tkClass: {
                TObject* o = GetObjectProp(c, p);
                if (auto* s = dynamic_cast<TStrings*>(o)) {
                    s->Add("one");
                    // A quote inside a string is written doubled in the text form, a case that
                    // plain words would not reach.
                    s->Add("two 'quoted'");
                    s->Add("three");
                } else if (auto* f = dynamic_cast<TFont*>(o)) {
                    // The object stays in place and its parts change, so the text shows
                    // "Font.Name" and the like rather than "Font =". That is why the test also
                    // looks for the name followed by a dot.
                    f->SetName("DejaVu Serif");
                    f->SetHeight(-17);
                    f->SetStyle(fsBold | fsItalic);
                    f->SetColor(clNavy);
                } else if (TComponent* ref = referenceFor(form, p); ref && !o) {
                    // Set only while the property is null, so an object the control already holds
                    // is not replaced.
                    SetObjectProp(c, p, ref);
                } else {
                    // Other objects, such as panels, columns and pictures, are left unchanged and
                    // unreported here; PanelsColumnsItemsAndPicturesRoundTrip fills and checks
                    // those.
                    continue;
                }
                break;
            }
            default: continue;
        }
        changed.push_back(name);
    }
    return changed;
}

// Every published value of a and b, as text, differences listed.
std::string valueOf(TComponent* c, const TPropInfo* p)
{
    // Gives values that can be compared between two forms. Each form has its own objects, so
    // addresses would differ even after a perfect round trip.
    switch (p->Kind()) {
        case tkInteger:
        case tkChar:
        case tkEnumeration:
        case tkSet:
        case tkInt64: return std::to_string(GetOrdProp(c, p));
        case tkString: return GetStrProp(c, p);
        case tkMethod: {
            TMethod m = GetMethodProp(c, p);
            return m.Assigned() ? std::to_string(m.Number()) : "nil";
        }
        case tkClass: {
            TObject* o = GetObjectProp(c, p);
            if (!o) return "nil";
            if (auto* s = dynamic_cast<TStrings*>(o)) return s->Text();
            // A reference is compared by the target's name, so the copy may point to its own
            // form's component of that name.
            if (auto* comp = dynamic_cast<TComponent*>(o)) return "->" + comp->GetName();
            if (auto* f = dynamic_cast<TFont*>(o))
                return f->GetName() + "/" + std::to_string(f->GetHeight()) + "/" +
                       std::to_string(f->GetStyle()) + "/" + std::to_string(f->GetColor());
            // Says no more than that an object is there; differences inside it have to show in the
            // comparison of the whole texts.
            return "object";
        }
        default: return "?";
    }
}

using Maker = std::function<TComponent*(TComponent* owner, TWinControl* parent)>;

template <class C>
Maker make()
{
    return [](TComponent* owner, TWinControl* parent) -> TComponent* {
        auto* c = new C(owner);
        // The test has to be made at compile time: timers and menus are not controls and have no
        // SetParent, so an ordinary if would not compile for them. The owner frees the component
        // in either case.
        if constexpr (std::is_base_of_v<TControl, C>) c->SetParent(parent);
        return c;
    };
}

// A form with one component of each kind a reference may name.
TForm* formWithReferences()
{
    // Each component belongs to the form and goes with it, so the caller has one object to delete.
    // The names must begin with "Ref" for referenceFor to consider them.
    auto* f = new TForm(nullptr);
    f->SetName("Form1");
    auto* pm = new TPopupMenu(f);
    pm->SetName("RefPopup");
    auto* mm = new TMainMenu(f);
    mm->SetName("RefMenu");
    auto* il = new TImageList(f);
    il->SetName("RefImages");
    auto* e = new TEdit(f);
    e->SetName("RefEdit");
    e->SetParent(f);
    return f;
}

// Registers the classes before each test body, as the reader creates components from the class
// names it meets in a stream.
class PublishedTest : public VisualTest {
protected:
    void SetUp() override
    {
        VisualTest::SetUp();
        registerAll();
    }
};

// For each class, one component among the reference targets gets changed values, is written, and
// is read into a bare form. The copy is then compared property by property and finally as text,
// with the text shown when something fails.
TEST_F(PublishedTest, EveryControlClassRoundTripsEveryProperty)
{
    const std::vector<std::pair<const char*, Maker>> classes = {
        {"TLabel", make<TLabel>()},
        {"TButton", make<TButton>()},
        {"TCheckBox", make<TCheckBox>()},
        {"TRadioButton", make<TRadioButton>()},
        {"TGroupBox", make<TGroupBox>()},
        {"TEdit", make<TEdit>()},
        {"TMemo", make<TMemo>()},
        {"TComboBox", make<TComboBox>()},
        {"TListBox", make<TListBox>()},
        {"TPageControl", make<TPageControl>()},
        {"TTabControl", make<TTabControl>()},
        {"TStatusBar", make<TStatusBar>()},
        {"TScrollBar", make<TScrollBar>()},
        {"TTrackBar", make<TTrackBar>()},
        {"TUpDown", make<TUpDown>()},
        {"TProgressBar", make<TProgressBar>()},
        {"TListView", make<TListView>()},
        {"TCheckListView", make<TCheckListView>()},
        {"TPanel", make<TPanel>()},
        {"TImage", make<TImage>()},
        {"TSpeedButton", make<TSpeedButton>()},
        {"TTimer", make<TTimer>()},
        {"TPopupMenu", make<TPopupMenu>()},
        {"TMainMenu", make<TMainMenu>()},
        {"TMenuItem",
         [](TComponent* owner, TWinControl*) -> TComponent* {
             // An item needs a menu to hang in, so this maker supplies one. Its name does not
             // begin with "Ref", which keeps it out of the choice of reference targets.
             auto* m = new TMainMenu(owner);
             m->SetName("HostMenu");
             auto* i = new TMenuItem(owner);
             m->GetItems()->Add(i);
             return i;
         }},
    };
    for (const auto& [cls, maker] : classes) {
        SCOPED_TRACE(cls);
        std::unique_ptr<TForm> a(formWithReferences());
        TComponent* c = maker(a.get(), a.get());
        c->SetName("Subject");
        std::vector<std::string> changed = changeAll(c, a.get());
        // With an empty list the loop over the changed names would pass without having checked
        // anything.
        EXPECT_GE(changed.size(), 1u);

        TMemoryStream ms;
        writeRoot(a.get(), &ms);
        std::string text = asText(a.get());
        for (const std::string& name : changed)
            EXPECT_TRUE(text.find(name + " =") != std::string::npos ||
                        text.find(name + ".") != std::string::npos)
                << name << " not written:\n"
                << text;

        // The new form has no reference targets of its own, so they too must come out of the
        // stream before a reference can resolve.
        std::unique_ptr<TForm> b(new TForm(nullptr));
        ms.SetPosition(0);
        readRoot(b.get(), &ms);
        TComponent* d = b->FindComponent("Subject");
        ASSERT_NE(d, nullptr) << text;
        // The loop below uses the property records of c's class on d, which is valid only if both
        // are of the same class; hence an assertion that ends the test.
        ASSERT_EQ(d->ClassType(), c->ClassType());
        for (const TPropInfo* p : c->ClassType()->Properties())
            EXPECT_EQ(valueOf(d, p), valueOf(c, p)) << p->Name << "\n" << text;
        // Also catches what valueOf reduces to "object", and any change in the order or nesting of
        // components.
        EXPECT_EQ(asText(b.get()), text);
    }
}

TEST_F(PublishedTest, FreshControlsWriteOnlyTheirPlace)
{
    std::unique_ptr<TForm> f(new TForm(nullptr));
    f->SetName("Form1");
    auto* b = new TButton(f.get());
    b->SetName("Button1");
    b->SetParent(f.get());
    auto* e = new TEdit(f.get());
    e->SetName("Edit1");
    e->SetParent(f.get());
    std::string text = asText(f.get());
    // Nothing but bounds and the tab order: every other stored default matches the constructor.
    EXPECT_NE(
        text.find("  object Button1: TButton\n    Left = 0\n    Top = 0\n    Width = 75\n    Height = 25\n"
                  "    TabOrder = 0\n  end"),
        std::string::npos)
        << text;
    // The match runs from the object line to its end, so one more property written between them
    // would fail it. TabOrder is 1 because Edit1 joined the form after Button1.
    EXPECT_NE(text.find("  object Edit1: TEdit\n    Left = 0\n    Top = 0\n    Width = 121\n    Height = 24\n"
                        "    TabOrder = 1\n  end"),
              std::string::npos)
        << text;
}

// A form as a person would build one: nested controls, a menu with a sub-menu, page sheets,
// children in tab order and handlers that are the form's published methods.
std::unique_ptr<TPubForm> buildForm()
{
    std::unique_ptr<TPubForm> f(new TPubForm(nullptr));
    f->SetName("PubForm");
    f->SetCaption("Run-time form");
    f->SetBounds(10, 20, 360, 240);
    // Bound to a published method rather than a numbered stub, so the handler has to travel under
    // the name registered for the class.
    f->OnKeyDown.Bind(f.get(), &TPubForm::FormKeyDown);
    f->OnClose.Bind(f.get(), &TPubForm::FormClose);
    f->KeyPreview = true;

    auto* menu = new TMainMenu(f.get());
    menu->SetName("MainMenu1");
    auto* file = new TMenuItem(f.get());
    file->SetName("FileMenu");
    file->SetCaption("&File");
    menu->GetItems()->Add(file);
    auto* open = new TMenuItem(f.get());
    open->SetName("OpenItem");
    open->SetCaption("&Open...");
    open->ShortCut = ShortCut('O', ssCtrl);
    open->OnClick.Bind(f.get(), &TPubForm::ButtonClick);
    file->Add(open);
    f->SetMenu(menu);

    auto* panel = new TPanel(f.get());
    panel->SetName("Panel1");
    panel->SetParent(f.get());
    panel->SetAlign(alTop);
    panel->SetCaption("");
    // The form owns the button while the panel is its parent. FindComponent on the form therefore
    // finds it by name, although the stream nests it inside Panel1.
    auto* ok = new TButton(f.get());
    ok->SetName("OkButton");
    ok->SetParent(panel);
    ok->SetBounds(8, 8, 75, 25);
    ok->SetCaption("OK");
    ok->Default = true;
    ok->OnClick.Bind(f.get(), &TPubForm::ButtonClick);
    auto* check = new TCheckBox(f.get());
    check->SetName("CheckBox1");
    check->SetParent(panel);
    check->SetBounds(100, 12, 120, 17);
    check->SetCaption("Keep");
    check->SetChecked(true);

    auto* pages = new TPageControl(f.get());
    pages->SetName("Pages");
    pages->SetParent(f.get());
    pages->SetAlign(alClient);
    auto* sheet1 = new TTabSheet(f.get());
    sheet1->SetName("Sheet1");
    sheet1->SetCaption("General");
    sheet1->SetPageControl(pages);
    auto* sheet2 = new TTabSheet(f.get());
    sheet2->SetName("Sheet2");
    sheet2->SetCaption("Lines");
    sheet2->SetPageControl(pages);
    auto* memo = new TMemo(f.get());
    memo->SetName("Memo1");
    memo->SetParent(sheet2);
    memo->SetAlign(alClient);
    memo->Lines()->Add("first line");
    memo->Lines()->Add("second line");
    auto* edit = new TEdit(f.get());
    edit->SetName("Edit1");
    edit->SetParent(sheet1);
    edit->SetBounds(8, 8, 150, 24);
    edit->SetText("typed");
    auto* combo = new TComboBox(f.get());
    combo->SetName("Combo1");
    combo->SetParent(sheet1);
    combo->SetBounds(8, 40, 150, 24);
    combo->Items()->Add("red");
    combo->Items()->Add("green");
    // The items must be there before one can be selected; index 1 is "green", which the test later
    // reads back as the combo's text.
    combo->SetItemIndex(1);
    pages->SetActivePage(sheet2);
    // Edit1 lies on Sheet1 while Sheet2 is the active page, so the form has to keep an active
    // control on a page that is not shown.
    f->SetActiveControl(edit);
    // Edit1 after Combo1 in the tab order.
    edit->SetTabOrder(1);
    return f;
}

TEST_F(PublishedTest, FormWithChildrenMenuPagesAndHandlersRoundTrips)
{
    std::unique_ptr<TPubForm> a = buildForm();
    std::string text = asText(a.get());

    // Each round reads a new form from the same original, so the clicks start from 0 again and the
    // expected text stays the same.
    for (bool viaText : {false, true}) {
        SCOPED_TRACE(viaText ? "text" : "binary");
        std::unique_ptr<TPubForm> b = readBack(a.get(), viaText);
        EXPECT_EQ(asText(b.get()), text);

        EXPECT_EQ(b->GetCaption(), "Run-time form");
        EXPECT_EQ(b->GetWidth(), 360);
        auto* ok = dynamic_cast<TButton*>(b->FindComponent("OkButton"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetParent(), b->FindComponent("Panel1"));
        EXPECT_TRUE(ok->Default);
        // The handler resolved by name to the new form's own method.
        ok->Click();
        EXPECT_EQ(b->clicks, 1);
        EXPECT_EQ(a->clicks, 0);
        uint16_t key = 'A';
        // Calls the event directly, without a window or a key press, so it tests the restored
        // binding alone.
        b->OnKeyDown(b.get(), key, 0);
        EXPECT_EQ(key, 0);

        auto* menu = dynamic_cast<TMainMenu*>(b->FindComponent("MainMenu1"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(b->GetMenu(), menu);
        ASSERT_EQ(menu->GetItems()->Count(), 1);
        TMenuItem* file = menu->GetItems()->Items(0);
        EXPECT_EQ(file->GetCaption(), "&File");
        ASSERT_EQ(file->Count(), 1);
        EXPECT_EQ(file->Items(0)->ShortCut, ShortCut('O', ssCtrl));
        // The menu item and the button share one handler, so the count goes from 1 to 2.
        file->Items(0)->Click();
        EXPECT_EQ(b->clicks, 2);

        auto* pages = dynamic_cast<TPageControl*>(b->FindComponent("Pages"));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->PageCount(), 2);
        EXPECT_EQ(pages->Pages(1)->GetCaption(), "Lines");
        EXPECT_EQ(pages->GetActivePage(), pages->Pages(1));
        auto* memo = dynamic_cast<TMemo*>(b->FindComponent("Memo1"));
        ASSERT_NE(memo, nullptr);
        ASSERT_EQ(memo->Lines()->Count(), 2);
        EXPECT_EQ(memo->Lines()->Strings(1), "second line");
        auto* combo = dynamic_cast<TComboBox*>(b->FindComponent("Combo1"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetItemIndex(), 1);
        EXPECT_EQ(combo->GetText(), "green");
        EXPECT_EQ(b->GetActiveControl(), b->FindComponent("Edit1"));
        EXPECT_EQ(dynamic_cast<TWinControl*>(b->FindComponent("Edit1"))->GetTabOrder(), 1);
        EXPECT_TRUE(dynamic_cast<TCheckBox*>(b->FindComponent("CheckBox1"))->GetChecked());
        if (viaText) SaveScreenshot(b.get(), "TPubForm_loaded");
    }
}

TEST_F(PublishedTest, ColoursCursorsAndFontStylesAreWrittenByName)
{
    std::unique_ptr<TForm> f(new TForm(nullptr));
    f->SetName("Form1");
    auto* l = new TLabel(f.get());
    l->SetName("Label1");
    l->SetParent(f.get());
    l->SetColor(clInfoBk);
    l->SetCursor(crHandPoint);
    l->GetFont()->SetStyle(fsBold | fsUnderline);
    l->GetFont()->SetColor(TColor(0x123456));
    std::string text = asText(f.get());
    EXPECT_NE(text.find("Color = clInfoBk"), std::string::npos) << text;
    EXPECT_NE(text.find("Cursor = crHandPoint"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Style = [fsBold, fsUnderline]"), std::string::npos) << text;
    // 0x123456 has no colour name, so the stream holds it in decimal: 18 * 65536 + 52 * 256 + 86 =
    // 1193046. ColorToString below gives the same value as eight hexadecimal digits.
    EXPECT_NE(text.find("Font.Color = 1193046"), std::string::npos) << text;
    // Nothing here sets ParentFont; changing the label's font turned it off.
    EXPECT_NE(text.find("ParentFont = False"), std::string::npos) << text;

    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(TColor(0x123456)), "$00123456");
    EXPECT_EQ(StringToColor("clred"), clRed);
    // Red is the lowest byte of a colour, so FF in the third byte from the right is blue. The line
    // above shows that names are matched without regard to case.
    EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
    EXPECT_THROW(StringToColor("reddish"), EConvertError);
}

// A form with a status bar of panels, a list view with columns and items, and a picture.
std::unique_ptr<TForm> formWithCollections()
{
    std::unique_ptr<TForm> f(new TForm(nullptr));
    f->SetName("Form1");
    f->SetBounds(0, 0, 320, 240);
    auto* status = new TStatusBar(f.get());
    status->SetName("Status");
    status->SetParent(f.get());
    TStatusPanel* p1 = status->GetPanels()->Add();
    p1->SetText("Line 1");
    p1->SetWidth(90);
    TStatusPanel* p2 = status->GetPanels()->Add();
    // Set before the alignment and the style, yet the expected text has Alignment, Style, Text:
    // the writer follows the order of the properties, not that of the calls.
    p2->SetText("Ready");
    p2->SetAlignment(taCenter);
    p2->SetStyle(psOwnerDraw);
    status->GetPanels()->Add();  // all defaults

    auto* view = new TListView(f.get());
    view->SetName("View");
    view->SetParent(f.get());
    view->SetBounds(0, 0, 200, 100);
    TListColumn* c1 = view->GetColumns()->Add();
    c1->SetCaption("Name");
    c1->SetWidth(120);
    view->GetColumns()->Add()->SetCaption("Size");
    // The caption fills the first column and "12 KB" the second. The other subitem has no column
    // to appear in, so it can be checked only through the item itself.
    view->AddItem("index.html", {"12 KB", "text 'quoted'"});
    view->AddItem("empty");

    auto* image = new TImage(f.get());
    image->SetName("Image1");
    image->SetParent(f.get());
    image->SetBounds(210, 0, 40, 30);
    TBitmap bmp;
    bmp.SetSize(4, 3);
    bmp.GetCanvas()->GetBrush()->SetColor(clLime);
    bmp.GetCanvas()->FillRect(Rect(0, 0, 4, 3));
    // One differing pixel in the last column and row shows up a picture that comes back flipped or
    // cut short, which an even fill would hide. It must follow FillRect, which covers the whole 4
    // by 3 area.
    bmp.Image().setPixelColor(3, 2, QColor(0, 0, 255));
    image->GetPicture()->SetGraphic(&bmp);
    return f;
}

TEST_F(PublishedTest, PanelsColumnsItemsAndPicturesRoundTrip)
{
    std::unique_ptr<TForm> a = formWithCollections();
    const std::string text = asText(a.get());
    // Only what differs from a fresh item is written.
    EXPECT_NE(text.find("    Panels = <\n      item\n        Text = 'Line 1'\n        Width = 90\n      end\n"
                        "      item\n        Alignment = taCenter\n        Style = psOwnerDraw\n"
                        "        Text = 'Ready'\n      end\n      item\n      end>\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SubItems.Strings = (\n          '12 KB'\n          'text ''quoted''')"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Picture.Data = {"), std::string::npos) << text;

    for (bool viaText : {false, true}) {
        SCOPED_TRACE(viaText ? "text" : "binary");
        std::unique_ptr<TForm> b = readBack(a.get(), viaText);
        EXPECT_EQ(asText(b.get()), text);

        auto* status = dynamic_cast<TStatusBar*>(b->FindComponent("Status"));
        ASSERT_NE(status, nullptr);
        ASSERT_EQ(status->GetPanels()->Count(), 3);
        EXPECT_EQ(status->GetPanels()->Items(0)->GetWidth(), 90);
        EXPECT_EQ(status->GetPanels()->Items(1)->GetStyle(), psOwnerDraw);
        EXPECT_EQ(status->GetPanels()->Items(1)->GetAlignment(), taCenter);
        // Nothing was written for the third panel, so 50 is the width a new panel starts with.
        EXPECT_EQ(status->GetPanels()->Items(2)->GetWidth(), 50);

        auto* view = dynamic_cast<TListView*>(b->FindComponent("View"));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetColumns()->Count(), 2);
        EXPECT_EQ(view->GetColumns()->Items(0)->GetWidth(), 120);
        EXPECT_EQ(view->GetColumns()->Items(1)->GetCaption(), "Size");
        ASSERT_EQ(view->ItemCount(), 2);
        EXPECT_EQ(view->GetItems()->Items(0)->GetSubItems()->Strings(1), "text 'quoted'");
        EXPECT_EQ(view->GetItems()->Items(1)->GetCaption(), "empty");

        auto* image = dynamic_cast<TImage*>(b->FindComponent("Image1"));
        ASSERT_NE(image, nullptr);
        auto* bmp = dynamic_cast<TBitmap*>(image->GetPicture()->GetGraphic());
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->GetWidth(), 4);
        EXPECT_EQ(bmp->GetHeight(), 3);
        EXPECT_EQ(bmp->Image().pixelColor(0, 0), QColor(0, 255, 0));
        EXPECT_EQ(bmp->Image().pixelColor(3, 2), QColor(0, 0, 255));

        if (viaText) {
            b->Show();
            QApplication::processEvents();
            // Looks the Qt widget up by its object name, so it depends on the widget carrying the
            // control's name.
            auto* tree = b->Widget()->findChild<QTreeView*>("View");
            ASSERT_NE(tree, nullptr);
            QAbstractItemModel* rows = tree->model();
            EXPECT_EQ(rows->rowCount(), 2);
            EXPECT_EQ(rows->index(0, 1).data().toString().toStdString(),
                      view->GetItems()->Items(0)->GetSubItems()->Strings(0));
            EXPECT_EQ(rows->index(1, 0).data().toString(), "empty");
            EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), "Size");
            SaveScreenshot(b.get(), "TForm_panels_columns_picture");
        }
    }

    // Fresh controls write none of them.
    std::unique_ptr<TForm> f(new TForm(nullptr));
    f->SetName("Fresh");
    for (TControl* c : std::initializer_list<TControl*>{new TStatusBar(f.get()), new TListView(f.get()),
                                                        new TImage(f.get())})
        c->SetParent(f.get());
    const std::string fresh = asText(f.get());
    // The whole text is searched, which works because neither the form's name nor the three class
    // names contain any of these words.
    for (const char* name : {"Panels", "Columns", "Items", "Picture"})
        EXPECT_EQ(fresh.find(name), std::string::npos) << fresh;
}

TEST_F(PublishedTest, PictureDataThatIsNoImageIsRefused)
{
    // The reason the reader gives for a form whose picture holds these bytes.
    const auto reason = [](const std::string& hex) -> std::string {
        // Builds the form from handwritten text, so the picture can hold bytes that the writer
        // would not produce. The answer is the reader's message, or "read" if nothing was thrown;
        // an exception of another type is not caught here and fails the test.
        std::unique_ptr<TForm> f(new TForm(nullptr));
        TMemoryStream text, bin;
        const std::string src =
            "object Form1: TForm\n  object Image1: TImage\n    Picture.Data = {" + hex + "}\n  end\nend\n";
        text.WriteBuffer(src.data(), int64_t(src.size()));
        text.SetPosition(0);
        ObjectTextToBinary(&text, &bin);
        bin.SetPosition(0);
        try {
            readRoot(f.get(), &bin);
        } catch (const EReadError& e) {
            return e.Message;
        }
        return "read";
    };
    EXPECT_EQ(reason("07544269746D617000010203"),  // "TBitmap", then no PNG
              "Error reading Image1.Picture.Data: The picture's data is not a valid image");
    // The class name at the start of the data is judged before the image bytes, so an unknown
    // class is reported by name.
    EXPECT_EQ(reason("045450656E"), "Error reading Image1.Picture.Data: Unknown picture class \"TPen\"");
    EXPECT_EQ(reason("0754426974"),  // a name cut short
              "Error reading Image1.Picture.Data: Unknown picture class \"\"");
    EXPECT_EQ(reason("07544269746D6170"), "read");  // an empty bitmap
}

TEST_F(PublishedTest, DataModuleWritesItsDesignPlace)
{
    std::unique_ptr<TDataModule> d(new TDataModule(nullptr));
    d->SetName("Data1");
    // A data module has no bounds of its own as a control has; the offset is written as Left and
    // Top, the size as Width and Height.
    d->DesignOffset = {192, 107};
    d->DesignSize = {215, 150};
    auto* t = new TTimer(d.get());
    t->SetName("Timer1");
    t->SetInterval(250);
    std::string text = asText(d.get());
    EXPECT_EQ(text,
              "object Data1: TDataModule\n  Left = 192\n  Top = 107\n  Height = 150\n  Width = 215\n"
              "  object Timer1: TTimer\n    Interval = 250\n  end\nend\n");
    TMemoryStream ms;
    writeRoot(d.get(), &ms);
    ms.SetPosition(0);
    std::unique_ptr<TDataModule> e(new TDataModule(nullptr));
    readRoot(e.get(), &ms);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    EXPECT_EQ(e->DesignOffset, (TPoint{192, 107}));
    EXPECT_EQ(e->DesignSize.X, 215);
    auto* t2 = dynamic_cast<TTimer*>(e->FindComponent("Timer1"));
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->GetInterval(), 250u);
}

}  // namespace
