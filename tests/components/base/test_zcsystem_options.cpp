// Typed registry values, binary and long values, registry streams, objects by property, option
// sets (global instance, copies, apply, save and load, the list of copies) and INI-file images.
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_options.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/typinfo.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace qor::platform;

namespace {

// ---- option-set classes of the tests ---------------------------------------------------------

const TTypeInfo TypeInfoTOptMode = MakeEnumType("TOptMode", {"omOne", "omTwo", "omThree"});

// The object nested in TOptTestSet below. Its Assign is what lets the set's setter copy the values
// into the object it already owns.
class TOptTestNested : public TPersistent {
    QOR_CLASS(TOptTestNested)
public:
    TOptTestNested() = default;
    void Assign(TPersistent* Source) override
    {
        // The cast gives null both for another class and for a null Source, and the base class
        // deals with either.
        auto* s = dynamic_cast<TOptTestNested*>(Source);
        if (!s) return TPersistent::Assign(Source);
        Level = s->Level;
        Caption = s->Caption;
    }
    int32_t Level = 0;
    std::string Caption;
};

// The option set used by most tests, with stored properties of several kinds: numbers, a Boolean,
// a text, an enumeration, a string list and a nested object. It owns Lines and Nested from
// constructor to destructor, and the setters copy into them instead of taking the pointer passed
// in.
class TOptTestSet : public TOptionExt {
    QOR_CLASS(TOptTestSet)
public:
    TOptTestSet() : Lines(new TStringList()), Nested(new TOptTestNested()) {}
    ~TOptTestSet() override
    {
        Lines->Free();
        Nested->Free();
    }
    void InitValues() override
    {
        // These differ from the field initializers, for example Count 5 against 0, so a test can
        // tell that this method ran. They are also what remains when a stored value is missing or
        // refused.
        Count = 5;
        Enabled = true;
        Title = "init";
        Ratio = 1.5;
        Mode = 1;
        Nested->Level = 3;
    }
    void Update() override
    {
        // Calls inside a BeginUpdate bracket, or on a copy, whose updates are disabled, are not
        // counted.
        if (UpdateDisabled()) return;
        ++Updates;
    }
    // A count of 0 to 100 is taken from the store.
    bool TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value) override
    {
        // Only Count of this very object is limited: 0 and 100 pass, -1 and 101 are refused.
        // Comparing Obj keeps a property of the same name on a nested object out of the rule.
        return Obj != this || Name != "Count" || (Value >= 0 && Value <= 100);
    }
    TStringList* GetLines() const { return Lines; }
    // Storing v itself would leak the owned list and leave two owners to free the same one.
    void SetLines(TStringList* v) { Lines->Assign(v); }
    TOptTestNested* GetNested() const { return Nested; }
    void SetNested(TOptTestNested* v) { Nested->Assign(v); }

    int32_t Count = 0;
    bool Enabled = false;
    std::string Title;
    double Ratio = 0;
    int32_t Mode = 0;
    TStringList* Lines;
    TOptTestNested* Nested;
    // Has no property entry below, so it is not among the values saved to the store.
    int Updates = 0;
};

// An option set with its own key and an event property (which has no stored value form).
class TOptEventSet : public TOptionExt {
    QOR_CLASS(TOptEventSet)
public:
    TOptEventSet() = default;
    // Replaces the key derived from the class name. Unlike the default "OptTestSet", this one ends
    // in a backslash.
    std::string GetKey() override { return "Tests\\Events\\"; }
    TNotifyEvent OnThing;
};

}  // namespace

QOR_IMPLEMENT_CLASS(TOptTestNested, TPersistent, "Tests")
{
    b.Int("Level", &TOptTestNested::Level, &TOptTestNested::Level);
    b.Str("Caption", &TOptTestNested::Caption, &TOptTestNested::Caption);
}

QOR_IMPLEMENT_CLASS(TOptTestSet, TOptionExt, "Tests")
{
    b.Int("Count", &TOptTestSet::Count, &TOptTestSet::Count);
    b.Bool("Enabled", &TOptTestSet::Enabled, &TOptTestSet::Enabled);
    b.Str("Title", &TOptTestSet::Title, &TOptTestSet::Title);
    b.Float("Ratio", &TOptTestSet::Ratio, &TOptTestSet::Ratio);
    // The type info supplies the valid range: three names allow 0 to 2, so a stored 3 is refused
    // and the default 1 stays.
    b.Enum("Mode", &TypeInfoTOptMode, &TOptTestSet::Mode, &TOptTestSet::Mode);
    // The object properties go through getter and setter, so that writing one ends in Assign on
    // the owned object.
    b.Obj("Lines", &TOptTestSet::GetLines, &TOptTestSet::SetLines, &TStringList::StaticClass);
    b.Obj("Nested", &TOptTestSet::GetNested, &TOptTestSet::SetNested, &TOptTestNested::StaticClass);
}

