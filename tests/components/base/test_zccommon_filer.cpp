// The component filer: run-time forms saved under "T" + their name with handlers known only
// by name, loaded back with numbered handlers; stream inspection; hostile streams that fail
// before anything is read.
#include "components/base/zccommon_filer.h"

#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A component with a caption, a count, a click event and owned children (a run-time form
// and its controls, without windows).
class TFilerComp : public TComponent {
    // Gives the class its run-time type. The streams in these tests look it up as "TFilerComp",
    // the name that SetUp registers.
    QOR_CLASS(TFilerComp)
public:
    explicit TFilerComp(TComponent* owner) : TComponent(owner) {}
    std::string Caption;
    int32_t Count = 0;
    TNotifyEvent OnClick;
    // The button made by runtimeForm gets into a saved stream because it is handed to Proc here.
    // Children go out in index order, and a child passes when Root owns it or when this object is
    // itself the root.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override
    {
        for (int i = 0; i < ComponentCount(); ++i)
            if (Components(i)->GetOwnerComponent() == Root || Root == this) Proc(Components(i));
    }
};

}  // namespace

QOR_IMPLEMENT_CLASS(TFilerComp, TComponent, "TestFiler")
{
    b.Str("Caption", &TFilerComp::Caption, &TFilerComp::Caption);
    // The default equals the member's initial value, so a component that never set Count loads
    // back the same whether or not the stream mentions it.
    b.Int("Count", &TFilerComp::Count, &TFilerComp::Count).Default(0);
    b.Event("OnClick", &TFilerComp::OnClick, &TFilerComp::OnClick);
}

namespace {

// Copies the whole buffer whatever the stream position is. The length is passed explicitly because
// binary images contain zero bytes that would end a C string early.
std::string bytesOf(TMemoryStream& ms)
{
    return std::string(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
}

// The caller owns the result. Writing leaves the position at the end, so it is set back to 0 for
// the loader to find the data.
TMemoryStream* streamOf(const std::string& s)
{
    auto* ms = new TMemoryStream;
    ms->WriteBuffer(s.data(), int64_t(s.size()));
    ms->SetPosition(0);
    return ms;
}

// The save format and the error handler are globals shared by all tests in the program, so the
// fixture keeps their values before each test and puts them back afterwards.
class CompFiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Child objects are created by class name while loading, so the class must be registered
        // first. The root's "TForm2" needs no registration: the caller supplies that object.
        RegisterClass(TFilerComp::StaticClass());
        savedText_ = SaveFormAsText;
        savedHandler_ = ReaderErrorHandler;
    }
    void TearDown() override
    {
        SaveFormAsText = savedText_;
        ReaderErrorHandler = savedHandler_;
        // The handler may still be bound to an object local to the test body, which is gone by
        // now, so it must not stay set for the next test.
        ZcInitComponentHandler = nullptr;
    }
    // "Form2" with a button whose click names a handler that exists nowhere.
    std::unique_ptr<TFilerComp> runtimeForm(TCompFiler& filer)
    {
        std::unique_ptr<TFilerComp> f(new TFilerComp(nullptr));
        f->SetName("Form2");
        f->Caption = "Run-time";
        // Owned by the form, so deleting the form frees the button too.
        auto* b = new TFilerComp(f.get());
        b->SetName("Button1");
        b->Caption = "OK";
        // The click holds a number instead of code, and that number has a meaning only in the
        // table of the filer that gave it. The form must therefore be saved with the same filer
        // that was passed in.
        b->OnClick = TNotifyEvent(TMethod::Numbered(filer.AddEvent("Button1Click")));
        return f;
    }

private:
    bool savedText_ = true;
    TReaderErrorProc savedHandler_ = nullptr;
};

