// Partial property images, resource headers, the class of an image, length-prefixed strings
// and raw writers.
#include "components/base/zcsystem_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns Lines from construction to destruction. The published properties, the self-defined Extra
// and the owned children are three separate things a writer can put out, so the tests can tell
// which of them an image holds.
class TPsComp : public TComponent {
    QOR_CLASS(TPsComp)
public:
    explicit TPsComp(TComponent* owner) : TComponent(owner), Lines(new TStringList) {}
    ~TPsComp() override { delete Lines; }
    std::string Caption;
    int32_t Width = 0;
    int32_t Height = 0;
    TStringList* Lines;
    int32_t Extra = 0;  // streamed by the component itself
    TStringList* GetLines() const { return Lines; }
    // Copies the text instead of keeping the pointer: the destructor deletes Lines, so storing l
    // would leak the old list and delete one that belongs to the caller.
    void SetLines(TStringList* l) { Lines->Assign(l); }
    void DefineProperties(TFiler* Filer) override
    {
        TComponent::DefineProperties(Filer);
        // Extra is written only when it is not 0, so a component left at its initial value adds no
        // such entry.
        Filer->DefineProperty(
            "Extra", [this](TReader* r) { Extra = r->ReadInteger(); },
            [this](TWriter* w) { w->WriteInteger(Extra); }, Extra != 0);
    }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override
    {
        (void)Root;
        // Each owned component counts as a child, whatever Root is, so the child made by fill
        // appears in a full image.
        for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
    }
};

class TPsUnregistered : public TComponent {
    QOR_CLASS(TPsUnregistered)
public:
    explicit TPsUnregistered(TComponent* owner) : TComponent(owner) {}
};

// A memory stream that refuses to grow past a limit.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t limit) : limit_(limit) {}
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        // Refuses the whole block and reports 0 bytes written, so nothing is stored in part.
        // Callers that need all bytes written turn this into EWriteError.
        if (Position() + Count > limit_) return 0;
        return TMemoryStream::Write(Buffer, Count);
    }

private:
    int64_t limit_;
};

// Takes the whole content whatever the stream position is, and keeps embedded zero bytes.
std::string bytes(TCustomMemoryStream& ms) { return std::string(ms.Bytes().begin(), ms.Bytes().end()); }

// The image after the 4-byte count as object text.
std::string imageText(TMemoryStream& ms)
{
    TMemoryStream image;
    // The stream must hold at least the 4 count bytes, because the subtraction is unsigned and
    // would wrap on a shorter one.
    image.WriteBuffer(ms.Bytes().data() + 4, int64_t(ms.Bytes().size() - 4));
    image.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&image, &text);
    return bytes(text);
}

void fill(TPsComp& c)
{
    c.SetName("Ps1");
    c.Caption = "Title";
    c.Width = 640;
    c.Height = 480;
    c.Lines->Add("one");
    c.Extra = 9;
    // The child belongs to c and is freed with it. It keeps the initial values, so its Width is 0
    // and its Extra is not streamed.
    auto* child = new TPsComp(&c);
    child->SetName("Child");
}

}  // namespace

QOR_IMPLEMENT_CLASS(TPsComp, TComponent, "TestPs")
{
    b.Str("Caption", &TPsComp::Caption, &TPsComp::Caption);
    b.Int("Width", &TPsComp::Width, &TPsComp::Width);
    // With a default of 0 a zero Height is left out of a stream. Width has no default, so even the
    // child's 0 is written as "Width = 0".
    b.Int("Height", &TPsComp::Height, &TPsComp::Height).Default(0);
    b.Obj("Lines", &TPsComp::GetLines, &TPsComp::SetLines, &TStringList::StaticClass);
}

QOR_IMPLEMENT_CLASS(TPsUnregistered, TComponent, "TestPs") {}