QOR_IMPLEMENT_CLASS(TOptEventSet, TOptionExt, "Tests")
{
    b.Event("OnThing", &TOptEventSet::OnThing, &TOptEventSet::OnThing);
}

namespace {

// Every test works on a registry file of its own.
class OptionsTest : public ::testing::Test {
protected:
    // Gives the test a new folder and a registry file inside it, so that no value of the user or
    // of an earlier test can be read.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only if it is set and not empty. mkdtemp replaces the six X in place,
        // hence the writable copy with its own closing null.
        std::string tmpl = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zcoptions-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        folder = buf.data();
        registryReopen(folder + "/registry.db");
    }
    // The order matters. The global instances outlive a test and would carry their values into the
    // next one, so they go first, while the test's registry is still open. The registry then has
    // to leave its file before the folder holding that file is removed.
    void TearDown() override
    {
        freeGlobal(TOptTestSet::StaticClass());
        freeGlobal(TOptEventSet::StaticClass());
        StoreOptionsInFile = false;
        OptionsFileName.clear();
        registryReopen();
        ASSERT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    // Creates a probe to find out whether a global instance exists. If there was none, the probe
    // has become the global one and is all there is to free. Otherwise it is a copy: it names its
    // global instance, is freed first, and the global one follows.
    static void freeGlobal(TClass c)
    {
        // Only an existing global instance is freed (asking for it would make one).
        TOptionExt* probe = dynamic_cast<TOptionExt*>(c->Create());
        if (!probe) return;
        TOptionExt* global = probe->IsGlobal() ? probe : probe->GlobalOptions();
        if (probe != global) probe->Free();
        global->Free();
    }
    // The raw value below RegistryKey.
    static bool rawValue(const std::string& key, const std::string& name, TRegDataInfo& info)
    {
        TRegistry reg;
        // The leading backslash makes the path absolute: key "Typed" opens RegistryKey\Typed, and
        // an empty key opens RegistryKey itself. Opening read-only creates no key, so a lookup
        // can't make what it is looking for.
        if (!reg.OpenKeyReadOnly("\\" + RegistryKey + (key.empty() ? "" : "\\" + key))) return false;
        return reg.GetDataInfo(name, info);
    }
    // Stores a plain text without going through WriteToRegistry, to put it where an option set
    // expects another type. A failed ASSERT here ends this helper but not the test that called it.
    static void rawWriteString(const std::string& key, const std::string& name, const std::string& value)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\" + RegistryKey + "\\" + key, true));
        reg.WriteString(name, value);
    }

    std::string folder;
};

TEST_F(OptionsTest, TypedValuesReadBackByTheDefaultsType)
{
    // Each default differs from the value written, so a read that fell back to the default would
    // be noticed. 2.75 and 0.5 are exact in binary and 12.3456 fits the four decimals of Currency,
    // so no tolerance is needed.
    struct Case {
        const char* path;
        Variant written;
        Variant defaultValue;
    } cases[] = {
        {"Typed\\Int", Variant(-42), Variant(0)},
        {"Typed\\Small", Variant::SmallInt(7), Variant::SmallInt(0)},
        {"Typed\\Byte", Variant::Byte(200), Variant::Byte(0)},
        {"Typed\\Bool", Variant(true), Variant(false)},
        {"Typed\\Double", Variant(2.75), Variant(0.0)},
        {"Typed\\Single", Variant(0.5f), Variant(0.0f)},
        {"Typed\\Text", Variant("Hello, world"), Variant("")},
        {"Typed\\Ole", Variant::OleStr("wide"), Variant::OleStr("")},
        {"Typed\\Money", Variant::Currency(12.3456), Variant::Currency(0)},
        {"Typed\\When", Variant::Date(36526.5), Variant::Date(0)},
    };
    for (const Case& c : cases) {
        WriteToRegistry(c.path, c.written);
        Variant v;
        ReadFromRegistry(c.path, c.defaultValue, v);
        // The comparison is by value: SmallInt 7 comes back as a plain integer and still matches.
        // The types are checked separately below.
        EXPECT_TRUE(v == c.written) << c.path << ": " << VarToStr(v);
    }
    // Integers come back as integers, both string kinds as strings.
    Variant v;
    ReadFromRegistry("Typed\\Small", Variant::SmallInt(0), v);
    EXPECT_EQ(v.VarType(), varInteger);
    ReadFromRegistry("Typed\\Ole", Variant::OleStr(""), v);
    EXPECT_EQ(v.VarType(), varString);
    ReadFromRegistry("Typed\\Bool", Variant(false), v);
    EXPECT_EQ(v.VarType(), varBoolean);
    EXPECT_TRUE(v.AsBoolean());
    // Integers, Booleans and texts are the registry's own types.
    TRegDataInfo info;
    ASSERT_TRUE(rawValue("Typed", "Bool", info));
    EXPECT_EQ(info.RawType, REG_DWORD);
    ASSERT_TRUE(rawValue("Typed", "Text", info));
    EXPECT_EQ(info.RawType, REG_SZ);
}