TEST_F(CompFiler, RunTimeFormSavesUnderItsOwnClassNameAndLoadsHandlersBack)
{
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        SaveFormAsText = text;
        TCompFiler saver;
        std::unique_ptr<TFilerComp> f = runtimeForm(saver);
        TMemoryStream ms;
        saver.SaveToStream(&ms, f.get());
        EXPECT_EQ(saver.TrickClassName(), "");  // the bracket is closed again
        std::string s = bytesOf(ms);
        if (text) {
            // Searching backwards from position 0 can match only at position 0, so this checks how
            // the text starts: name "Form2", class "T" + "Form2".
            EXPECT_EQ(s.rfind("object Form2: TForm2\r\n", 0), 0u) << s;
            EXPECT_NE(s.find("OnClick = Button1Click"), std::string::npos) << s;
        } else {
            // A resource named after the class, then the image.
            EXPECT_EQ(s.substr(0, 3), std::string("\xFF\x0A\x00", 3));
            EXPECT_NE(s.find("TPF0"), std::string::npos);
        }
        ms.SetPosition(0);
        EXPECT_EQ(IsTextStream(&ms), text);
        EXPECT_EQ(GetClassNameFromStream(&ms), "TForm2");
        // Both inspections must leave the position where it was, because the load below continues
        // from here without a rewind.
        EXPECT_EQ(ms.Position(), 0);

        TCompFiler loader;
        std::unique_ptr<TFilerComp> g(new TFilerComp(nullptr));
        std::string name;
        // The new root has neither a name nor children; the name, the caption and the button
        // checked below all come from the stream.
        loader.LoadFromStream(&ms, g.get(), name);
        EXPECT_EQ(name, "Form2");
        EXPECT_EQ(loader.RootClassName, "TForm2");
        EXPECT_EQ(g->GetName(), "Form2");
        EXPECT_EQ(g->Caption, "Run-time");
        auto* b = dynamic_cast<TFilerComp*>(g->FindComponent("Button1"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Caption, "OK");
        ASSERT_TRUE(b->OnClick.Assigned());
        // The number must be looked up in the loader, whose table was filled during this load. The
        // saver's numbers belong to another table.
        EXPECT_EQ(loader.EventNameByID(int(b->OnClick.Number())), "Button1Click");
        EXPECT_FALSE(loader.HadErrors);
    }
}

TEST_F(CompFiler, EventNumbersAndTheMethodTable)
{
    TCompFiler f;
    EXPECT_EQ(f.AddEvent("FormCreate"), 1);
    EXPECT_EQ(f.AddEvent("Button1Click"), 2);
    // A name that is already known gets its old number back. Two different names therefore use 1
    // and 2, and the next free number is 3.
    EXPECT_EQ(f.AddEvent("FormCreate"), 1);
    EXPECT_EQ(f.NextEventID, 3);
    EXPECT_EQ(f.EventNameByID(2), "Button1Click");
    EXPECT_EQ(f.EventNameByID(7), "");

    TCompFiler g;
    g.Assign(&f);
    // Assigning null must leave the copied table as it is, which the next two checks confirm.
    g.Assign(nullptr);
    EXPECT_EQ(g.NextEventID, 3);
    EXPECT_EQ(g.EventNameByID(1), "FormCreate");

    TComponent c(nullptr);
    c.SetName("Form7");
    // Between BeginTrick and EndTrick the filer presents the component under "T" + its name and
    // offers the method table; EndTrick empties both.
    f.BeginTrick(&c);
    EXPECT_EQ(f.TrickClassName(), "TForm7");
    std::string t = bytesOf(f.MethodTable());
    // The explicit lengths 2 and 7 keep the zero bytes. The names are separate literals because a
    // hex escape takes every hex digit that follows: in "\x0AFormCreate" it would swallow the F.
    std::string expect = std::string("\x02\x00", 2) + std::string("\x11\x00\x01\x00\x00\x00\x0A", 7) +
                         "FormCreate" + std::string("\x13\x00\x02\x00\x00\x00\x0C", 7) + "Button1Click";
    EXPECT_EQ(t, expect);
    f.EndTrick();
    EXPECT_EQ(f.TrickClassName(), "");
    EXPECT_EQ(f.MethodTable().Size(), 0);
}

