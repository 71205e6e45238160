// Streams: memory, file and string streams and the component helpers of TStream.
#include "platform/classes/streams.h"

#include "platform/classes/filer.h"
#include "platform/heldfolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

// Byte streams over three kinds of storage (file handles, files opened by name, memory) share the
// same base helpers. Read, Write and Seek do the storage work and may fall short; ReadBuffer and
// WriteBuffer turn a short count into an exception, and the copy, resource header and memory load
// and save code is built on them. Components pass through a TReader or TWriter made for a single
// call, optionally behind a resource header whose size field is written as zero and patched once
// the data length is known.
QOR_IMPLEMENT_CLASS(TStream, TObject, "Classes") {}
QOR_IMPLEMENT_CLASS(THandleStream, TStream, "Classes") {}
QOR_IMPLEMENT_CLASS(TFileStream, THandleStream, "Classes") {}
QOR_IMPLEMENT_CLASS(TCustomMemoryStream, TStream, "Classes") {}
QOR_IMPLEMENT_CLASS(TMemoryStream, TCustomMemoryStream, "Classes") {}
QOR_IMPLEMENT_CLASS(TStringStream, TMemoryStream, "Classes") {}

// ---- TStream -------------------------------------------------------------------------------

int64_t TStream::Size()
{
    // Measures by seeking to the end and back, so the stream must be seekable and its position is
    // the same afterwards.
    int64_t pos = Seek(0, soCurrent);
    int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::SetSize(int64_t NewSize) { (void)NewSize; }

int64_t TStream::Remaining()
{
    int64_t r = Size() - Position();
    // A position past the end, which the memory streams permit, counts as nothing left rather than
    // a negative amount.
    return r > 0 ? r : 0;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    // A zero Count never reaches Read. When a short read throws, the bytes that did arrive have
    // already been consumed.
    if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count)
{
    // Zero means the whole source from its start, wherever it stood; any other Count copies from
    // the current position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    int64_t result = Count;
    char buf[65536];
    while (Count > 0) {
        // Copies in blocks of at most 65536 bytes: 150000 goes as 65536, 65536 and 18928.
        int64_t n = std::min<int64_t>(Count, sizeof buf);
        Source->ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        Count -= n;
    }
    return result;
}

TComponent* TStream::ReadComponent(TComponent* Instance)
{
    TReader reader(this);
    return reader.ReadRootComponent(Instance);
}

void TStream::WriteComponent(TComponent* Instance) { WriteDescendent(Instance, nullptr); }

void TStream::WriteDescendent(TComponent* Instance, TComponent* Ancestor)
{
    TWriter writer(this);
    writer.WriteDescendent(Instance, Ancestor);
}

TComponent* TStream::ReadComponentRes(TComponent* Instance)
{
    ReadResHeader();
    return ReadComponent(Instance);
}

void TStream::WriteComponentRes(const std::string& ResName, TComponent* Instance)
{
    WriteDescendentRes(ResName, Instance, nullptr);
}

void TStream::WriteDescendentRes(const std::string& ResName, TComponent* Instance, TComponent* Ancestor)
{
    // The order matters: the header leaves a gap for the size, and the fixup measures from that
    // gap to the position where the component ended.
    int64_t fixup = WriteResourceHeader(ResName);
    WriteDescendent(Instance, Ancestor);
    FixupResourceHeader(fixup);
}

int WriteResHeader(TStream* Stream, const std::string& Name, uint32_t Size)
{
    std::string name = UpperCase(Name);
    // The name is stored zero-terminated, so it is cut at an embedded zero; otherwise a reader
    // would stop there and take the rest for the header's tail.
    if (name.find('\0') != std::string::npos) name.resize(name.find('\0'));
    if (name.size() > 255) name.resize(255);
    unsigned char head[3] = {0xFF, 0x0A, 0x00};
    Stream->WriteBuffer(head, 3);
    Stream->WriteBuffer(name.c_str(), int64_t(name.size()) + 1);
    unsigned char tail[6] = {
        0x30, 0x10, uint8_t(Size), uint8_t(Size >> 8), uint8_t(Size >> 16), uint8_t(Size >> 24)};
    Stream->WriteBuffer(tail, 6);
    // 3 lead bytes, the name with its terminator, and 6 tail bytes: "ABC" makes 13.
    return int(name.size()) + 10;
}

int64_t TStream::WriteResourceHeader(const std::string& ResName)
{
    WriteResHeader(this, ResName, 0);
    // The size is the header's last four bytes, so this is the offset FixupResourceHeader needs.
    return Position() - 4;
}

void TStream::FixupResourceHeader(int64_t FixupInfo)
{
    int64_t end = Position();
    // The data starts just after the four-byte field. With the field at 9 and the end at 113, the
    // size is 113 - 9 - 4 = 100.
    int64_t size = end - FixupInfo - 4;
    uint32_t s = uint32_t(size);
    unsigned char b[4] = {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
    SetPosition(FixupInfo);
    WriteBuffer(b, 4);
    // Returns to the end so that later writes follow the data instead of overwriting it.
    SetPosition(end);
}

void TStream::ReadResHeader()
{
    unsigned char head[3];
    if (Read(head, 3) != 3 || head[0] != 0xFF || head[1] != 0x0A) throw EReadError("Invalid stream format");
    char c;
    int n = 0;
    do {
        // Allows 256 bytes including the terminator, matching the 255-character limit in
        // WriteResHeader. Reading one byte at a time consumes nothing beyond the name.
        if (Read(&c, 1) != 1 || ++n > 256) throw EReadError("Invalid stream format");
    } while (c != 0);
    unsigned char tail[6];
    if (Read(tail, 6) != 6) throw EReadError("Invalid stream format");
}

// ---- THandleStream / TFileStream -----------------------------------------------------------

int64_t THandleStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    int64_t done = 0;
    while (done < Count) {
        // A single read may deliver less than asked, so it repeats until Count is met, the input
        // ends or an error occurs; an interrupted call is retried. The caller gets the bytes read
        // so far.
        ssize_t n = ::read(handle_, static_cast<char*>(Buffer) + done, size_t(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    int64_t done = 0;
    while (done < Count) {
        ssize_t n = ::write(handle_, static_cast<const char*>(Buffer) + done, size_t(Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(handle_, off_t(Offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

void THandleStream::SetSize(int64_t NewSize)
{
    if (::ftruncate(handle_, off_t(NewSize)) != 0) throw EStreamError("Stream write error");
    // ftruncate does not move the file offset; left past the new end, the next write would leave a
    // gap of zeros.
    if (Position() > NewSize) SetPosition(NewSize);
}

namespace {

// Why the door did not open the name, as the stream's message: a plain error of the system in
// its words as ever; what stands at the name or on the way (another user's link, a pipe, a
// folder) in the door's.
std::string openRefusal(const std::string& name, const qor::platform::HeldName& at, const std::string& why,
                        int error)
{
    // The text comparison tells a system error from the door's own refusal, so it depends on the
    // exact wording that openLeaf and createLeaf put into why.
    const bool plain =
        at.ok() ? !at.link.foreign && why == std::string("cannot be opened: ") + std::strerror(error)
                : at.blockedAt.empty();
    if (plain) return "\"" + name + "\". " + std::strerror(at.ok() ? error : at.error);
    return "\"" + name + "\": it " + why;
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : THandleStream(-1), fileName_(FileName)
{
    bool create = (Mode & 0xFF00) == fmCreate;
    int flags = O_RDONLY;
    if (!create) {
        switch (Mode & 3) {
            case fmOpenWrite: flags = O_WRONLY; break;
            case fmOpenReadWrite: flags = O_RDWR; break;
            default: break;
        }
    }
    // Through the door: the person's own links are followed, another user's link on the way or
    // at the name is not, and only a regular file is opened, without blocking on a pipe.
    const qor::platform::HeldName at = qor::platform::holdName(FileName);
    std::string why;
    const int fd = create ? qor::platform::createLeaf(at, 0666, &why)
                          : qor::platform::openLeaf(at, flags, nullptr, &why);
    if (fd < 0) {
        const std::string reason = openRefusal(FileName, at, why, errno);
        if (create) throw EFCreateError("Cannot create file " + reason);
        throw EFOpenError("Cannot open file " + reason);
    }
    uint16_t share = Mode & 0x00F0;
    if (!create && (share == fmShareDenyWrite || share == fmShareExclusive)) {
        // Advisory: only our own programs honour it.
        int op = ((Mode & 3) == fmOpenRead && share == fmShareDenyWrite) ? LOCK_SH : LOCK_EX;
        // LOCK_NB refuses at once instead of waiting. The descriptor is closed by hand because the
        // destructor does not run when a constructor throws.
        if (::flock(fd, op | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            throw EFOpenError("Cannot open file \"" + FileName + "\". The file is in use by another process");
        }
    }
    handle_ = fd;
}

TFileStream::~TFileStream()
{
    if (handle_ >= 0) ::close(handle_);
}

// ---- memory streams ------------------------------------------------------------------------

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0 || pos_ >= int64_t(data_.size())) return 0;
    int64_t n = std::min<int64_t>(Count, int64_t(data_.size()) - pos_);
    std::memcpy(Buffer, data_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? pos_ : int64_t(data_.size());
    int64_t p = base + Offset;
    // Only the lower bound is clamped; a position beyond the end is kept, where Read returns 0 and
    // TMemoryStream::Write grows the data.
    if (p < 0) p = 0;
    pos_ = p;
    return pos_;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream)
{
    // Writes the whole content regardless of pos_.
    if (!data_.empty()) Stream->WriteBuffer(data_.data(), int64_t(data_.size()));
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName)
{
    TFileStream f(FileName, fmCreate);
    SaveToStream(&f);
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    int64_t end = pos_ + Count;
    // Growing fills any gap with zeros: with 10 bytes held and the position at 15, writing 5 makes
    // 20, with bytes 10 to 14 zero.
    if (end > int64_t(data_.size())) data_.resize(size_t(end));
    std::memcpy(data_.data() + pos_, Buffer, size_t(Count));
    pos_ = end;
    return Count;
}

void TMemoryStream::SetSize(int64_t NewSize)
{
    if (NewSize < 0) NewSize = 0;
    data_.resize(size_t(NewSize));
    if (pos_ > NewSize) pos_ = NewSize;
}

void TMemoryStream::Clear()
{
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    int64_t n = Stream->Size();
    // Reads into a separate buffer and swaps afterwards, so a failed read leaves the old content
    // in place.
    std::vector<unsigned char> d(size_t(n > 0 ? n : 0));
    if (n > 0) Stream->ReadBuffer(d.data(), n);
    data_.swap(d);
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

// Fills the data directly rather than through Write, so the position does not advance and reading
// begins at the first character.
TStringStream::TStringStream(const std::string& s) { data_.assign(s.begin(), s.end()); }

std::string TStringStream::ReadString(int64_t Count)
{
    // Asking for more than remains gives a shorter string, and a negative Count an empty one; the
    // position advances by what was read.
    int64_t n = std::min<int64_t>(Count, Remaining());
    std::string r(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) Read(r.data(), n);
    return r;
}