TEST_F(OptionsTest, MissingAndMistypedValuesGiveTheDefault)
{
    Variant v;
    // For a missing value the default is handed back with its type, so SmallInt stays varSmallint,
    // although a stored one would come back as varInteger.
    ReadFromRegistry("Nowhere\\Value", Variant::SmallInt(9), v);
    EXPECT_EQ(v.VarType(), varSmallint);
    EXPECT_EQ(v.AsInteger(), 9);
    ReadFromRegistry("", Variant("x"), v);
    EXPECT_EQ(v.AsString(), "x");

    // Text is not converted to the integer the default asks for: the result is 17.
    WriteToRegistry("Mixed\\Number", Variant("not a number"));
    ReadFromRegistry("Mixed\\Number", Variant(17), v);
    EXPECT_EQ(v.VarType(), varInteger);
    EXPECT_EQ(v.AsInteger(), 17);
    // Nor is an integer widened to a floating-point default: the stored 3 gives 1.25 and not 3.0.
    WriteToRegistry("Mixed\\Flag", Variant(3));
    ReadFromRegistry("Mixed\\Flag", Variant(1.25), v);
    EXPECT_EQ(v.AsDouble(), 1.25);
    EXPECT_FALSE(RegValueExists("Mixed\\Other"));
    EXPECT_TRUE(RegValueExists("Mixed\\Flag"));
}

TEST_F(OptionsTest, UnsupportedTypesRaise)
{
    try {
        // The refusal has to come before anything is stored, which the RegValueExists check after
        // it confirms.
        WriteToRegistry("Bad\\Big", Variant::Int64(5));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "This type isn't supported by WriteToRegistry");
    }
    EXPECT_FALSE(RegValueExists("Bad\\Big"));
    // Reading with such a default raises only when there is a value to read.
    Variant v;
    EXPECT_NO_THROW(ReadFromRegistry("Bad\\Big", Variant::Int64(1), v));
    // Stores a supported integer, so that the next read finds a value and gets as far as looking
    // at the type of the default.
    WriteToRegistry("Bad\\Big", Variant(5));
    try {
        ReadFromRegistry("Bad\\Big", Variant::Int64(1), v);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The reading side adds the type code of the default in hexadecimal; $0014 is varInt64.
        EXPECT_EQ(e.Message, "This type isn't supported by WriteToRegistry($0014)");
    }
}

TEST_F(OptionsTest, PathsNameValuesBelowTheRoot)
{
    // The last separator splits the path: CodeEdit\MemoSource is the key and TabStops the value
    // name.
    WriteToRegistry("CodeEdit\\MemoSource\\TabStops", Variant("9,17"));
    TRegDataInfo info;
    ASSERT_TRUE(rawValue("CodeEdit\\MemoSource", "TabStops", info));
    // ":" also ends the key part.
    WriteToRegistry("Forms\\Main:WinPos", Variant(1));
    // A backslash is dropped at the split, but the colon stays with the key, which is
    // "Forms\Main:" here.
    EXPECT_TRUE(rawValue("Forms\\Main:", "WinPos", info));

    EXPECT_EQ(GetDuverRegKey("Abc"), "Software\\Didevo (Vavuv OVA)\\Abc");

    TStringList lines;
    lines.SetText("one\r\ntwo\r\n");
    // The list is stored as one text with its line ends, so the plain text read below returns it
    // unchanged.
    WriteStringsToRegistry("Lists\\History", &lines);
    Variant raw;
    ReadFromRegistry("Lists\\History", Variant(""), raw);
    EXPECT_EQ(raw.AsString(), "one\r\ntwo\r\n");
    TStringList back;
    // This line shows that a missing value leaves the list alone instead of clearing it. A value
    // that is found replaces the content: the count is then 2, not 3.
    back.Add("kept when missing");
    ReadStringsFromRegistry("Lists\\Missing", &back);
    EXPECT_EQ(back.Count(), 1);
    ReadStringsFromRegistry("Lists\\History", &back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[1], "two");
}