TEST(PropertyImages, OnlyTheNamedPropertiesAndNothingTheRootDefines)
{
    RegisterClass(TPsComp::StaticClass());
    TPsComp c(nullptr);
    fill(c);
    TStringList chosen;
    // The spelling differs in case from the published names on purpose: the match must ignore
    // case.
    chosen.SetCommaText("caption,LINES");
    TMemoryStream ms;
    WritePropsToStream(&ms, &c, &chosen);
    const auto& image = ms.Bytes();
    ASSERT_GT(image.size(), 8u);
    // The count is put together low byte first, so the check does not depend on the byte order of
    // the host. It covers the image only, not its own 4 bytes.
    uint32_t n =
        uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
    EXPECT_EQ(n, image.size() - 4);
    // The position must end up behind the image, so that a caller can go on writing there.
    EXPECT_EQ(ms.Position(), int64_t(image.size()));
    // The string list's own defined property is written (it is not the root); the root's
    // Extra, the unnamed properties and the child are not.
    EXPECT_EQ(imageText(ms),
              "object Ps1: TPsComp\r\n"
              "  Caption = 'Title'\r\n"
              "  Lines.Strings = (\r\n"
              "    'one')\r\n"
              "end\r\n");

    // Afterwards the class writes all its stored properties again.
    TMemoryStream full;
    // Repeats the write without a name list, to show that the earlier selection left nothing
    // behind that would still hide properties.
    full.WriteComponent(&c);
    full.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&full, &text);
    std::string t = bytes(text);
    for (const char* part : {"Width = 640", "Height = 480", "Extra = 9", "object Child: TPsComp"})
        EXPECT_NE(t.find(part), std::string::npos) << part;

    // Nothing for a null component; no names writes the bare image.
    TMemoryStream none;
    // A null component writes not even the count, while a null name list still gives the count and
    // an image with the object's class and name.
    WritePropsToStream(&none, nullptr, &chosen);
    EXPECT_EQ(none.Size(), 0);
    WritePropsToStream(&none, &c, nullptr);
    EXPECT_EQ(imageText(none), "object Ps1: TPsComp\r\nend\r\n");
}

TEST(PropertyImages, ReadBackChangesOnlyWhatWasWritten)
{
    TPsComp src(nullptr);
    fill(src);
    TStringList chosen;
    chosen.SetCommaText("Caption,Lines,Height");
    TMemoryStream ms;
    WritePropsToStream(&ms, &src, &chosen);
    WriteInt(&ms, 0x5A5A5A5A);  // whatever follows stays unread

    TPsComp dst(nullptr);
    // Marker values that differ from the source's 640 and 9, so an unwanted overwrite would show.
    dst.Width = 1;
    dst.Extra = 2;
    ms.SetPosition(0);
    ReadPropsFromStream(&ms, &dst);
    EXPECT_EQ(dst.Caption, "Title");
    EXPECT_EQ(dst.Height, 480);
    EXPECT_EQ(dst.Lines->Text(), "one\r\n");
    EXPECT_EQ(dst.Width, 1);
    EXPECT_EQ(dst.Extra, 2);
    EXPECT_EQ(dst.ComponentCount(), 0);
    // The reader stops exactly at the end of the counted image, 4 bytes before the end, where the
    // extra integer begins.
    EXPECT_EQ(ms.Position(), ms.Size() - 4);

    ms.SetPosition(0);
    ReadPropsFromStream(&ms, nullptr);  // nothing for a null root
    EXPECT_EQ(ms.Position(), 0);

    // A cut image fails with the class library's read error.
    TMemoryStream cut;
    // Keeps the 4 count bytes and 16 bytes of the image, fewer than the count promises.
    cut.WriteBuffer(ms.Bytes().data(), 20);
    cut.SetPosition(0);
    EXPECT_THROW(ReadPropsFromStream(&cut, &dst), EReadError);
}

