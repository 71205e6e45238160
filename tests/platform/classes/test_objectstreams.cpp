// Tests of object streams in binary and text form.
#include "fixture_classes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::string_literals;

namespace {

// Checks that components survive being written to and read from object streams, in binary, text
// and resource form, and that damaged input ends in the expected exceptions. The static Registered
// object enters the two fixture classes in the class registry, which reading needs to turn class
// names into objects. Most round trips run fill on a source, stream it, read it into a fresh
// component and pass both to expectSame. Text is reached through the binary form, with
// ObjectBinaryToText and ObjectTextToBinary as the bridge. Streams share one position for reading
// and writing, so a test rewinds after writing and before reading.
struct Registered {
    Registered() { RegisterClasses({TTestComponent::StaticClass(), TPersHolder::StaticClass()}); }
};
// Constructed during static initialization, so that the classes are registered before the tests
// run.
const Registered registered;

// Fills every property with a value other than its default.
void fill(TTestComponent& c)
{
    c.SetName("Root");
    c.SetTag(7);
    // This value is negative and does not fit in 16 bits, so a narrower encoding would lose it.
    c.Count = -70000;
    c.Enabled = false;
    c.Shade = shDark;
    // A set is a bit mask in which each enumeration value is the number of its bit.
    c.Styles = (1u << sbBold) | (1u << sbUnder);
    c.Letter = 'Q';
    c.Big = int64_t(1) << 40;
    c.Ratio = 2.5;
    c.Small = 0.25f;
    c.Money = 12.3456;
    c.When = 45000.5;
    // Quotes, a line break and a non-ASCII letter test the escaping in text form, and more than
    // 255 characters rule out a string with a one-byte length.
    c.Text = "It's \"quoted\"\r\nnext line, caf\xC3\xA9 " + std::string(300, 'x');
    c.Any = Variant("any");
    c.Color = 0xFF;
    c.Font->Name = "Mono";
    c.Font->Size = 12;
    c.Font->Style = 1u << sbItalic;
    c.Font->Color = 0x123456;
    auto* a = static_cast<TTestItem*>(c.Items->Add());
    a->Caption = "first";
    a->Value = 1;
    auto* b = static_cast<TTestItem*>(c.Items->Add());
    b->Caption = "";
    b->Value = -300;
    c.Lines->Add("one");
    c.Lines->Add("");
    c.Lines->Add("three");
    // The handler belongs to c itself, so it can be streamed by name and bound to another object
    // on reading.
    c.OnClick = TNotifyEvent(&c, &TTestComponent::ButtonClick);
    // The explicit length is needed because the first byte is zero.
    c.Blob = std::string("\x00\x01\xFF", 3);
    // Passing c as the owner makes the child component 0 of c and streams it along with c.
    auto* child = New<TTestComponent>(&c);
    child->SetName("Child");
    child->Count = 5;
    child->Text = "kid";
    // The root's properties precede its children in the stream, so on reading this reference names
    // a component that does not exist yet and must be resolved later.
    c.SetBuddy(child);
}

// Compares two components filled by fill, including the items, lines and first child. The ASSERT
// lines leave only this helper, so the calling test carries on after such a failure.
void expectSame(TTestComponent& a, TTestComponent& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetTag(), b.GetTag());
    EXPECT_EQ(a.Count, b.Count);
    EXPECT_EQ(a.Enabled, b.Enabled);
    EXPECT_EQ(a.Shade, b.Shade);
    EXPECT_EQ(a.Styles, b.Styles);
    EXPECT_EQ(a.Letter, b.Letter);
    EXPECT_EQ(a.Big, b.Big);
    EXPECT_EQ(a.Ratio, b.Ratio);
    EXPECT_EQ(a.Small, b.Small);
    // 12.3456 has no exact binary form, so a small tolerance is allowed here; the other floating
    // values must match exactly.
    EXPECT_NEAR(a.Money, b.Money, 1e-9);
    EXPECT_EQ(a.When, b.When);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_TRUE(a.Any.SameTypeAndValue(b.Any)) << Variant::TypeName(b.Any.VarType());
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.Font->Name, b.Font->Name);
    EXPECT_EQ(a.Font->Size, b.Font->Size);
    EXPECT_EQ(a.Font->Style, b.Font->Style);
    EXPECT_EQ(a.Font->Color, b.Font->Color);
    // Stops here on a mismatch, since the loop indexes both collections by the count of a.
    ASSERT_EQ(a.Items->Count(), b.Items->Count());
    for (int i = 0; i < a.Items->Count(); ++i) {
        auto* x = static_cast<TTestItem*>(a.Items->Items(i));
        auto* y = static_cast<TTestItem*>(b.Items->Items(i));
        EXPECT_EQ(x->Caption, y->Caption);
        EXPECT_EQ(x->Value, y->Value);
    }
    EXPECT_TRUE(a.Lines->Equals(b.Lines));
    EXPECT_EQ(a.Blob, b.Blob);
    ASSERT_EQ(a.ComponentCount(), b.ComponentCount());
    auto* ca = static_cast<TTestComponent*>(a.Components(0));
    auto* cb = static_cast<TTestComponent*>(b.Components(0));
    EXPECT_EQ(ca->GetName(), cb->GetName());
    EXPECT_EQ(ca->Text, cb->Text);
    EXPECT_EQ(b.Buddy, cb);  // the reference is resolved to the new child
}