TEST_F(CompFiler, StreamInspection)
{
    // A form that starts with "inherited" counts as text just like one that starts with "object".
    std::unique_ptr<TMemoryStream> inh(streamOf("inherited Form3: TForm3\r\nend\r\n"));
    EXPECT_TRUE(IsTextStream(inh.get()));
    EXPECT_EQ(GetClassNameFromStream(inh.get()), "TForm3");
    // One letter short of "object", so the check must cope with a stream that ends inside the
    // keyword.
    std::unique_ptr<TMemoryStream> other(streamOf("objec"));
    EXPECT_FALSE(IsTextStream(other.get()));

    struct Case {
        const char* text;
        bool dataModule;
    };
    // clang-format off
    const Case cases[] = {
        {"object DataModule2: TDataModule2\r\n  OldCreateOrder = False\r\n  OnCreate = DataModuleCreate\r\n"
         "  Left = 192\r\n  Top = 107\r\n  Height = 150\r\n  Width = 215\r\nend\r\n", true},
        {"object DataModule2: TDataModule2\r\nend\r\n", true},
        {"object Form2: TForm2\r\n  Left = 192\r\n  Caption = 'Form2'\r\nend\r\n", false},
        {"object Form2: TForm2\r\n  Color = clBtnFace\r\n  Left = 1\r\nend\r\n", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::unique_ptr<TMemoryStream> s(streamOf(c.text));
        // A module without any properties counts as a data module. Left occurs in both kinds and
        // cannot decide by itself; the form samples also have Caption or Color.
        EXPECT_EQ(StreamContainsDataModule(s.get()), c.dataModule) << c.text;
        EXPECT_EQ(s->Position(), 0);
    }

    EXPECT_TRUE(CheckFileExt("/usr/lib/x.BPL", "bpl"));
    EXPECT_TRUE(CheckFileExt("pkg.dpl", ".DPL"));
    // Only the last part of the path counts: the dot here belongs to the folder, so the file has
    // no extension. The two checks above show that letter case and a leading dot in the wanted
    // extension make no difference.
    EXPECT_FALSE(CheckFileExt("dir.bpl/file", "bpl"));
    EXPECT_TRUE(FileIsPackage("a.dpl"));
    EXPECT_FALSE(FileIsPackage("libqt.so"));
    TStringList packages;
    // An old entry shows that the list is emptied first, even when there is nothing to put into
    // it.
    packages.Add("stale");
    GetLoadedPackagesPaths(&packages);
    EXPECT_EQ(packages.Count(), 0);
    TList modules;
    ModulesToList(&modules);
    EXPECT_GE(modules.Count(), 1);
    EXPECT_EQ(FindResourceInstance("MEMOHANDPT", "CURSOR"), 0u);

    // Parameter names and the letter case of type names don't matter, so a equals b. In c only the
    // number in front of the parameter differs, and that is enough to make it unequal.
    TMethodTypeData a{0, {{0, "Sender", "TObject"}}};
    TMethodTypeData b{0, {{0, "Other", "tobject"}}};
    TMethodTypeData c{0, {{1, "Sender", "TObject"}}};
    EXPECT_TRUE(EqualMethodTypeData(&a, &b));
    EXPECT_FALSE(EqualMethodTypeData(&a, &c));
    EXPECT_FALSE(EqualMethodTypeData(&a, nullptr));
}

// What a load leaves in the root when it fails: nothing.
void expectUntouched(TFilerComp* root)
{
    // Callers set this caption before the load, so a loader that assigned properties before it had
    // accepted the whole stream would be noticed here.
    EXPECT_EQ(root->Caption, "before");
    EXPECT_EQ(root->ComponentCount(), 0);
}

TEST_F(CompFiler, HostileStreamsChangeNothing)
{
    TCompFiler saver;
    std::unique_ptr<TFilerComp> f = runtimeForm(saver);
    SaveFormAsText = false;
    TMemoryStream good;
    saver.SaveToStream(&good, f.get());
    std::string image = bytesOf(good);

    // Every truncation of a good stream.
    for (size_t n = 0; n + 1 < image.size(); ++n) {
        // For an image of 100 bytes n runs from 0 to 98, so the empty stream is tried too and the
        // longest piece lacks the last two bytes. Loader and root are new each time, so no attempt
        // can hide what an earlier one left behind.
        std::unique_ptr<TMemoryStream> s(streamOf(image.substr(0, n)));
        TCompFiler loader;
        TFilerComp root(nullptr);
        root.Caption = "before";
        std::string name;
        EXPECT_THROW(loader.LoadFromStream(s.get(), &root, name), Exception) << n;
        expectUntouched(&root);
    }

    const std::string unknownClass =
        "object Form2: TForm2\r\n  Caption = 'x'\r\n"
        "  object A: TFilerComp\r\n  end\r\n  object B: TNoSuchClass\r\n  end\r\nend\r\n";
    // Opens 200 objects inside each other before the first "end", so the loader must refuse the
    // depth. The "end" added last closes Form2 itself, which keeps the text well formed.
    std::string deep = "object Form2: TForm2\r\n";
    for (int i = 0; i < 200; ++i) deep += "object C" + std::to_string(i) + ": TFilerComp\r\n";
    for (int i = 0; i < 200; ++i) deep += "end\r\n";
    deep += "end\r\n";
    // The four bytes claim a length of 0x7FFFFFFF while only "abc" follows, so the load must fail
    // without relying on that length. The literals are split where a name starting with C or F
    // would run into the hex escape before it.
    std::string hugeCount = std::string("TPF0") + "\x06TForm2\x05" + "Form2" + "\x07" + "Caption" + "\x0C" +
                            std::string("\xFF\xFF\xFF\x7F", 4) + "abc";
    // A value of the wrong kind in the second child: found only while reading.
    const std::string late =
        "object Form2: TForm2\r\n  object A: TFilerComp\r\n  end\r\n"
        "  object B: TFilerComp\r\n    Count = 'many'\r\n  end\r\nend\r\n";
    for (const std::string& bad :
         {unknownClass, deep, hugeCount, late, std::string("object Form2: TForm2\r\n  Caption = ")}) {
        std::unique_ptr<TMemoryStream> s(streamOf(bad));
        TCompFiler loader;
        TFilerComp root(nullptr);
        root.Caption = "before";
        std::string name;
        // The message shows just the first 60 characters, since the deeply nested text is
        // thousands of characters long.
        EXPECT_THROW(loader.LoadFromStream(s.get(), &root, name), Exception) << bad.substr(0, 60);
        expectUntouched(&root);
    }
}

TEST_F(CompFiler, ReadErrorsGoToTheHandlerAndIgnoreAllHoldsForOneLoad)
{
    const std::string text =
        "object Form2: TForm2\r\n  Unknown1 = 1\r\n  Caption = 'kept'\r\n  Unknown2 = 2\r\nend\r\n";
    // Static, so that the lambda can count without capturing; only a lambda without captures
    // converts to a plain function pointer. It is set to 0 separately because its value outlives
    // one run of the test.
    static int asked;
    asked = 0;
    // Setting ignoreAll at Unknown1 means the handler is never asked about Unknown2, which is why
    // each message must name Unknown1.
    ReaderErrorHandler = [](const std::string& message, bool& handled, bool& ignoreAll) {
        ++asked;
        EXPECT_NE(message.find("Unknown1"), std::string::npos) << message;
        handled = true;
        ignoreAll = true;
    };
    TCompFiler filer;
    for (int load = 1; load <= 2; ++load) {
        std::unique_ptr<TMemoryStream> s(streamOf(text));
        TFilerComp root(nullptr);
        std::string name;
        filer.LoadFromStream(s.get(), &root, name);
        // Caption stands between the two unknown properties, so its value shows that reading went
        // on after the first error.
        EXPECT_EQ(root.Caption, "kept");
        EXPECT_TRUE(filer.HadErrors);
        EXPECT_EQ(asked, load);  // once per load: "ignore all" lasts until the next load
    }

    // Without a handler an error stops the load; with OnError the filer's own rules step aside.
    ReaderErrorHandler = nullptr;
    std::unique_ptr<TMemoryStream> s(streamOf(text));
    TFilerComp root(nullptr);
    std::string name;
    EXPECT_THROW(filer.LoadFromStream(s.get(), &root, name), EReadError);

    struct Taker : TObject {
        int n = 0;
        void Take(TReader*, const std::string&, bool& handled)
        {
            ++n;
            handled = true;
        }
    } taker;
    filer.OnError.Bind(&taker, &Taker::Take);
    s.reset(streamOf(text));
    TFilerComp root2(nullptr);
    filer.LoadFromStream(s.get(), &root2, name);
    // Both unknown properties reach OnError, as it has no "ignore all". HadErrors, still true
    // after the first two loads, is false again after this one.
    EXPECT_EQ(taker.n, 2);
    EXPECT_FALSE(filer.HadErrors);
}

TEST_F(CompFiler, InitHandlerAndLoadedEventRunAfterTheLoad)
{
    TCompFiler saver;
    std::unique_ptr<TFilerComp> f = runtimeForm(saver);
    TMemoryStream ms;
    saver.SaveToStream(&ms, f.get());
    // Saving leaves the position at the end of the data, so the load needs a rewind.
    ms.SetPosition(0);

    struct Watch : TObject {
        // Both handlers add to the same string, so a single comparison also checks their order.
        // Button1 does not appear in it: the init handler runs for the root alone, after the root
        // has received its name.
        std::string seen;
        void Init(TComponent* c, const std::string& cls, const std::string& name)
        {
            seen += c->GetName() + " " + cls + " " + name + ";";
        }
        void Loaded(TObject* sender)
        {
            seen += "loaded " + static_cast<TComponent*>(sender)->GetName() + ";";
        }
    } watch;
    ZcInitComponentHandler.Bind(&watch, &Watch::Init);
    TCompFiler loader;
    loader.OnLoaded.Bind(&watch, &Watch::Loaded);
    TFilerComp root(nullptr);
    std::string name;
    loader.LoadFromStream(&ms, &root, name);
    EXPECT_EQ(watch.seen, "Form2 TForm2 Form2;loaded Form2;");
}

TEST_F(CompFiler, SaveToFileAndLoadFromFile)
{
    TCompFiler saver;
    std::unique_ptr<TFilerComp> f = runtimeForm(saver);
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string path = tmp && *tmp ? tmp : "/tmp";
    path += "/filer-form2.txt";
    saver.SaveToFile(path, f.get());
    TCompFiler loader;
    TFilerComp root(nullptr);
    loader.LoadFromFile(path, &root);
    EXPECT_EQ(root.Caption, "Run-time");
    EXPECT_NE(root.FindComponent("Button1"), nullptr);
    std::remove(path.c_str());
    // The same path again, now that the file is deleted: a missing file must raise an exception.
    EXPECT_THROW(loader.LoadFromFile(path, &root), Exception);
}

}  // namespace