TEST_F(OptionsTest, DeletingAKeyTakesItsSubtree)
{
    // One value lies deep in the subtree, one directly in the deleted key and one beside it, to
    // show that the deletion reaches all the way down but not outside.
    WriteToRegistry("Tree\\A\\B\\C\\Leaf", Variant(1));
    WriteToRegistry("Tree\\A\\Side", Variant(2));
    WriteToRegistry("Tree\\Keep", Variant(3));
    EXPECT_TRUE(ZcDeleteRegKey(HKEY_CURRENT_USER, RegistryKey, "Tree\\A"));
    EXPECT_FALSE(RegValueExists("Tree\\A\\Side"));
    EXPECT_FALSE(RegValueExists("Tree\\A\\B\\C\\Leaf"));
    EXPECT_TRUE(RegValueExists("Tree\\Keep"));
    EXPECT_TRUE(ZcDeleteRegKey(HKEY_CURRENT_USER, RegistryKey, "Tree\\A"));  // already gone
    // With an empty parent the whole path goes into the last argument, starting with a backslash.
    EXPECT_TRUE(ZcDeleteRegKey(HKEY_CURRENT_USER, "", "\\" + RegistryKey + "\\Tree"));
    EXPECT_FALSE(RegValueExists("Tree\\Keep"));
}