std::string toText(TMemoryStream& bin)
{
    // The writer leaves the position at the end, so the stream is rewound to convert all of it.
    bin.SetPosition(0);
    TStringStream text;
    ObjectBinaryToText(&bin, &text);
    return text.DataString();
}

TEST(ObjectStreams, EveryKindSurvivesBinaryTextBinary)
{
    TTestComponent src(nullptr);
    fill(src);
    TMemoryStream bin;
    bin.WriteComponent(&src);
    std::string text = toText(bin);

    TStringStream textIn(text);
    TMemoryStream bin2;
    ObjectTextToBinary(&textIn, &bin2);
    // Comparing bytes is stricter than comparing properties: the text form must lose nothing, not
    // even the encoding chosen for a value.
    EXPECT_EQ(bin.Bytes(), bin2.Bytes()) << text;

    bin2.SetPosition(0);
    TTestComponent dst(nullptr);
    bin2.ReadComponent(&dst);
    expectSame(src, dst);
    // Loaded must run once per component, for the root as well as for the child.
    EXPECT_EQ(dst.LoadedCalls, 1);
    EXPECT_EQ(static_cast<TTestComponent*>(dst.Components(0))->LoadedCalls, 1);
    EXPECT_FALSE(dst.ComponentState() & (csLoading | csReading));
    // The handler is bound to the object it was read into.
    ASSERT_TRUE(bool(dst.OnClick));
    // src is passed as the sender but is not the target: Clicked changes in dst and stays null in
    // src, which shows that the handler was bound anew.
    dst.OnClick(&src);
    EXPECT_EQ(dst.Clicked, &src);
    EXPECT_EQ(src.Clicked, nullptr);
}

// The binary form keeps a variant's type code; the text form keeps its value.
TEST(ObjectStreams, VariantPropertiesKeepTheirTypeCodes)
{
    const Variant values[] = {Variant(),
                              Variant::Null(),
                              Variant::ShortInt(-3),
                              Variant::SmallInt(300),
                              Variant(70000),
                              Variant::Int64(int64_t(1) << 50),
                              Variant(true),
                              Variant(1.5),
                              Variant(0.5f),
                              Variant::Currency(2.5),
                              Variant::Date(40000.25),
                              Variant("s"),
                              Variant::OleStr("w")};
    for (const Variant& v : values) {
        TTestComponent src(nullptr), dst(nullptr);
        src.Any = v;
        // A marker value shows whether the property was read at all: for an empty variant nothing
        // is written, so the integer stays.
        dst.Any = Variant(12345);
        TMemoryStream bin;
        bin.WriteComponent(&src);
        bin.SetPosition(0);
        bin.ReadComponent(&dst);
        if (v.IsEmpty())
            EXPECT_EQ(dst.Any.VarType(), varInteger);  // empty is the default: not written
        else
            EXPECT_TRUE(dst.Any.SameTypeAndValue(v)) << Variant::TypeName(v.VarType());
        TStringStream text;
        WriteObjToTextStream(&text, &src);
        text.SetPosition(0);
        TTestComponent fromText(nullptr);
        ReadObjFromTextStream(&text, &fromText);
        // Text does not record the type code, so only the values are compared, and the empty
        // variant is let through.
        EXPECT_TRUE(fromText.Any.Equals(v) || v.IsEmpty()) << Variant::TypeName(v.VarType());
    }
}

