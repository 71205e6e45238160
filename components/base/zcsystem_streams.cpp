// Partial property images, form-image resource headers and small additions to component streaming.
#include "components/base/zcsystem_streams.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

// Writes and reads images of a component that hold only chosen properties, and offers small
// helpers for form resources and raw values. A partial image is an ordinary component image
// preceded by its byte count; _WritePropsToStream produces it by placing a temporary property
// filter on the writer. TMWriter and TPropReader leave out what the root component defines for
// itself, which depends on RootObject being set before streaming starts. The raw helpers store
// integers low byte first.
QOR_IMPLEMENT_CLASS(TMWriter, TWriter, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TPropReader, TReader, "Zcsystem") {}

namespace {

void putLE(unsigned char* b, uint32_t v, int n)
{
    // Takes the lowest byte first: 258 with n = 4 becomes 02 01 00 00.
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// ---- TMWriter and TPropReader ----------------------------------------------------------------

void TMWriter::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                              const TWriterProc& WriteData, bool HasData)
{
    // Only the root's own defined data is left out; an object nested in one of its properties
    // still writes its data. With no RootObject set, everything passes through.
    if (RootObject && DefiningObject() == static_cast<TPersistent*>(RootObject)) return;
    TWriter::DefineProperty(Name, ReadData, WriteData, HasData);
}

void TMWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                    const TStreamProc& WriteData, bool HasData)
{
    if (RootObject && DefiningObject() == static_cast<TPersistent*>(RootObject)) return;
    TWriter::DefineBinaryProperty(Name, ReadData, WriteData, HasData);
}

void TPropReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                 const TWriterProc& WriteData, bool HasData)
{
    // Mirrors TMWriter, so that the root is not offered defined data which such an image does not
    // carry.
    if (RootObject && DefiningObject() == static_cast<TPersistent*>(RootObject)) return;
    TReader::DefineProperty(Name, ReadData, WriteData, HasData);
}

void TPropReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                       const TStreamProc& WriteData, bool HasData)
{
    if (RootObject && DefiningObject() == static_cast<TPersistent*>(RootObject)) return;
    TReader::DefineBinaryProperty(Name, ReadData, WriteData, HasData);
}

// ---- partial property images -----------------------------------------------------------------

void WritePropsToStream(TStream* Stream, TComponent* Component, TStrings* PropNames)
{
    if (!Component) return;
    TMWriter writer(Stream);
    writer.RootObject = Component;
    writer.IgnoreChildren = true;
    _WritePropsToStream(&writer, Component, PropNames);
}

void _WritePropsToStream(TWriter* Writer, TComponent* Component, TStrings* PropNames)
{
    if (!Component || !Writer) return;
    // Repeated for each call because WriteStoredProps uses one writer for several components, and
    // the root test in TMWriter must follow the current one.
    if (auto* mw = dynamic_cast<TMWriter*>(Writer)) mw->RootObject = Component;

    // The properties of the component's class that are not named are not stored for this
    // write. The rule follows the property, not the object: another object sharing that
    // property information is treated alike, as when the class's stored flags are cleared.
    std::unordered_set<const TPropInfo*> hidden;
    // A null PropNames hides every property of the class, leaving an image without published
    // values of its own.
    for (const TPropInfo* p : Component->ClassType()->Properties())
        if (!PropNames || PropNames->IndexOf(p->Name) < 0) hidden.insert(p);

    auto savedFilter = Writer->PropertyFilter;
    // A filter already on the writer still decides about the properties not hidden here. Both are
    // captured by value, so the filter does not depend on these locals.
    Writer->PropertyFilter = [hidden, savedFilter](TPersistent* Instance, const TPropInfo* Prop) {
        if (hidden.count(Prop)) return false;
        return savedFilter ? savedFilter(Instance, Prop) : true;
    };
    try {
        TStream* s = Writer->Stream();
        int64_t start = Writer->Position();
        const unsigned char placeholder[4] = {0, 0, 0, 0};
        // Reserves room for the count, which is known only after the image has been written.
        Writer->Write(placeholder, 4);
        Writer->WriteDescendent(Component, nullptr);
        // Without the flush, the stream position could fall short of the image's end and the count
        // would be too small.
        Writer->FlushBuffer();
        int64_t end = s->Position();
        // With start 100 and end 350 the image has 246 bytes. That number goes to position 100,
        // and the stream returns to 350 so that later output follows the image. The stream must
        // therefore allow seeking.
        int64_t n = end - start - 4;
        if (n < 0 || n > int64_t(UINT32_MAX)) throw EWriteError("Stream write error");
        unsigned char count[4];
        putLE(count, uint32_t(n), 4);
        s->SetPosition(start);
        s->WriteBuffer(count, 4);
        s->SetPosition(end);
    } catch (...) {
        // The filter belongs to the caller's writer and must be put back on failure as well as on
        // success.
        Writer->PropertyFilter = savedFilter;
        throw;
    }
    Writer->PropertyFilter = savedFilter;
}