TEST_F(OptionsTest, BinaryBuffers)
{
    const char data[] = "0123456789";
    WriteBufToRegistry("Bin\\Ten", data, 10);
    EXPECT_EQ(GetRegBufSize("Bin\\Ten"), 10);
    // -1 stands for a missing value or key and so differs from 0, the size of a value that exists
    // but is empty.
    EXPECT_EQ(GetRegBufSize("Bin\\None"), -1);
    EXPECT_EQ(GetRegBufSize("NoKey\\None"), -1);
    char buf[16] = {};
    // The result is the number of bytes stored, not the size of the buffer.
    EXPECT_EQ(ReadBufFromRegistry("Bin\\Ten", buf, 16), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // Too small a buffer, or a value that is not binary: nothing is read.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ReadBufFromRegistry("Bin\\Ten", small, 4), 0);
    EXPECT_EQ(small[0], 'x');
    WriteToRegistry("Bin\\Text", Variant("abc"));
    EXPECT_EQ(ReadBufFromRegistry("Bin\\Text", buf, 16), 0);
    // A missing value gives 0 here and not -1, so this result alone doesn't tell why nothing was
    // read.
    EXPECT_EQ(ReadBufFromRegistry("Bin\\None", buf, 16), 0);
}

TEST_F(OptionsTest, LongValuesInChunksAndWhole)
{
    std::vector<unsigned char> data(20000);
    // i * 7 alone repeats every 256 bytes, so all full chunks would look alike. The i / 256 part
    // shifts the pattern by 32 from one chunk of 8192 to the next, and a chunk read from the wrong
    // place shows up.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 256);

    // The last argument false selects the chunked form: a header under the name itself and the
    // data under the names with __0, __1 and so on. 20000 bytes make two chunks of 8192 and one of
    // 3616.
    zcsystem_detail::WriteLongBuf("Long\\Chunked", data.data(), int(data.size()), false);
    char header[40] = {};
    // The header is a mark of 15 characters, the total size in 10 digits, a space and the chunk
    // size in 10 digits: 36 in all.
    ASSERT_EQ(GetRegBufSize("Long\\Chunked"), 36);
    ASSERT_EQ(ReadBufFromRegistry("Long\\Chunked", header, 40), 36);
    EXPECT_EQ(std::string(header, 36), "__Long RegKey__0000020000 0000008192");
    EXPECT_EQ(GetRegBufSize("Long\\Chunked__0"), 8192);
    EXPECT_EQ(GetRegBufSize("Long\\Chunked__1"), 8192);
    EXPECT_EQ(GetRegBufSize("Long\\Chunked__2"), 3616);
    EXPECT_EQ(GetRegBufSize("Long\\Chunked__3"), -1);
    EXPECT_EQ(zcsystem_detail::GetLongBufSize("Long\\Chunked", false), 20000);

    // Reading into a smaller buffer reads exactly that much and writes nothing past it.
    std::vector<unsigned char> part(10000 + 16, 0xEE);
    // 10000 bytes take the whole first chunk and 1808 bytes of the second, so a chunk has to be
    // cut short. The 16 bytes of 0xEE behind them would reveal a write past the end.
    EXPECT_EQ(zcsystem_detail::ReadLongBuf("Long\\Chunked", part.data(), 10000, false), 10000);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + 10000, data.begin()));
    for (size_t i = 10000; i < part.size(); ++i) EXPECT_EQ(part[i], 0xEE);
    std::vector<unsigned char> all(30000);
    // With room for 30000 the result is still the stored length, 20000.
    EXPECT_EQ(zcsystem_detail::ReadLongBuf("Long\\Chunked", all.data(), 30000, false), 20000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin()));

    // The whole form: one value.
    WriteLongBufToRegistry("Long\\Whole", data.data(), int(data.size()));
    EXPECT_EQ(GetRegBufSize("Long\\Whole"), 20000);
    EXPECT_EQ(GetLongRegBufSize("Long\\Whole"), 20000);
    EXPECT_EQ(GetRegBufSize("Long\\Whole__0"), -1);
    std::vector<unsigned char> whole(20000);
    EXPECT_EQ(ReadLongBufFromRegistry("Long\\Whole", whole.data(), 20000), 20000);
    EXPECT_EQ(whole, data);

    // A header is not taken for one where the whole form is in use, and an empty value has
    // no chunk.
    EXPECT_EQ(GetLongRegBufSize("Long\\Chunked"), 36);
    // A null buffer goes with length 0; a header is still written, and the size read back is 0.
    zcsystem_detail::WriteLongBuf("Long\\Empty", nullptr, 0, false);
    EXPECT_EQ(zcsystem_detail::GetLongBufSize("Long\\Empty", false), 0);
    EXPECT_EQ(GetRegBufSize("Long\\Empty__0"), -1);
}

TEST_F(OptionsTest, RegistryStreamWritesBackOnlyWhatChanged)
{
    {
        TRegistryStream s("Streams\\Data", fmCreate);
        EXPECT_EQ(GetRegBufSize("Streams\\Data"), 0);  // made at once
        // The value exists with size 0 until the stream is destroyed at the end of the scope; the
        // six bytes reach the registry then.
        s.WriteBuffer("abcdef", 6);
    }
    EXPECT_EQ(GetLongRegBufSize("Streams\\Data"), 6);
    {
        TRegistryStream s("Streams\\Data", fmOpenRead);
        EXPECT_EQ(s.InitSize, 6);
        EXPECT_EQ(s.Size(), 6);
        char buf[6];
        s.ReadBuffer(buf, 6);
        EXPECT_EQ(std::string(buf, 6), "abcdef");
        EXPECT_FALSE(s.Modified);
        // Modified is still false at this point, so the shorter value found afterwards comes from
        // the size differing from InitSize, even in a stream opened with fmOpenRead.
        s.SetSize(3);  // a new size is written back too
    }
    EXPECT_EQ(GetLongRegBufSize("Streams\\Data"), 3);
    {
        TRegistryStream s("Streams\\Missing", fmOpenRead);
        // -1 records that there was no value on opening. Nothing is written to the stream, so
        // closing it must not create one.
        EXPECT_EQ(s.InitSize, -1);
    }
    EXPECT_FALSE(RegValueExists("Streams\\Missing"));
}