TEST(ObjectStreams, TextFormLooksAsDocumented)
{
    TTestComponent src(nullptr);
    src.SetName("Form1");
    src.Count = 3;
    src.Shade = shLight;
    src.Styles = 1u << sbBold;
    src.Font->Size = 14;
    src.Color = 0xFF;
    // An item with nothing but default values still has to appear, as an "item" and "end" pair
    // without properties.
    src.Items->Add();
    TMemoryStream bin;
    bin.WriteComponent(&src);
    std::string text = toText(bin);
    const char* expected =
        "object Form1: TTestComponent\r\n"
        "  Count = 3\r\n"
        "  Shade = shLight\r\n"
        "  Styles = [sbBold]\r\n"
        "  Color = clRed\r\n"
        "  Font.Size = 14\r\n"
        "  Items = <\r\n"
        "    item\r\n"
        "    end>\r\n"
        "end\r\n";
    EXPECT_EQ(text, expected);
}

TEST(ObjectStreams, DefaultsAndStoredRuleDecideWhatIsWritten)
{
    TTestComponent c(nullptr);
    TMemoryStream bin;
    bin.WriteComponent(&c);
    std::string text = toText(bin);
    // Count has no default and is always written; everything else is at its default.
    EXPECT_NE(text.find("Count = 0"), std::string::npos);
    // The dot in "Font." looks for subproperties, which are written as Font.Size and the like.
    for (const char* absent : {"Enabled", "Shade", "Styles", "Letter", "Text", "Font.", "Lines", "Buddy",
                               "OnClick", "Tag", "Blob"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // The empty collection is written so that reading it empties the target.
    EXPECT_NE(text.find("Items = <>"), std::string::npos);
}

TEST(ObjectStreams, APropertyFilterWritesChosenPropertiesOnly)
{
    TTestComponent c(nullptr);
    fill(c);
    TMemoryStream bin;
    TWriter w(&bin);
    // Leaves out the child that fill added, so the expected text holds the root alone.
    w.IgnoreChildren = true;
    w.PropertyFilter = [](TPersistent*, const TPropInfo* p) {
        return p->Name == "Count" || p->Name == "Shade";
    };
    w.WriteRootComponent(&c);
    std::string text = toText(bin);
    // Blob appears although the filter does not name it: the filter decides on published
    // properties, and this data does not pass through it. The bytes 00 01 FF become the digits
    // 0001FF.
    EXPECT_EQ(text,
              "object Root: TTestComponent\r\n  Count = -70000\r\n  Shade = shDark\r\n  Blob = {\r\n    "
              "0001FF}\r\nend\r\n");
}

TEST(ObjectStreams, PersistentThroughHolderKeepsTheCollectionForm)
{
    TTestComponent owner(nullptr);
    TTestCollection coll(&owner);
    static_cast<TTestItem*>(coll.Add())->Caption = "a";
    static_cast<TTestItem*>(coll.Add())->Caption = "b";
    TStringStream text;
    WriteObjToTextStream(&text, &coll);
    // A collection is no component, so it is written as property P of a TPersHolder. Searching
    // backwards from position 0 makes rfind a test for how the text begins.
    EXPECT_EQ(text.DataString().rfind("object TPersHolder\r\n  P = <", 0), 0u) << text.DataString();

    TTestCollection back(&owner);
    // This old item has to vanish on reading; if items were appended, the count would be 3.
    static_cast<TTestItem*>(back.Add())->Caption = "old";
    text.SetPosition(0);
    ReadObjFromTextStream(&text, &back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(back.Items(1))->Caption, "b");
}

TEST(ObjectStreams, FilesInBothForms)
{
    std::string dir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    TTestComponent src(nullptr);
    fill(src);
    // Both file forms must restore the same object, so one comparison serves both passes.
    for (bool asText : {false, true}) {
        std::string name = dir + (asText ? "/obj.txt" : "/obj.bin");
        asText ? WriteObjToTextFile(&src, name) : WriteObjToFile(&src, name);
        TTestComponent dst(nullptr);
        asText ? ReadObjFromTextFile(&dst, name) : ReadObjFromFile(&dst, name);
        expectSame(src, dst);
    }
    TTestComponent none(nullptr);
    EXPECT_THROW(ReadObjFromFile(&none, dir + "/missing.bin"), EFOpenError);
}

TEST(ObjectStreams, ResourceHeaderAndStreamFormat)
{
    TTestComponent src(nullptr);
    src.SetName("Form1");
    TMemoryStream res;
    // The header grows with the resource name: 3 bytes, then "TFORM1" with its closing zero (7), 2
    // more bytes and a 4-byte size make 16. The size is therefore at offset 12 and the object at
    // 16.
    res.WriteComponentRes("TFORM1", &src);
    EXPECT_EQ(res.Bytes()[0], 0xFF);
    EXPECT_EQ(res.Bytes()[1], 0x0A);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res.Bytes()[16]), 4),
              "TPF0");  // 6-letter name: 16 bytes
    // The size is stored low byte first. The top byte is cast before the shift because, as an int,
    // a value of 128 or more would run into the sign bit.
    uint32_t size =
        res.Bytes()[12] | res.Bytes()[13] << 8 | res.Bytes()[14] << 16 | uint32_t(res.Bytes()[15]) << 24;
    EXPECT_EQ(int64_t(size), res.Size() - 16);
    res.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(&res), sofBinary);
    TStringStream text;
    // There is no rewind after TestStreamFormat, so the probe must put the position back where it
    // found it.
    ObjectResourceToText(&res, &text);
    EXPECT_EQ(text.DataString().rfind("object Form1: TTestComponent", 0), 0u);
    text.SetPosition(0);
    EXPECT_EQ(TestStreamFormat(&text), sofText);
    TMemoryStream res2;
    ObjectTextToResource(&text, &res2);  // named after the root's class
    // No name is passed, so the header gets the class name in capitals. The string ends at the
    // zero byte stored after the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&res2.Bytes()[3])), "TTESTCOMPONENT");
    // The 14-letter name makes this header 3 + 15 + 2 + 4 = 24 bytes long, so the bodies are
    // compared from offsets 16 and 24.
    EXPECT_TRUE(std::equal(res.Bytes().begin() + 16, res.Bytes().end(), res2.Bytes().begin() + 24));
    res2.SetPosition(0);
    TTestComponent dst(nullptr);
    res2.ReadComponentRes(&dst);
    EXPECT_EQ(dst.GetName(), "Form1");
}

