// Loading and saving the buffer's text: whole files read at once, saves written beside the
// target and renamed over it, backups under names no other file shares.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/buffer/zcstring_session.h"

#include "components/base/zccommon_propfs.h"
#include "components/base/zcsystem_files.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void failWith(const std::string& what, int err)
{
    throw EFCreateError(what + ": " + std::strerror(err));
}

std::string folderOfPath(const std::string& p)
{
    const size_t s = p.find_last_of('/');
    return s == std::string::npos ? std::string(".") : (s == 0 ? std::string("/") : p.substr(0, s));
}

// The file a save really writes: a symbolic link is followed to its target (also a dangling
// one, whose target is created).
std::string resolveTarget(const std::string& Name)
{
    std::string cur = Name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::string buf(PATH_MAX, '\0');
        const ssize_t n = ::readlink(cur.c_str(), buf.data(), buf.size());
        if (n <= 0) return cur;
        buf.resize(size_t(n));
        cur = buf[0] == '/' ? buf : folderOfPath(cur) + "/" + buf;
    }
    throw EFCreateError("Cannot save " + Name + ": too many levels of symbolic links");
}

void writeAll(int fd, const std::string& bytes, const std::string& name)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = MemoSession().MemoWriteProc(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            failWith("Cannot write " + name, errno);
        }
        if (w == 0) failWith("Cannot write " + name, ENOSPC);
        done += size_t(w);
    }
}

std::string readWholeFile(const std::string& Name)
{
    const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Cannot open file \"" + Name + "\". " + std::strerror(errno));
    std::string bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            throw EFOpenError("Cannot read file \"" + Name + "\". " + std::strerror(e));
        }
        if (n == 0) break;
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------------

void TCustomMemoSource::LoadFromFile(const std::string& Name) { DoLoadFromFile(Name); }

void TCustomMemoSource::QuickLoadFromFile(const std::string& Name)
{
    QuickLoading = true;
    try {
        LoadFromFile(Name);
    } catch (...) {
        QuickLoading = false;
        throw;
    }
    QuickLoading = false;
}

void TCustomMemoSource::DoLoadFromFile(const std::string& Name) { LoadFromBytes(readWholeFile(Name)); }

void TCustomMemoSource::LoadFromStream(TStream* S)
{
    std::string bytes(size_t(S->Remaining()), '\0');
    if (!bytes.empty()) S->ReadBuffer(bytes.data(), int64_t(bytes.size()));
    LoadFromBytes(bytes);
}

void TCustomMemoSource::LoadFromBytes(const std::string& Bytes)
{
    TDecodedText d = DecodeDocument(Bytes);
    BeginUpdate(48);
    try {
        ClearAllLines();
        const bool quick = QuickLoading;
        QuickLoading = true;
        for (TLineText& l : d.Lines) Strings->Add(std::move(l));
        std::vector<TLineText>().swap(d.Lines);
        QuickLoading = quick;
        Encoding = d.Encoding;
        HasBOM = d.HasBOM;
        FinalNewline = d.FinalNewline;
        MixedLineEnds = d.MixedLineEnds;
        if (GetStrCount() > 0 || d.FinalNewline) OutFormat = d.LineEnd;
        SaveSwitchedEncoding = false;
        ReCalculateMaxLine();
        UpdateChanged(0, MaxInt);
        MemoState |= msFullNotification;
        ResetPositions();
        CaretPosition->SetPosition(0, 0);
    } catch (...) {
        EndUpdate();
        ClearUndoBuffer();
        throw;
    }
    EndUpdate();
    ClearUndoBuffer();
    SetModified(false);
    // The decoding's scratch memory goes back to the system, not only to the allocator.
    malloc_trim(0);
}

void TCustomMemoSource::LoadFromStrings(const TMemoLines& Lines)
{
    BeginUpdate(48);
    ResetPositions();
    ClearUndoBuffer();
    Strings->Clear();
    for (const TMemoString& l : Lines) Strings->Add(l);
    UpdateChanged(0, MaxInt);
    EndUpdate();
}