TEST_F(OptionsTest, ObjectsAsImagesAndText)
{
    TOptTestNested n;
    n.Level = 12;
    n.Caption = "Caption text";
    WriteObjToRegistry("Objects\\Binary", &n);
    WriteObjTextToRegistry("Objects\\Text", &n);
    Variant text;
    ReadFromRegistry("Objects\\Text", Variant(""), text);  // binary, not a text value
    EXPECT_EQ(text.AsString(), "");
    // The size is asked for first, so that the string has exactly the room the read then fills.
    std::string image(size_t(GetLongRegBufSize("Objects\\Text")), '\0');
    ReadLongBufFromRegistry("Objects\\Text", image.data(), int(image.size()));
    // The text form begins like a form file, with the object wrapped in a TPersHolder.
    EXPECT_EQ(image.rfind("object ", 0), 0u);
    EXPECT_NE(image.find("TPersHolder"), std::string::npos);

    TOptTestNested a, b;
    ReadObjFromRegistry("Objects\\Binary", &a);
    ReadObjTextFromRegistry("Objects\\Text", &b);
    EXPECT_EQ(a.Level, 12);
    EXPECT_EQ(b.Caption, "Caption text");
    // Nothing stored: nothing read.
    TOptTestNested c;
    // 4 is neither the initial 0 nor the 12 stored above, so any write to the object would show.
    c.Level = 4;
    ReadObjFromRegistry("Objects\\Missing", &c);
    EXPECT_EQ(c.Level, 4);
}

TEST_F(OptionsTest, PropertiesToTheRegistryAndBack)
{
    // Makes the global instance if there is none yet, so it starts with the values of InitValues.
    TOptTestSet* global = static_cast<TOptTestSet*>(GetOptionsByClass(TOptTestSet::StaticClass()));
    ASSERT_TRUE(global);
    // Every value set here differs from the one InitValues leaves, so the checks after loading
    // can't pass on defaults.
    global->Count = 77;
    global->Enabled = false;
    global->Title = "saved";
    global->Ratio = 0.25;
    global->Mode = 2;
    global->Lines->SetText("a\r\nb\r\n");
    global->Nested->Level = 9;
    global->Nested->Caption = "inner";
    global->SaveConfig();

    TRegDataInfo info;
    ASSERT_TRUE(rawValue("OptTestSet", "Count", info));
    EXPECT_EQ(info.RawType, REG_DWORD);
    ASSERT_TRUE(rawValue("OptTestSet", "Lines", info));
    EXPECT_EQ(info.RawType, REG_SZ);
    ASSERT_TRUE(rawValue("OptTestSet\\Nested", "Level", info));  // an object is a subkey

    // The global instance has to go first. Otherwise the next one would be a copy that takes its
    // values from memory, and the registry would not be tested.
    global->Free();
    auto* loaded = New<TOptTestSet>();
    EXPECT_TRUE(loaded->IsGlobal());
    EXPECT_EQ(loaded->Count, 77);
    EXPECT_FALSE(loaded->Enabled);
    EXPECT_EQ(loaded->Title, "saved");
    EXPECT_EQ(loaded->Ratio, 0.25);
    EXPECT_EQ(loaded->Mode, 2);
    EXPECT_EQ(loaded->Lines->Text(), "a\r\nb\r\n");
    EXPECT_EQ(loaded->Nested->Level, 9);
    EXPECT_EQ(loaded->Nested->Caption, "inner");
    EXPECT_EQ(loaded->Updates, 1);  // the load ran in one update bracket
}

TEST_F(OptionsTest, BadStoredValuesKeepTheDefaults)
{
    // The bad values must be stored before the option set is made, since it loads on creation.
    // Even texts that look like numbers, "1.0" and "2", are not converted.
    rawWriteString("OptTestSet", "Count", "twelve");
    rawWriteString("OptTestSet", "Ratio", "1.0");
    rawWriteString("OptTestSet", "Mode", "2");
    // The reverse case: a number where a text is expected.
    WriteToRegistry("OptTestSet\\Title", Variant(5));
    auto* o = static_cast<TOptTestSet*>(GetOptionsByClass(TOptTestSet::StaticClass()));
    EXPECT_EQ(o->Count, 5);
    EXPECT_EQ(o->Ratio, 1.5);
    EXPECT_EQ(o->Mode, 1);
    EXPECT_EQ(o->Title, "init");
}