TEST(ObjectStreams, RootIsCreatedFromTheClassRegistry)
{
    TTestComponent src(nullptr);
    fill(src);
    TMemoryStream bin;
    bin.WriteComponent(&src);
    bin.SetPosition(0);
    // With no target given, the reader creates the root from the class name in the stream, and the
    // caller has to delete it.
    TComponent* made = bin.ReadComponent(nullptr);
    ASSERT_NE(dynamic_cast<TTestComponent*>(made), nullptr);
    expectSame(src, *static_cast<TTestComponent*>(made));
    delete made;
    // Class names are matched without regard to case. For an unknown name GetClass returns null,
    // while FindClass throws.
    EXPECT_EQ(GetClass("ttestcomponent"), TTestComponent::StaticClass());
    EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
    EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);
}

TEST(ObjectStreams, ReaderErrorHookSkipsBadPropertiesAndUnknownMethods)
{
    // The valid Count line comes last, so it is read only if the reader carries on after the three
    // bad properties.
    const char* text =
        "object Root: TTestComponent\r\n"
        "  Missing = 'x'\r\n"
        "  Shade = shPurple\r\n"
        "  OnClick = NoSuchHandler\r\n"
        "  Count = 4\r\n"
        "end\r\n";
    // The reader passed in never reads; it only carries the hooks, which are copied to a second
    // reader built on the converted stream. The conversion to binary succeeds because it does not
    // check properties against the class.
    auto load = [&](TReader& r, TTestComponent& c) {
        TStringStream in(text);
        TMemoryStream bin;
        ObjectTextToBinary(&in, &bin);
        bin.SetPosition(0);
        TReader reader(&bin);
        reader.OnError = r.OnError;
        reader.OnFindMethod = r.OnFindMethod;
        reader.ReadRootComponent(&c);
    };
    {
        TTestComponent c(nullptr);
        TReader none(nullptr);
        // Without a hook the first bad property ends the read with an exception that gives the
        // component and property.
        try {
            load(none, c);
            FAIL() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(std::string(e.what()), "Error reading Root.Missing: Property Missing does not exist");
        }
        // The loading state must be cleared on the failure path too.
        EXPECT_FALSE(c.ComponentState() & csLoading);
    }
    struct Hooks {
        std::vector<std::string> errors;
        void OnError(TReader*, const std::string& m, bool& handled)
        {
            errors.push_back(m);
            // Reporting the error as handled makes the reader skip this property and go on with
            // the next.
            handled = true;
        }
        // Supplies a method for a name the root does not have. Clearing error tells the reader
        // that the lookup succeeded; other names keep the flag they came with.
        void OnFind(TReader*, const std::string& name, TMethod& m, bool& error)
        {
            if (name == "NoSuchHandler") {
                m = TMethod::Numbered(42);
                error = false;
            }
        }
    } hooks;
    TTestComponent c(nullptr);
    TReader r(nullptr);
    r.OnError.Bind(&hooks, &Hooks::OnError);
    load(r, c);
    EXPECT_EQ(c.Count, 4);
    ASSERT_EQ(hooks.errors.size(), 3u);
    EXPECT_NE(hooks.errors[1].find("Shade"), std::string::npos);
    EXPECT_EQ(hooks.errors[2], "Error reading Root.OnClick: Method 'NoSuchHandler' not found");
    // A handled error leaves the event unassigned, not bound to something invalid.
    EXPECT_FALSE(c.OnClick.Assigned());

    // The error hook stays bound, but the name is now resolved before it would count as an error,
    // and the event carries the number 42.
    r.OnFindMethod.Bind(&hooks, &Hooks::OnFind);
    TTestComponent d(nullptr);
    load(r, d);
    EXPECT_TRUE(d.OnClick.Assigned());
    EXPECT_EQ(d.OnClick.Number(), 42);
}

