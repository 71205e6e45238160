// Loading and saving the buffer's text: whole files read at once, saves written beside the
// target and renamed over it where the new file keeps everything the old one was (its other
// names, owner, group, mode, access control list and attributes: platform/fileidentity.h), else
// written in place; backups under names no other file shares. Every step works at the file's
// folder as it was held when the document was opened (platform/heldfolder.h), never at a name
// looked up again, so another user's link put on the way leads no save elsewhere. Every save
// keeps a record in the user's data folder while it runs (zcstring_saverecord.h), so that one
// cut short is found at the next start.
#include "components/editor/buffer/zcstring.h"
#include "components/editor/buffer/zcstring_encoding.h"
#include "components/editor/buffer/zcstring_saverecord.h"
#include "components/editor/buffer/zcstring_session.h"

#include "components/base/zccommon_propfs.h"
#include "components/base/zcsystem_files.h"
#include "foundation/pathprocessor.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/durablefile.h"
#include "platform/fileidentity.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

#include <fcntl.h>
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

// The path from the root, so that a record names the file from any working folder.
std::string absolutePath(const std::string& p)
{
    if (!p.empty() && p[0] == '/') return p;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return p;
    cwd.resize(std::strlen(cwd.c_str()));
    return (cwd == "/" ? std::string() : cwd) + "/" + p;
}

// The whole of an open file.
std::string readAllOf(int fd, const std::string& Name)
{
    std::string bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EFOpenError("Cannot read file \"" + Name + "\". " + std::strerror(errno));
        if (n == 0) return bytes;
        bytes.append(buf, size_t(n));
    }
}