TEST(PropertyImages, AnyWriterAndAFailedWrite)
{
    TPsComp c(nullptr);
    fill(c);
    TStringList chosen;
    chosen.SetCommaText("Width");

    // A plain writer writes what the root defines itself; the property reader refuses it.
    TMemoryStream ms;
    {
        // The inner block ends the writer's life before ms is read, so that whatever it still
        // buffers has reached the stream.
        TWriter w(&ms);
        _WritePropsToStream(&w, &c, &chosen);
        EXPECT_FALSE(w.PropertyFilter);
    }
    EXPECT_EQ(imageText(ms),
              "object Ps1: TPsComp\r\n"
              "  Width = 640\r\n"
              "  Extra = 9\r\n"
              "  object Child: TPsComp\r\n"
              "    Width = 0\r\n"
              "  end\r\n"
              "end\r\n");
    TPsComp dst(nullptr);
    ms.SetPosition(0);
    EXPECT_THROW(ReadPropsFromStream(&ms, &dst), EReadError);

    // A write that fails leaves the writer's own filter in place.
    TShortStream small(12);
    TMWriter mw(&small);
    bool askedBefore = false;
    // The filter answers true for everything, so a true answer for Caption below tells it from the
    // selection, which names only Width.
    mw.PropertyFilter = [&askedBefore](TPersistent*, const TPropInfo*) { return askedBefore = true; };
    EXPECT_THROW(_WritePropsToStream(&mw, &c, &chosen), EWriteError);
    EXPECT_EQ(mw.RootObject, &c);
    ASSERT_TRUE(mw.PropertyFilter);
    EXPECT_TRUE(mw.PropertyFilter(&c, GetPropInfo(&c, "Caption")));
}

TEST(ResourceHeaders, RecognisedAndSkipped)
{
    TPsComp c(nullptr);
    TMemoryStream plain;
    plain.WriteComponent(&c);
    plain.SetPosition(0);
    EXPECT_FALSE(SmartSkipResHeader(&plain, false));
    EXPECT_EQ(plain.Position(), 0);

    TMemoryStream res;
    // Puts the header at position 4, so that a routine going back to 0 instead of to where it
    // started would be caught.
    WriteInt(&res, 0x11223344);  // something before the header
    WriteResHeader(&res, "FORMXY", 0);
    res.WriteComponent(&c);
    res.SetPosition(4);
    // With true the call only tests and leaves the position alone; with false it also moves past
    // the header.
    EXPECT_TRUE(SmartSkipResHeader(&res, true));
    EXPECT_EQ(res.Position(), 4);
    EXPECT_TRUE(SmartSkipResHeader(&res, false));
    // The header takes 16 bytes: 3 for the leading mark, 7 for "FORMXY" and its closing zero, 2
    // for flags and 4 for the size.
    EXPECT_EQ(res.Position(), 4 + 16);

    // Too short to tell, and a header without the end of its name.
    const unsigned char one[] = {0xFF};
    const unsigned char open[] = {0xFF, 0x0A, 0x00, 'A', 'B', 'C'};
    TMemoryStream s1, s2;
    s1.WriteBuffer(one, sizeof one);
    s2.WriteBuffer(open, sizeof open);
    s1.SetPosition(0);
    s2.SetPosition(0);
    EXPECT_FALSE(SmartSkipResHeader(&s1, false));
    EXPECT_EQ(s1.Position(), 0);
    // The opening bytes are enough for a mere test. Skipping has to find the zero that ends the
    // name, so it throws, and puts the position back first.
    EXPECT_TRUE(SmartSkipResHeader(&s2, true));
    EXPECT_THROW(SmartSkipResHeader(&s2, false), EReadError);
    EXPECT_EQ(s2.Position(), 0);
}