// Truncated, corrupt and hostile binary images fail with a filer error, never a crash.
TEST(ObjectStreams, BadBinaryImagesRaiseReadErrors)
{
    TTestComponent src(nullptr);
    fill(src);
    TMemoryStream good;
    good.WriteComponent(&src);
    const auto& bytes = good.Bytes();
    // Each cut is shorter than the whole image, starting with an empty stream, so each one is
    // incomplete. Stepping by 3 lands at many different places inside names, lengths and values.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        TMemoryStream m;
        m.WriteBuffer(bytes.data(), int64_t(cut));
        m.SetPosition(0);
        TTestComponent dst(nullptr);
        EXPECT_THROW(m.ReadComponent(&dst), EFilerError) << "cut at " << cut;
        // The same bytes go through the text converter as well, which has to reject them without a
        // component to read into.
        m.SetPosition(0);
        TMemoryStream out;
        EXPECT_THROW(ObjectBinaryToText(&m, &out), EFilerError) << "cut at " << cut;
    }
    // The s suffix keeps the zero bytes inside the literals. Names carry a length byte, such as 0E
    // (14) before TTestComponent. The huge lengths promise data that is not there, so they must
    // fail with a filer error, and the 5000 nested lists must not exhaust the stack.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"no signature", "TPF1"s},
        {"huge string length", "TPF0\x0ETTestComponent\x01X\x04Text\x0C\xFF\xFF\xFF\x7F"s},
        {"huge binary length", "TPF0\x0ETTestComponent\x01X\x04Blob\x0A\xFF\xFF\xFF\xFF"s},
        {"unknown value type", "TPF0\x0ETTestComponent\x01X\x05Count\x63\x00\x00"s},
        {"nested lists", "TPF0\x0ETTestComponent\x00\x05Lines"s + std::string(5000, '\x01')},
    };
    for (const Case& c : cases) {
        TMemoryStream m;
        m.WriteBuffer(c.data.data(), int64_t(c.data.size()));
        m.SetPosition(0);
        TTestComponent dst(nullptr);
        EXPECT_THROW(m.ReadComponent(&dst), EFilerError) << c.name;
        m.SetPosition(0);
        TMemoryStream out;
        EXPECT_THROW(ObjectBinaryToText(&m, &out), EFilerError) << c.name;
    }
}

