// Tests of property streams and property file systems.
#include "components/base/zccommon_propfs.h"

#include "platform/classes/sysutils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Has one property for each case a property stream must tell apart: a string, a string list, a
// number and a list property whose value is null.
class TPropFsHost : public TComponent {
    QOR_CLASS(TPropFsHost)
public:
    explicit TPropFsHost(TComponent* AOwner) : TComponent(AOwner) {}
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    TStrings* GetLines() const { return lines_.get(); }
    // Copies the lines into the host's own list, so the caller keeps ownership of v.
    void SetLines(TStrings* v) { lines_->Assign(v); }
    int32_t GetCount() const { return count_; }
    void SetCount(int32_t v) { count_ = v; }
    TStrings* GetNoLines() const { return nullptr; }
    void SetNoLines(TStrings*) {}

private:
    std::string caption_ = "first";
    std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
    int32_t count_ = 0;
};

// Reads from the current position to the end, so it returns the full text only while the stream
// still stands at its start.
std::string readAll(TStream* s)
{
    std::string out(size_t(s->Size() - s->Position()), '\0');
    s->ReadBuffer(out.data(), int64_t(out.size()));
    return out;
}

void append(TStream* s, const std::string& text)
{
    // A stream opened for reading and writing already holds the old text; without this step the
    // new text would overwrite its beginning.
    s->Seek(0, soEnd);
    s->WriteBuffer(text.data(), int64_t(text.size()));
}

}  // namespace

QOR_IMPLEMENT_CLASS(TPropFsHost, TComponent, "TestPropFs")
{
    b.Str("Caption", &TPropFsHost::GetCaption, &TPropFsHost::SetCaption);
    b.Obj("Lines", &TPropFsHost::GetLines, &TPropFsHost::SetLines, &TStrings::StaticClass);
    b.Int("Count", &TPropFsHost::GetCount, &TPropFsHost::SetCount);
    b.Obj("NoLines", &TPropFsHost::GetNoLines, &TPropFsHost::SetNoLines, &TStrings::StaticClass);
}

TEST(PropStream, ReadWriteAndReadWriteModes)
{
    TPropFsHost host(nullptr);
    host.GetLines()->Add("one");
    host.GetLines()->Add("two");
    {
        // The host is checked only after the block has destroyed the stream, so the result holds
        // whether the property is set on writing or on closing.
        TPropStream s(&host, fmOpenRead, "Lines");
        EXPECT_EQ(readAll(&s), "one\r\ntwo\r\n");
        append(&s, "ignored\r\n");
    }
    EXPECT_EQ(host.GetLines()->Count(), 2);  // read-only: unchanged
    {
        TPropStream s(&host, fmOpenReadWrite, "Lines");
        append(&s, "three\r\n");
    }
    ASSERT_EQ(host.GetLines()->Count(), 3);
    EXPECT_EQ((*host.GetLines())[2], "three");
    {
        TPropStream s(&host, fmOpenWrite, "Caption");
        EXPECT_EQ(s.Size(), 0);  // write-only starts empty
        append(&s, "second");
    }
    EXPECT_EQ(host.GetCaption(), "second");
    {
        TPropStream s(&host, fmOpenWrite, "Lines");
        // Replaces all three lines because write-only mode starts empty; the missing line end
        // still makes one line.
        append(&s, "only");
    }
    EXPECT_EQ(host.GetLines()->Count(), 1);
}

TEST(PropStream, PropertiesOfOtherKindsAreRefused)
{
    TPropFsHost host(nullptr);
    // In order: a number, a list property that is null, a name the class doesn't publish, and no
    // name at all. All four give the same message.
    for (const char* name : {"Count", "NoLines", "Missing", ""}) {
        SCOPED_TRACE(name);
        try {
            TPropStream s(&host, fmOpenRead, name);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "Error in property stream");
        }
    }
    EXPECT_THROW(TPropStream(nullptr, fmOpenRead, "Caption"), Exception);
}

TEST(PropFileSystem, OneFileAndTheComponentItWatches)
{
    auto* host = new TPropFsHost(nullptr);
    TPropFileSystem fs(nullptr);
    fs.SetPropName("Caption");
    EXPECT_FALSE(fs.FileExists("x"));
    try {
        // The delete matters only if a stream is returned against expectation, so that it doesn't
        // leak.
        delete fs.GetFileStream("x", fmOpenRead);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Component doesn't exist");
    }
    fs.SetComponent(host);
    EXPECT_TRUE(fs.FileExists("any name"));
    EXPECT_EQ(fs.GetFileSystemLevel(), flOnlyGetStream);
    {
        // The caller owns the stream that GetFileStream returns.
        std::unique_ptr<TStream> s(fs.GetFileStream("", fmOpenRead));
        EXPECT_EQ(readAll(s.get()), "first");
    }
    fs.SetPropName("Count");
    // The file exists only while the property is of a kind that a stream can open, so a number
    // gives false and Lines gives true.
    EXPECT_FALSE(fs.FileExists(""));
    fs.SetPropName("Lines");
    EXPECT_TRUE(fs.FileExists(""));

    delete host;  // the file system forgets it
    EXPECT_EQ(fs.GetComponent(), nullptr);
    EXPECT_FALSE(fs.FileExists(""));
}

TEST(PropFileSystem, FilerIdNamesTheComponentNeverItsAddress)
{
    auto* host = new TPropFsHost(nullptr);
    TPropFileSystem fs(nullptr);
    fs.SetComponent(host);
    fs.SetPropName("Caption");
    const std::string ptr = fs.GetComponentPtr();
    // A '$' followed by eight characters. FindLiveComponent turns this text back into the
    // component while it is alive.
    ASSERT_EQ(ptr.size(), 9u);
    EXPECT_EQ(ptr[0], '$');
    EXPECT_EQ(fs.GetComponentPtr(), ptr);  // one name per component
    EXPECT_EQ(FindLiveComponent(ptr), host);

    const std::string id = GetFilerID(&fs);
    // Builds a second file system from the id. It is given back with ReleaseFileSystem, not
    // deleted.
    TFileSystem* shared = GetFileSystem(id);
    auto* copy = dynamic_cast<TPropFileSystem*>(shared);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent(), host);
    EXPECT_EQ(copy->GetPropName(), "Caption");

    delete host;
    EXPECT_EQ(FindLiveComponent(ptr), nullptr);
    // The rebuilt file system watches the component as well, so deleting the host clears its
    // reference too.
    EXPECT_EQ(copy->GetComponent(), nullptr);
    ReleaseFileSystem(shared);

    // An image naming a component that is gone reads back without one.
    TFileSystem* stale = GetFileSystem(id);
    EXPECT_EQ(static_cast<TPropFileSystem*>(stale)->GetComponent(), nullptr);
    ReleaseFileSystem(stale);

    TPropFileSystem bad(nullptr);
    // Text of the right form that names no living component must give null, not be used as an
    // address.
    bad.SetComponentPtr("$12345678");
    EXPECT_EQ(bad.GetComponent(), nullptr);
}