TEST(ResourceHeaders, ClassOfAnImage)
{
    RegisterClass(TPsComp::StaticClass());
    TPsComp c(nullptr);
    TMemoryStream ms;
    WriteInt(&ms, 7);
    ms.WriteComponentRes("PS1", &c);
    ms.SetPosition(4);
    // The class is found behind the resource header, and the position is restored, so the caller
    // can still load the image.
    EXPECT_EQ(GetClassFromStream(&ms), TPsComp::StaticClass());
    EXPECT_EQ(ms.Position(), 4);

    TPsUnregistered u(nullptr);
    TMemoryStream us;
    us.WriteComponent(&u);
    us.SetPosition(0);
    // The class name is looked up among the registered classes; an unknown one gives null, while
    // damaged data throws.
    EXPECT_EQ(GetClassFromStream(&us), nullptr);
    EXPECT_EQ(us.Position(), 0);

    // Object text is not a binary image and is refused, even though it names a registered class.
    TStringStream junk("object Ps1: TPsComp\r\nend\r\n");
    EXPECT_THROW(GetClassFromStream(&junk), EReadError);
    EXPECT_EQ(junk.Position(), 0);
    TMemoryStream empty;
    EXPECT_THROW(GetClassFromStream(&empty), EReadError);
}

TEST(StreamStrings, LengthPrefixedRoundTripAndHostileLengths)
{
    TMemoryStream ms;
    // 70000 does not fit a 16-bit length. The last string needs its explicit size of 10, or it
    // would end at the embedded zero after 3 characters.
    const std::string texts[] = {"", "abc", std::string(70000, 'x'), std::string("nul\0inside", 10)};
    for (const std::string& t : texts) ZcWriteStrWithLenToStream(&ms, t);
    EXPECT_EQ(ms.Size(), int64_t(4 * 4 + 3 + 70000 + 10));
    ms.SetPosition(0);
    for (const std::string& t : texts) EXPECT_EQ(ZcReadStrWithLenFromStream(&ms), t);
    EXPECT_THROW(ZcReadStrWithLenFromStream(&ms), EReadError);  // nothing left

    // A length beyond the stream, up to the largest: refused before anything is allocated.
    for (uint32_t len : {4u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        TMemoryStream bad;
        WriteInt(&bad, int32_t(len));
        bad.WriteBuffer("abc", 3);
        bad.SetPosition(0);
        EXPECT_THROW(ZcReadStrWithLenFromStream(&bad), EReadError) << len;
    }
}

TEST(StreamStrings, RawWritersAndShortStrings)
{
    TMemoryStream ms;
    WriteShortStr(&ms, std::string(300, 'a'));
    // One length byte holds at most 255, so the 300 characters are cut to 255 and take 256 bytes
    // in all.
    EXPECT_EQ(ms.Size(), 256);
    EXPECT_EQ(ms.Bytes()[0], 255);
    ms.Clear();
    WriteShortStr(&ms, "");
    WriteInt(&ms, -2);
    WriteWord(&ms, 0x1234);
    WriteShortStr(&ms, "Name");
    // The size is given because the text starts with a zero byte: 1 for the empty string, 4 for
    // -2, 2 for the word, then 1 + 4 for "Name", 12 in all.
    EXPECT_EQ(bytes(ms), std::string("\0\xFE\xFF\xFF\xFF\x34\x12\x04Name", 12));

    const unsigned char* cursor = ms.Bytes().data();
    const unsigned char* end = cursor + ms.Bytes().size();
    // Starts non-empty, to show that reading an empty string clears the target.
    std::string s = "x";
    PReadShortStr(cursor, s);
    EXPECT_EQ(s, "");
    // The first read moved past the length byte; this steps over the 4-byte integer and the 2-byte
    // word.
    cursor += 6;
    PReadShortStr(cursor, end, s);
    EXPECT_EQ(s, "Name");
    EXPECT_EQ(cursor, end);

    // The bounded form refuses a string running past the end and leaves the cursor.
    const unsigned char cut[] = {5, 'a', 'b'};
    const unsigned char* c2 = cut;
    EXPECT_THROW(PReadShortStr(c2, cut + sizeof cut, s), EReadError);
    EXPECT_EQ(c2, cut);
    // An empty range has not even a length byte and is refused as well.
    EXPECT_THROW(PReadShortStr(c2, cut, s), EReadError);
}