TEST(ObjectStreams, UnknownClassesRaiseClassNotFound)
{
    // The first image has an unknown root class; the second has a known root with an unknown child
    // class, so both places of lookup are tested.
    for (std::string data :
         {"TPF0\x05TNope\x00\x00\x00"s, "TPF0\x0ETTestComponent\x01X\x00\x05TNope\x01Y\x00\x00\x00\x00"s}) {
        TMemoryStream m;
        m.WriteBuffer(data.data(), int64_t(data.size()));
        m.SetPosition(0);
        try {
            // The read should throw before anything is returned; the delete only prevents a leak
            // if it does not.
            delete m.ReadComponent(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const EClassNotFound& e) {
            EXPECT_EQ(std::string(e.what()), "Class TNope not found");
        }
    }
}

TEST(ObjectStreams, BadTextRaisesParserErrorsWithTheLine)
{
    // Messages are matched as substrings, so a line number is checked only where one is given.
    // {0A0} fails because three digits do not make whole bytes, and the item without its end fails
    // when the closing bracket comes instead.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "'object' expected"},
        {"object X: TTestComponent\r\n  Count = 1\r\n", "'end' expected"},
        {"object X: TTestComponent\r\n  Count 1\r\nend", "'=' expected on line 2"},
        {"object X: TTestComponent\r\n  Text = 'open\r\nend", "Unterminated string on line 2"},
        {"object X: TTestComponent\r\n  Blob = {0A0}\r\nend", "Invalid binary value"},
        {"object X: TTestComponent\r\n  Count = 99999999999999999999\r\nend", "Invalid integer"},
        {"object X: TTestComponent\r\n  Items = <\r\n  item\r\n  Count = 1\r\n>\r\nend", "'end' expected"},
        {"object X: TTestComponent\r\n  Text = #99999999\r\nend", "Invalid character code"},
    };
    for (const Case& c : cases) {
        TStringStream in(c.text);
        TMemoryStream out;
        try {
            ObjectTextToBinary(&in, &out);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EParserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Ten thousand open lists must end in a parser error, not in recursion that runs out of stack.
    std::string deep = "object X: TTestComponent\r\n  Lines.Strings = " + std::string(10000, '(');
    TStringStream in(deep);
    TMemoryStream out;
    EXPECT_THROW(ObjectTextToBinary(&in, &out), EParserError);
}

TEST(ObjectStreams, TextAcceptsConcatenationCodesAndHex)
{
    // Quoted parts and # codes that touch form one string, and a plus sign continues it on the
    // next line. Code 233 is the letter é, stored as the two UTF-8 bytes C3 A9.
    const char* text =
        "object X: TTestComponent\r\n"
        "  Count = $10\r\n"
        "  Text = 'a'#13#10'b' +\r\n"
        "    'c'#233\r\n"
        "end\r\n";
    TStringStream in(text);
    TMemoryStream bin;
    ObjectTextToBinary(&in, &bin);
    bin.SetPosition(0);
    TTestComponent c(nullptr);
    bin.ReadComponent(&c);
    EXPECT_EQ(c.Count, 16);
    EXPECT_EQ(c.Text, "a\r\nbc\xC3\xA9");
}

TEST(ObjectStreams, EnumerationValuesOutsideTheTypeAreRefused)
{
    // The value 2 is accepted below as shDark, so 3 is the first one past the end; -1 lies below
    // the range and 206 far above it.
    for (const char* value : {"206", "-1", "3"}) {
        TStringStream in(std::string("object X: TTestComponent\r\n  Shade = ") + value + "\r\nend\r\n");
        TTestComponent c(nullptr);
        EXPECT_THROW(ReadObjFromTextStream(&in, &c), EReadError) << value;
        // The check must come before the store, so that a refused value leaves the property as it
        // was.
        EXPECT_EQ(c.Shade, shNone);
    }
    TStringStream ok("object X: TTestComponent\r\n  Shade = 2\r\nend\r\n");
    TTestComponent c(nullptr);
    ReadObjFromTextStream(&ok, &c);
    EXPECT_EQ(c.Shade, shDark);
}

TEST(ObjectStreams, GlobalLoadingDefersLoaded)
{
    TTestComponent src(nullptr);
    TMemoryStream bin;
    bin.WriteComponent(&src);
    TTestComponent a(nullptr), b(nullptr);
    // Until the matching end call, components are read but their Loaded calls are held back, so
    // objects from several streams can all be present before any of them runs it.
    BeginGlobalLoading();
    bin.SetPosition(0);
    bin.ReadComponent(&a);
    // Reading a moved the position to the end of the image, so the second read has to start again
    // at the signature.
    bin.SetPosition(0);
    bin.ReadComponent(&b);
    EXPECT_EQ(a.LoadedCalls + b.LoadedCalls, 0);
    // Releases the held calls, exactly one for each component.
    EndGlobalLoading();
    EXPECT_EQ(a.LoadedCalls, 1);
    EXPECT_EQ(b.LoadedCalls, 1);
}

}  // namespace