// The whole file at the name, read through the door: the person's own links followed, another
// user's link refused, and only a regular file taken (a named pipe would wait for a writer).
std::string readWholeFile(const std::string& Name)
{
    const qor::platform::HeldName at = qor::platform::holdName(Name);
    std::string why = at.refusal;
    const int fd = at.ok() ? qor::platform::openLeaf(at, O_RDONLY, nullptr, &why) : -1;
    if (fd < 0) throw EFOpenError("Cannot open file \"" + Name + "\": it " + why + ".");
    std::string bytes;
    try {
        bytes = readAllOf(fd, Name);
    } catch (...) {
        ::close(fd);
        throw;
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

void TCustomMemoSource::LoadFromBytes(const std::string& Bytes) { LoadDecoded(DecodeDocument(Bytes)); }

void TCustomMemoSource::LoadDecoded(TDecodedText&& Decoded)
{
    TDecodedText d = std::move(Decoded);
    BeginUpdate(48);
    bool replaced = false;
    try {
        SetLinesFromText(std::move(d.Lines));
        replaced = true;
        // With one style every line follows OutFormat; with several each keeps its own.
        if (d.MixedLineEnds)
            for (int32_t i = 0; i < GetStrCount(); ++i) GetStringItem(i)->LineEnd = d.LineEnds[size_t(i)];
        Encoding = d.Encoding;
        HasBOM = d.HasBOM;
        FinalNewline = d.FinalNewline;
        MixedLineEnds = d.MixedLineEnds;
        BinaryContent = d.Binary;
        CutUnit = std::move(d.CutUnit);
        CutUnitEncoding = d.Encoding;
        BadUnitCount = d.BadUnits.size();
        BadUnitBits = d.BadUnits.empty() ? 0 : d.BadUnits.front().Bits;
        BadUnitLine = d.BadUnits.empty() ? 0 : d.BadUnits.front().Line;
        BadUnitColumn = d.BadUnits.empty() ? 0 : d.BadUnits.front().Column;
        if (GetStrCount() > 0 || d.FinalNewline) OutFormat = d.LineEnd;
        SaveSwitchedEncoding = false;
        ReCalculateMaxLine();
        UpdateChanged(0, MaxInt);
        MemoState |= msFullNotification;
        ResetPositions();
        CaretPosition->SetPosition(0, 0);
        for (TPosition* p : BadUnitEnds) delete p;
        BadUnitEnds.clear();
        for (const TBadUnit& u : d.BadUnits) {
            TPosition* end = CopyPosition(*CaretPosition);
            end->SetPosition(GetRelativeTabIndex(GetStoredText(u.Line), u.Column + 1), u.Line);
            BadUnitEnds.push_back(end);
        }
    } catch (...) {
        EndUpdate();
        // Undo records speak of the old lines: they go only with them.
        if (replaced) ClearUndoBuffer();
        throw;
    }
    EndUpdate();
    ClearUndoBuffer();
    SetModified(false);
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
    // The lines are read where they are kept; only the lines left out (read-only ones, when
    // those are not saved) need a list of the others.
    const bool exclude = HasOption(soExcludeReadOnlyLines);
    std::vector<int32_t> kept;
    std::vector<uint8_t> ends;
    const int32_t count = GetStrCount();
    if (exclude) {
        for (int32_t i = 0; i < count; ++i)
            if (!GetLineReadOnly(i)) kept.push_back(i);
    }
    const size_t saved = exclude ? kept.size() : size_t(count);
    ends.reserve(saved);
    for (size_t i = 0; i < saved; ++i) ends.push_back(GetStringItem(exclude ? kept[i] : int32_t(i))->LineEnd);
    TTextEncoding enc = Encoding;
    bool bom = HasBOM;
    std::string bytes;
    SaveSwitchedEncoding = EncodeDocument(
        saved, [&](size_t i) -> const TLineText& { return GetStoredText(exclude ? kept[i] : int32_t(i)); },
        ends, OutFormat, FinalNewline, enc, bom, bytes, enc == CutUnitEncoding ? CutUnit : std::string());
    Encoding = enc;
    HasBOM = bom;
    return bytes;
}

void TCustomMemoSource::SetOutFormat(TOutFormatType F)
{
    OutFormat = F;
    for (int32_t i = 0; i < GetStrCount(); ++i) GetStringItem(i)->LineEnd = 0;
}

std::string TCustomMemoSource::UneditedChanges() const
{
    if ((!MixedLineEnds && !BinaryContent) || Encoding != teWindows1252) return std::string();
    for (int32_t i = 0; i < GetStrCount(); ++i) {
        const TLineText& t = GetStoredText(i);
        for (size_t k = 0; k < t.size(); ++k)
            if (CharToCp1252(t[k]) < 0)
                return "The whole text has to be written as UTF-8, because it now holds characters "
                       "Windows-1252 (the file's encoding) cannot: every byte above 127 changes.";
    }
    return std::string();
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

namespace {

using qor::platform::HeldName;

// Every step works at the held folder, so nothing lands where the folder's name leads now; but
// a folder whose name leads elsewhere (another user swapped a folder on the way for a link) is
// not where the person will look for the file: the save stops and says so, the text stays in
// the buffer.
void refuseDriftedFolder(const HeldName& At, const std::string& Name)
{
    if (const std::string drift = At.folder.drift(); !drift.empty())
        throw EFCreateError("Cannot save " + Name + ": " + drift + ". Nothing was written.");
}

// Why this user may not remove or replace another user's entry at the leaf (st): in a sticky
// folder (a shared /tmp, an upload folder) only its owner may. " (what stands there belongs to
// user nobody, and only its owner may replace it in this folder)"; empty for any other reason.
std::string ownerOnlyWords(const HeldName& At, const struct stat& st, int error, const char* verb)
{
    struct stat folder;
    if ((error != EPERM && error != EACCES) || st.st_uid == ::geteuid() ||
        ::fstat(At.folder.fd(), &folder) != 0 || !(folder.st_mode & S_ISVTX))
        return std::string();
    return std::string(" (what stands there belongs to user ") + qor::platform::userName(st.st_uid) +
           ", and only its owner may " + verb + " it in this folder)";
}

// Keeps the old text of the file at At under Bak before a save changes the file: a second
// name of the old file where the new text comes as a new file, so that the file never goes
// missing; a copy where the file is written in place (a second name would take the new text
// too). Whatever stood at the backup's name is replaced, never written through.
void makeBackup(const HeldName& At, const HeldName& Bak, const std::string* oldText, mode_t mode)
{
    if (!Bak.ok()) failWith("Can't make the backup " + Bak.path + " (it " + Bak.refusal + ")", EPERM);
    struct stat st;
    if (qor::platform::statLeaf(Bak, &st) && ::unlinkat(Bak.folder.fd(), Bak.leaf.c_str(), 0) != 0) {
        const int e = errno;
        throw EFCreateError("Can't delete file " + Bak.path + ": " + std::strerror(e) +
                            ownerOnlyWords(Bak, st, e, "remove"));
    }
    if (!oldText && ::linkat(At.folder.fd(), At.leaf.c_str(), Bak.folder.fd(), Bak.leaf.c_str(), 0) == 0) return;
    std::string old;
    if (!oldText) {
        std::string why;
        const int fd = qor::platform::openLeaf(At, O_RDONLY, nullptr, &why);
        if (fd < 0) throw EFCreateError("Can't copy file " + At.path + " to file " + Bak.path + ": it " + why + ".");
        try {
            old = readAllOf(fd, At.path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    }
    qor::platform::HeldWrite copy;
    if (!copy.create(Bak, mode & 0777) || !copy.write(oldText ? *oldText : old) || !copy.commit())
        throw EFCreateError("Can't copy file " + At.path + " to file " + Bak.path + ": it " + copy.words() + ".");
}

// Opens the file at At for writing in place: only the very file looked at. The owner's own
// read-only file, which the person chose to save anyway, is made writable for as long as it
// takes to open it, its mode back at once.
int openInPlace(const HeldName& At, const struct stat& looked, std::string* why)
{
    int fd = qor::platform::openLeaf(At, O_WRONLY, &looked, why);
    if (fd >= 0 || errno != EACCES || looked.st_uid != ::geteuid()) return fd;
    const int path = ::openat(At.folder.fd(), At.leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (path < 0 || ::fstat(path, &st) != 0 || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino) {
        if (path >= 0) ::close(path);
        errno = EACCES;
        return -1;
    }
    // The file itself, through its descriptor: no name is looked up again.
    const std::string self = "/proc/self/fd/" + std::to_string(path);
    if (::chmod(self.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0) {
        fd = ::open(self.c_str(), O_WRONLY | O_CLOEXEC);
        const int e = fd < 0 ? errno : 0;
        (void)::chmod(self.c_str(), st.st_mode & 07777);
        errno = fd < 0 ? e : 0;
    }
    ::close(path);
    if (fd < 0) errno = EACCES;
    return fd;
}

// A file whose identity a new file cannot keep, or that may be written in a folder that may
// not: its old text is first kept in a copy in the user's data folder, with a record of the
// save, both on disk before the file's first byte is written; then the file is written in
// place. The copy and the record go once the file is written, or once the old text is back
// after a failure; when even that fails, the message names the copy, and the next start offers
// it. Touched is set once the file's own bytes may differ from its old text.
void saveInPlace(const HeldName& At, const std::string& bytes, const HeldName* Bak, bool& Touched)
{
    const std::string& target = At.path;
    std::string why;
    const int reader = qor::platform::openLeaf(At, O_RDONLY, nullptr, &why);
    if (reader < 0) throw EFCreateError("Cannot save " + target + ": it " + why + ".");
    struct stat looked;
    std::string old;
    try {
        if (::fstat(reader, &looked) != 0) failWith("Cannot read " + target, errno);
        old = readAllOf(reader, target);
    } catch (...) {
        ::close(reader);
        throw;
    }
    ::close(reader);
    if (Bak) makeBackup(At, *Bak, &old, looked.st_mode);
    TSaveRecord record;
    record.BeginInPlace(At, old, bytes);
    SaveReachedStep(SaveStepRecorded);
    const int fd = openInPlace(At, looked, &why);
    if (fd < 0) {
        const int e = errno;
        record.Finish();
        if (e == EPERM && !why.empty()) throw EFCreateError("Cannot write " + target + ": it " + why + ".");
        failWith("Cannot write " + target, e);
    }
    const TMemoWriteProc write = MemoSession().MemoWriteProc;
    Touched = true;
    if (!qor::platform::overwriteDurably(fd, bytes, write)) {
        const int e = errno;
        const bool restored = qor::platform::overwriteDurably(fd, old, write);
        ::close(fd);
        if (restored) {
            Touched = false;
            record.Finish();
            failWith("Cannot write " + target, e);
        }
        throw EFCreateError("Cannot write " + target + ": " + std::strerror(e) +
                            ". Its old text is kept in " + record.CopyPath() + ".");
    }
    if (qor::platform::durableCalls().close(fd) != 0) {
        const int e = errno;
        failWith("Cannot write " + target + " (its old text is kept in " + record.CopyPath() + ")", e);
    }
    SaveReachedStep(SaveStepWrittenInPlace);
    record.Finish();
}

}  // namespace

void TCustomMemoSource::DoSaveToFile(const std::string& Name)
{
    // A name that ends in a slash names a folder, never a file to write.
    if (!Name.empty() && Name.back() == '/') failWith("Cannot save " + Name, EISDIR);
    SaveToHeldFile(qor::platform::holdName(absolutePath(Name)), Name);
}

void TCustomMemoSource::SaveToHeldFile(const HeldName& At, const std::string& Name,
                                       const std::optional<std::pair<dev_t, ino_t>>& Known)
{
    if (!At.ok()) throw EFCreateError("Cannot save " + Name + ": it " + At.refusal + ".");
    refuseDriftedFolder(At, Name);
    // Another user's link at the name is followed never: the name itself is written, the link
    // replaced, when the person agreed to that; else the save is refused.
    const bool replaceLink = At.link.foreign && qor::platform::takeReplaceAgreement(At.link);
    if (At.link.foreign && !replaceLink)
        throw EFCreateError("Cannot save " + Name + ": \"" + At.path + "\" is " +
                            qor::platform::linkDescription(At.link) +
                            ". Nothing is written through another user's link unless you agree to it.");
    struct stat st;
    const bool standing = qor::platform::statLeaf(At, &st);
    if (standing && !replaceLink && !S_ISREG(st.st_mode))
        throw EFCreateError("Cannot save " + Name + ": \"" + At.path + "\" is " + qor::platform::kindInWords(st.st_mode) +
                            ", not a regular file.");
    const std::string bytes = SaveToBytes();
    // A link replaced is no file of the person's: the text comes as a new file renamed over
    // the name, which never opens the name nor keeps anything of the link's target.
    const bool exists = standing && !replaceLink;
    qor::platform::FileIdentity identity;
    if (exists) {
        const int fd = qor::platform::openLeaf(At, O_RDONLY, nullptr, nullptr);
        if (fd >= 0) {
            identity = qor::platform::readFileIdentity(fd);
            ::close(fd);
        } else {
            // A file this user may not read keeps its identity only by a write in place.
            identity.exists = true;
            identity.status = st;
            identity.attributesRead = false;
        }
    }
    // A save that fails before the file's own bytes are changed, or that put its old text back,
    // leaves the file as it was: the reason says so, so that nobody fears for the old text.
    bool touched = false;
    const auto save = [&] {
        // A second name put at the document's name is no file of the document's: writing it in
        // place would write whatever file it names.
        if (identity.exists && identity.status.st_nlink > 1 && Known &&
            (Known->first != identity.status.st_dev || Known->second != identity.status.st_ino))
            identity = qor::platform::FileIdentity{};
        const std::string& document = At.path;
        const std::string folder = At.folder.path();
        // The backup lies beside the file, in the held folder, unless a handler named another.
        HeldName bak;
        if (HasOption(soCreateBackups) && exists) {
            const std::string name = GetBackupName(document);
            if (folderOfPath(absolutePath(name)) == (folder.empty() ? "/" : folder)) {
                bak = At;
                bak.leaf = name.substr(name.rfind('/') + 1);
                bak.path = (folder.empty() ? std::string() : folder) + "/" + bak.leaf;
                bak.link = qor::platform::WriteTarget{};
            } else {
                bak = qor::platform::holdName(absolutePath(name));
            }
        }
        const HeldName* backup = bak.folder.held() || !bak.refusal.empty() ? &bak : nullptr;
        // Temporary files that saves of this document cut short left behind, holding part of a text.
        RemoveStaleSaveFiles(document);
        if (!qor::platform::newFileCanStandIn(identity)) {
            saveInPlace(At, bytes, backup, touched);
            return;
        }
        TSaveRecord record;
        std::string tempLeaf;
        const int fd = record.BeginReplace(At, bytes, exists ? st.st_uid : ::geteuid(), tempLeaf);
        if (fd < 0) {
            const int e = errno;
            record.Abandon();
            // A folder that cannot be written, and a file in it that can.
            if (identity.exists && (e == EACCES || e == EPERM) &&
                ::faccessat(At.folder.fd(), At.leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0) {
                saveInPlace(At, bytes, backup, touched);
                return;
            }
            failWith("Cannot save " + document + (exists ? "" : " (a new file in " + folder + ")"), e);
        }
        qor::platform::DurableFile file;
        file.adoptIn(At.folder.fd(), fd, tempLeaf);
        if (identity.exists && !qor::platform::giveIdentity(fd, identity)) {
            // Something of the file (an attribute, its group) does not go onto a new file.
            file.discard();
            record.Abandon();
            saveInPlace(At, bytes, backup, touched);
            return;
        }
        if (!identity.exists) {
            const mode_t um = ::umask(0);
            ::umask(um);
            (void)::fchmod(fd, 0666 & ~um);  // a file system without modes keeps its own
        }
        try {
            if (!file.write(bytes, MemoSession().MemoWriteProc) || !file.finish())
                failWith("Cannot write " + document, file.error());
            SaveReachedStep(SaveStepTempWritten);
            refuseDriftedFolder(At, Name);
            if (backup) makeBackup(At, *backup, nullptr, st.st_mode);
            SaveReachedStep(SaveStepRenaming);
            if (!file.renameOverIn(At.leaf)) {
                struct stat now;
                const std::string words = qor::platform::statLeaf(At, &now)
                                              ? ownerOnlyWords(At, now, file.error(), "replace")
                                              : std::string();
                throw EFCreateError("Cannot save " + document + ": " + std::strerror(file.error()) + words);
            }
            SaveReachedStep(SaveStepRenamed);
        } catch (...) {
            record.Abandon();
            throw;
        }
        record.Finish();
    };
    try {
        save();
    } catch (const EFCreateError& e) {
        if (!exists || touched) throw;
        std::string why = e.what();
        if (!why.empty() && why.back() != '.') why += '.';
        throw EFCreateError(why + " The file on disk still holds its old text.");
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