void ReadPropsFromStream(TStream* Stream, TComponent* Root)
{
    if (!Root) return;
    TPropReader reader(Stream);
    reader.RootObject = Root;
    unsigned char count[4];
    // Steps over the count so that the reader stands at the image; its value is not used here.
    reader.Read(count, 4);
    reader.ReadRootComponent(Root);
}

// ---- resource headers and classes ------------------------------------------------------------

bool SmartSkipResHeader(TStream* Stream, bool OnlyTest)
{
    const int64_t pos = Stream->Position();
    unsigned char buf[79];
    int64_t n = Stream->Read(buf, sizeof buf);
    bool result = n >= 2 && buf[0] == 0xFF && buf[1] == 0x0A;
    if (result && !OnlyTest) {
        // FF 0A, one byte, the name up to its NUL, a 2-byte flags word, a 4-byte size.
        const unsigned char* nul =
            n > 3 ? static_cast<const unsigned char*>(std::memchr(buf + 3, 0, size_t(n - 3))) : nullptr;
        // The 10 is 3 bytes before the name, its NUL, 2 flag bytes and 4 size bytes, so a name of
        // 6 characters gives a header of 16. The whole header must lie within the bytes read,
        // which limits the name to 69 characters.
        int64_t length = nul ? (nul - (buf + 3)) + 10 : -1;
        if (length < 0 || length > n) {
            Stream->SetPosition(pos);
            throw EReadError("Invalid stream format");
        }
        Stream->SetPosition(pos + length);
        return true;
    }
    // Reached when there is no header or only a test was asked for; the stream is left where it
    // was found.
    Stream->SetPosition(pos);
    return result;
}

TClass GetClassFromStream(TStream* Stream)
{
    const int64_t pos = Stream->Position();
    try {
        // Does nothing when there is no resource header, so a bare image works too.
        SmartSkipResHeader(Stream, false);
        TReader reader(Stream);
        reader.ReadSignature();
        uint8_t flags;
        int32_t childPos;
        reader.ReadPrefix(flags, childPos);
        std::string className = reader.ReadStr();
        // The call only looks ahead: the position is restored here and in the handler, so the
        // caller can read the same image afterwards.
        Stream->SetPosition(pos);
        return GetClass(className);
    } catch (...) {
        Stream->SetPosition(pos);
        throw;
    }
}

// ---- strings and raw values ------------------------------------------------------------------

void ZcWriteStrWithLenToStream(TStream* Stream, const std::string& S)
{
    if (S.size() > UINT32_MAX) throw EWriteError("Stream write error");
    unsigned char len[4];
    putLE(len, uint32_t(S.size()), 4);
    Stream->WriteBuffer(len, 4);
    if (!S.empty()) Stream->WriteBuffer(S.data(), int64_t(S.size()));
}

std::string ZcReadStrWithLenFromStream(TStream* Stream)
{
    unsigned char bytes[4];
    Stream->ReadBuffer(bytes, 4);
    int64_t n = int64_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24);
    // Compared with what is left before the string is allocated, so a corrupt length fails early.
    if (n > Stream->Remaining()) throw EReadError("Stream read error");
    std::string s(size_t(n), '\0');
    if (n) Stream->ReadBuffer(s.data(), n);
    return s;
}

void WriteShortStr(TStream* Stream, const std::string& S)
{
    // The length has to fit in one byte, so a longer string is cut to its first 255 bytes.
    unsigned char n = static_cast<unsigned char>(std::min<size_t>(S.size(), 255));
    Stream->WriteBuffer(&n, 1);
    if (n) Stream->WriteBuffer(S.data(), n);
}

void WriteInt(TStream* Stream, int32_t Value)
{
    unsigned char bytes[4];
    putLE(bytes, uint32_t(Value), 4);
    Stream->WriteBuffer(bytes, 4);
}

void WriteWord(TStream* Stream, uint16_t Value)
{
    unsigned char bytes[2];
    putLE(bytes, Value, 2);
    Stream->WriteBuffer(bytes, 2);
}

void PReadShortStr(const unsigned char*& Cursor, std::string& S)
{
    // The caller must ensure that the length byte and the text after it are readable. A length of
    // 3 moves the cursor by 4.
    size_t n = *Cursor;
    S.assign(reinterpret_cast<const char*>(Cursor + 1), n);
    Cursor += 1 + n;
}

void PReadShortStr(const unsigned char*& Cursor, const unsigned char* End, std::string& S)
{
    // The end test comes before the length byte is read. A length of 5 needs 6 bytes; with fewer
    // left, the cursor stays where it was.
    if (!Cursor || Cursor >= End || size_t(End - Cursor) < size_t(1) + *Cursor)
        throw EReadError("Stream read error");
    PReadShortStr(Cursor, S);
}