void TCustomMemoSource::LoadFromProp(TPersistent* Persistent, const std::string& PropName)
{
    if (!Persistent) {
        Clear();
        return;
    }
    TPropStream s(Persistent, DefaultOpenMode, PropName);
    LoadFromStream(&s);
}

void TCustomMemoSource::SaveToProp(TPersistent* Persistent, const std::string& PropName)
{
    if (!Persistent) return;
    // Opened for writing: the create mode's low bits would open it for reading, and a stream
    // open for reading never writes its text back.
    TPropStream s(Persistent, fmOpenWrite, PropName);
    SaveToStream(&s);
}

TMemoLines TCustomMemoSource::AssignLines(bool SelectionOnly)
{
    TMemoLines out;
    const bool exclude = HasOption(soExcludeReadOnlyLines);
    if (SelectionOnly) {
        const TMemoLines sel = GetSelectionLines(true);
        const int32_t top = GetSelectionRect().Top;
        for (size_t i = 0; i < sel.size(); ++i)
            if (!exclude || !GetLineReadOnly(top + int32_t(i))) out.push_back(sel[i]);
        return out;
    }
    for (int32_t i = 0; i < GetStrCount(); ++i)
        if (!exclude || !GetLineReadOnly(i)) out.push_back(GetStoredLine(i));
    return out;
}

// ---- saving ----------------------------------------------------------------------------------

std::string TCustomMemoSource::SaveToBytes()
{
    const TMemoLines lines = AssignLines(false);
    TTextEncoding enc = Encoding;
    bool bom = HasBOM;
    std::string bytes;
    SaveSwitchedEncoding = EncodeDocument(lines, OutFormat, FinalNewline, enc, bom, bytes);
    Encoding = enc;
    HasBOM = bom;
    return bytes;
}

void TCustomMemoSource::SaveToStream(TStream* S)
{
    const std::string bytes = SaveToBytes();
    if (!bytes.empty()) S->WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

std::string TCustomMemoSource::GetBackupName(const std::string& Name)
{
    std::string b = FileBakName(Name);
    if (OnGetBackupName) OnGetBackupName(this, Name, b);
    return b;
}

void TCustomMemoSource::SaveToFile(const std::string& Name) { DoSaveToFile(Name); }

void TCustomMemoSource::DoSaveToFile(const std::string& Name)
{
    const std::string target = resolveTarget(Name);
    const std::string bytes = SaveToBytes();
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t um = ::umask(0);
        ::umask(um);
        mode = 0666 & ~um;
    }
    const std::string temp = TempFileName(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        failWith("Cannot write " + temp, e);
    }
    try {
        writeAll(fd, bytes, target);
        (void)::fchmod(fd, mode);  // a file system without modes keeps its own
        if (::fsync(fd) != 0) failWith("Cannot write " + target, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        failWith("Cannot write " + target, e);
    }
    if (HasOption(soCreateBackups) && exists) {
        const std::string bak = GetBackupName(target);
        if (::access(bak.c_str(), F_OK) == 0 && ::unlink(bak.c_str()) != 0) {
            ::unlink(temp.c_str());
            throw Exception("Can't delete file " + bak);
        }
        // The backup is a second name of the old file, so the target never goes missing.
        if (::link(target.c_str(), bak.c_str()) != 0) {
            bool copied = false;
            try {
                const std::string old = readWholeFile(target);
                const int bfd = ::open(bak.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
                if (bfd >= 0) {
                    try {
                        writeAll(bfd, old, bak);
                        copied = ::fsync(bfd) == 0;
                    } catch (...) {}
                    copied = ::close(bfd) == 0 && copied;
                }
            } catch (...) {}
            if (!copied) {
                ::unlink(bak.c_str());
                ::unlink(temp.c_str());
                throw Exception("Can't rename file " + target + " to file " + bak);
            }
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // The new text stays in the temporary file.
        throw Exception("Can't rename file " + temp + " to file " + target);
    }
    const int dfd = ::open(folderOfPath(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool TCustomMemoSource::SaveWithQuestion()
{
    if (ObjectName.empty() || !Modified) return true;
    const int r = MemoSourceUI().AskSaveChanges(" Save changes to " + ObjectName + " ?");
    if (r == mrCancel) return false;
    if (r == mrYes) return Save();
    return true;
}