// A stored number the option set refuses, or naming no value of its enumeration, keeps the
// default; the ends of what the set takes are taken.
TEST_F(OptionsTest, StoredNumbersOutsideTheRangeKeepTheDefaults)
{
    // Count is limited by TakesStoredNumber and Mode by the names of its enumeration. A stored 101
    // gives the default 5, while 100 is taken as it is.
    const struct {
        const char* name;
        int stored;
        int read;
    } cases[] = {
        {"Count", -1, 5}, {"Count", 101, 5},   {"Count", int(0x80000000), 5},
        {"Count", 0, 0},  {"Count", 100, 100}, {"Mode", 3, 1},
        {"Mode", -1, 1},  {"Mode", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        WriteToRegistry(std::string("OptTestSet\\") + c.name, Variant(c.stored));
        auto* o = static_cast<TOptTestSet*>(GetOptionsByClass(TOptTestSet::StaticClass()));
        EXPECT_EQ(std::string(c.name) == "Count" ? o->Count : o->Mode, c.read);
        // The global instance reads the store when it is made, so it is freed for the next case to
        // load afresh.
        freeGlobal(TOptTestSet::StaticClass());
    }
}

TEST_F(OptionsTest, EventPropertiesCannotBeStored)
{
    auto* o = static_cast<TOptEventSet*>(GetOptionsByClass(TOptEventSet::StaticClass()));
    EXPECT_EQ(o->GetKey(), "Tests\\Events\\");
    // Saving raises instead of leaving the event out silently; making the set and asking for its
    // key work.
    EXPECT_THROW(o->SaveConfig(), Exception);
}

TEST_F(OptionsTest, GlobalInstanceAndCopies)
{
    // With no other instance of the class alive, the first one made becomes the global one; the
    // next becomes a copy.
    auto* global = New<TOptTestSet>();
    EXPECT_TRUE(global->IsGlobal());
    EXPECT_EQ(global->GlobalOptions(), nullptr);
    // The default key is the class name without its leading T.
    EXPECT_EQ(global->GetKey(), "OptTestSet");
    // A missing key keeps the values of InitValues.
    EXPECT_EQ(global->Count, 5);
    EXPECT_EQ(global->Title, "init");
    EXPECT_EQ(GetOptionsByClass(TOptTestSet::StaticClass()), global);
    EXPECT_FALSE(global->UpdateDisabled());
    global->BeginUpdate();
    EXPECT_TRUE(global->UpdateDisabled());
    global->EndUpdate();

    global->Title = "global";
    global->Nested->Level = 8;
    // The copy starts from the current values of the global instance: the title "global" was never
    // saved, so it can't come from the store.
    auto* copy = New<TOptTestSet>();
    EXPECT_FALSE(copy->IsGlobal());
    EXPECT_EQ(copy->GlobalOptions(), global);
    EXPECT_TRUE(copy->UpdateDisabled());
    EXPECT_EQ(copy->Title, "global");
    EXPECT_EQ(copy->Nested->Level, 8);
    EXPECT_NE(copy->Nested, global->Nested);  // owned objects are copied, not shared

    copy->Title = "edited";
    copy->Nested->Level = 1;
    EXPECT_EQ(global->Title, "global");
    const int updates = global->Updates;
    // Hands the edited values to the global instance, which runs Update once although several
    // properties change. The copy's own updates stay disabled, so its counter remains 0.
    copy->ApplyOptions();
    EXPECT_EQ(global->Title, "edited");
    EXPECT_EQ(global->Nested->Level, 1);
    EXPECT_EQ(global->Updates, updates + 1);
    EXPECT_EQ(copy->Updates, 0);
    // Called on the global instance itself, this just runs one more update.
    global->ApplyOptions();
    EXPECT_EQ(global->Updates, updates + 2);
    copy->Free();

    // Freeing the global instance makes room for a new one.
    global->Free();
    auto* again = New<TOptTestSet>();
    EXPECT_TRUE(again->IsGlobal());
}

// Kept at namespace scope because the initializators are plain functions and have no other place
// to leave their trace.
std::vector<std::string> initOrder;
// Each initializator also appends a digit to Title, so the order shows in the option set too. The
// cast holds because only TOptTestSet objects are made while these two are registered.
void initFirst(TOptionExt* o)
{
    initOrder.push_back("first");
    static_cast<TOptTestSet*>(o)->Title += "1";
}
void initSecond(TOptionExt* o)
{
    initOrder.push_back("second");
    static_cast<TOptTestSet*>(o)->Title += "2";
}

TEST_F(OptionsTest, InitializatorsRunLastRegisteredFirst)
{
    RegisterOptionsInitializator(&initFirst);
    RegisterOptionsInitializator(&initSecond);
    auto* o = New<TOptTestSet>();
    // "init" comes from InitValues, so that has run before them; then the second one adds 2 and
    // the first adds 1.
    EXPECT_EQ(o->Title, "init21");
    EXPECT_EQ(initOrder, (std::vector<std::string>{"second", "first"}));
    auto* copy = New<TOptTestSet>();  // copies run none
    EXPECT_EQ(initOrder.size(), 2u);
    copy->Free();
    // The registration is not tied to an instance, so without these calls both would still run for
    // the set made below and in later tests.
    UnRegisterOptionsInitializator(&initFirst);
    UnRegisterOptionsInitializator(&initSecond);
    o->Free();
    initOrder.clear();
    auto* plain = New<TOptTestSet>();
    EXPECT_EQ(plain->Title, "init");
    EXPECT_TRUE(initOrder.empty());
}

TEST_F(OptionsTest, SaveGlobalOptionsSavesEveryGlobalInstance)
{
    auto* o = static_cast<TOptTestSet*>(GetOptionsByClass(TOptTestSet::StaticClass()));
    o->Count = 31;
    // The changed Count sits only in memory until this call, which finds the instance without
    // being given it.
    SaveGlobalOptions();
    Variant v;
    ReadFromRegistry("OptTestSet\\Count", Variant(0), v);
    EXPECT_EQ(v.AsInteger(), 31);
}

TEST_F(OptionsTest, ListOfCopiesOfTheRegisteredOptionSets)
{
    RegisterOptionExt(TOptTestSet::StaticClass());
    TObjectParamListItem* item =
        GetItemEqual(TOptTestSet::StaticClass(), {"Environment.Options"}, {Variant(123)});
    ASSERT_TRUE(item);
    {
        TOptionExtList list;
        // The class name is matched without regard to case, and an unknown name gives null.
        auto* copy = static_cast<TOptTestSet*>(list.GetOptionWithClass("topttestset"));
        ASSERT_TRUE(copy);
        EXPECT_FALSE(copy->IsGlobal());
        EXPECT_EQ(list.GetOptionWithClass("TNothing"), nullptr);
        TOptionExt* global = copy->GlobalOptions();
        ASSERT_TRUE(global && global->IsGlobal());  // made by the list
        copy->Count = 99;
        // Applies the copies held by the list, so the 99 set on one of them arrives in its global
        // instance.
        list.ApplyOptions();
        EXPECT_EQ(static_cast<TOptTestSet*>(global)->Count, 99);
    }
    // The registration would otherwise outlast this test.
    UnRegisterClassExt(TOptTestSet::StaticClass());
}

TEST_F(OptionsTest, OptionSetsInAnIniFile)
{
    // Both settings must be in place before the instance is made, because it loads on creation.
    // TearDown resets them.
    StoreOptionsInFile = true;
    OptionsFileName = folder + "/options.ini";
    auto* o = New<TOptTestSet>();
    o->Count = 44;
    o->Title = "in a file";
    o->Lines->SetText("x\r\n");
    o->Nested->Caption = "deep";
    o->SaveConfig();
    EXPECT_FALSE(RegValueExists("OptTestSet\\Count"));
    // Frees the global instance, so that the one made below has to read the file.
    o->Free();

    TMemIniFile ini(OptionsFileName);
    TStringList section;
    ini.ReadSectionLines("OptTestSet", &section);
    // With more than one line the first must be a full one, which the length check relies on.
    ASSERT_GT(section.Count(), 1);
    EXPECT_EQ(section[0].size(), 64u);  // 32 bytes a line, two digits a byte

    auto* back = New<TOptTestSet>();
    EXPECT_EQ(back->Count, 44);
    EXPECT_EQ(back->Title, "in a file");
    EXPECT_EQ(back->Lines->Text(), "x\r\n");
    EXPECT_EQ(back->Nested->Caption, "deep");

    // A section that is not an image is refused.
    TIniFile broken(OptionsFileName);
    TStringList junk;
    // "ZZ" has the length of one byte but no hexadecimal digits, so decoding has to fail. A
    // section that is missing altogether counts as nothing stored and raises nothing.
    junk.Add("ZZ");
    broken.WriteSectionLines("Junk", &junk);
    TOptTestNested n;
    EXPECT_THROW(LoadComponentFromIniFile(&n, "Junk"), EReadError);
    EXPECT_NO_THROW(LoadComponentFromIniFile(&n, "Nothing"));
}

}  // namespace
