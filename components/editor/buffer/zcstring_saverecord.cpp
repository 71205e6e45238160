// Records of saves in progress: writing them, and judging those a save cut short left behind.
#include "components/editor/buffer/zcstring_saverecord.h"

#include "components/editor/buffer/zcstring_session.h"
#include "foundation/pathprocessor.h"
#include "platform/classes/sysutils.h"
#include "platform/durablefile.h"
#include "platform/fileidentity.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

const char RecordHeader[] = "qor save record 1";
const char RecordEnd[] = "end";
const char RecordSuffix[] = ".record";
const char CopySuffix[] = ".old";
const char DamagedSuffix[] = ".damaged";
const char ReplacedSuffix[] = ".replaced";
// What a record says of a document that was not there.
const char NoDocument[] = "none";
const char TempInfix[] = ".qor-save-";
const char TempSuffix[] = ".tmp";
const char KindInPlace[] = "in-place";
const char KindReplace[] = "replace";
// Random letters that tell the files of one save from those of another.
const size_t IdLength = 6;
// The longest part of a document's name that names its files: a name in the folder stays within
// the 255 bytes a file name may have, with the longest suffix added.
const size_t MaxStemLength = 200;
// Tries at a fresh name before a save gives up.
const int NameTries = 100;
// How much of a file is read at a time while it is compared.
const size_t ReadChunk = 1 << 16;

[[noreturn]] void failWith(const std::string& what, int err)
{
    throw EFCreateError(what + ": " + std::strerror(err));
}

std::string nameOf(const std::string& p)
{
    const size_t s = p.find_last_of('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The document's name, cut to MaxStemLength bytes at the start of a character.
std::string stemOf(const std::string& document)
{
    std::string stem = nameOf(document);
    if (stem.size() <= MaxStemLength) return stem;
    size_t cut = MaxStemLength;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    return stem.substr(0, cut);
}

// What a record says.
struct TRecord {
    std::string kind, document, file;
    // A normal save: the document's identity and time of change as the save began, so that a
    // document changed since is told from the one the save meant to replace.
    std::string before;
    // The device and file number of the document's folder as the save began ("DEV:INO"), and
    // for a save in place those of the document itself: a put-back goes only there. Empty in
    // records written before they were kept.
    std::string folder, identity;
    uint64_t size = 0, hash = 0;
    long long owner = -1;
};

std::string recordText(const TRecord& r)
{
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
    return std::string(RecordHeader) + "\nkind " + r.kind + "\ndocument " + EscapeRecordLine(r.document) +
           "\nfile " + EscapeRecordLine(r.file) + "\nsize " + std::to_string(r.size) + "\nhash " + hash +
           "\nowner " + std::to_string(r.owner) + "\n" +
           (r.before.empty() ? "" : "before " + r.before + "\n") +
           (r.folder.empty() ? "" : "folder " + r.folder + "\n") +
           (r.identity.empty() ? "" : "identity " + r.identity + "\n") + RecordEnd + "\n";
}

// The whole of a small file; false when it cannot be read.
bool readSmallFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    const size_t limit = 1 << 20;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > limit) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

// A record as written in full; false for a record cut short or not ours.
bool parseRecord(const std::string& path, TRecord& r)
{
    std::string text;
    std::vector<std::pair<std::string, std::string>> fields;
    if (!readSmallFile(path, text) || !ParseRecordLines(text, RecordHeader, fields)) return false;
    for (const auto& [key, value] : fields) {
        if (key == "kind")
            r.kind = value;
        else if (key == "document")
            r.document = UnescapeRecordLine(value);
        else if (key == "file")
            r.file = UnescapeRecordLine(value);
        else if (key == "size")
            r.size = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "hash")
            r.hash = std::strtoull(value.c_str(), nullptr, 16);
        else if (key == "owner")
            r.owner = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "before")
            r.before = value;
        else if (key == "folder")
            r.folder = value;
        else if (key == "identity")
            r.identity = value;
    }
    return (r.kind == KindInPlace || r.kind == KindReplace) && !r.document.empty() && !r.file.empty();
}

}  // namespace

bool FileSizeAndHash(const std::string& path, uint64_t& size, uint64_t& hash)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    TTextHash h;
    size = 0;
    std::string buf(ReadChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        h.Add(buf.data(), size_t(n));
        size += uint64_t(n);
    }
    ::close(fd);
    hash = h.Value();
    return true;
}

namespace {

bool readAll(int fd, std::string& bytes, int& err)
{
    bytes.clear();
    std::string buf(ReadChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) return true;
        bytes.append(buf.data(), size_t(n));
    }
}

bool readWhole(const std::string& path, std::string& bytes, int& err)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    const bool read = readAll(fd, bytes, err);
    ::close(fd);
    return read;
}

using qor::platform::HeldName;

std::string identityOf(const struct stat& st)
{
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The document as a put-back reaches it: its name resolved through the door (no link of
// another user followed, on the way or at the name), in the folder the save wrote in, and what
// stands at the name now.
struct TPlace {
    HeldName name;
    bool exists = false;
    struct stat st {};
    // Why no text goes to the document, a clause after its name ("is now a symbolic link of
    // user nobody to ..."); empty when it may.
    std::string refusal;
    // The refusal is the folder's: nothing in it can be reached (no temporary file either).
    bool folderRefused = false;
};

// The record's document as the name reaches it. A save in place is put back only into the very
// file it wrote; any save only into the folder it wrote in.
TPlace placeAt(const HeldName& name, const TRecord& r)
{
    TPlace p;
    p.name = name;
    p.folderRefused = true;
    if (!p.name.ok()) {
        p.refusal = p.name.refusal.empty() ? "cannot be reached" : p.name.refusal;
        return p;
    }
    struct stat folder;
    if (!r.folder.empty() && (::fstat(p.name.folder.fd(), &folder) != 0 || identityOf(folder) != r.folder)) {
        p.refusal = "is no longer in the folder the save wrote in: \"" + p.name.folder.path() +
                    "\" is now another folder";
        return p;
    }
    p.folderRefused = false;
    if (p.name.link.foreign) {
        p.refusal = "is now " + qor::platform::linkDescription(p.name.link) +
                    ", and no file is reached through another user's link";
        return p;
    }
    if (!qor::platform::statLeaf(p.name, &p.st)) {
        if (errno != ENOENT) p.refusal = std::string("cannot be looked at: ") + std::strerror(errno);
        return p;
    }
    p.exists = true;
    if (!S_ISREG(p.st.st_mode))
        p.refusal = "is now " + qor::platform::entryInWords(p.name, p.st) + ", not a regular file";
    else if (r.kind == KindInPlace && !r.identity.empty() && identityOf(p.st) != r.identity)
        p.refusal = "is no longer the file the save wrote: another file was put in its place";
    return p;
}

// Where the record's document is now.
TPlace placeOf(const TRecord& r) { return placeAt(qor::platform::holdName(r.document), r); }

// The document's device, file number, size and time of change: a write or a file renamed over
// it changes one of them. NoDocument when it is not there; empty when it cannot be told.
std::string documentState(const TPlace& place)
{
    if (!place.name.ok() || !place.refusal.empty()) return std::string();
    if (!place.exists) return NoDocument;
    const struct stat& st = place.st;
    return identityOf(st) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// True unless the document is as the record saw it when the save began (a record that did not
// see it counts as changed: Yes then keeps what the document holds).
bool documentChanged(const TRecord& r, const TPlace& place)
{
    const std::string now = documentState(place);
    return r.before.empty() || now.empty() || now != r.before;
}

// The document opened through the door for reading: only the very regular file the place saw.
int openDocument(const TPlace& place, const std::string& document)
{
    std::string why;
    const int fd = qor::platform::openLeaf(place.name, O_RDONLY, &place.st, &why);
    if (fd < 0) throw EFCreateError("Cannot read " + document + ": it " + why);
    return fd;
}

// The size and hash of what the document holds; false when it cannot be read through the door.
bool documentSizeAndHash(const TPlace& place, uint64_t& size, uint64_t& hash)
{
    if (!place.refusal.empty() || !place.exists) return false;
    const int fd = qor::platform::openLeaf(place.name, O_RDONLY, &place.st, nullptr);
    if (fd < 0) return false;
    std::string bytes;
    int err = 0;
    const bool read = readAll(fd, bytes, err);
    ::close(fd);
    if (!read) return false;
    size = bytes.size();
    hash = TextHash(bytes);
    return true;
}

// Keeps what the document holds now in a new file base (or base-2, ...) before it is written
// over; answers its path, or empty when there is no document.
std::string keepDocument(const TPlace& place, const std::string& document, const std::string& base)
{
    if (!place.exists) return std::string();
    std::string now, kept;
    int err = 0;
    const int fd = openDocument(place, document);
    const bool read = readAll(fd, now, err);
    ::close(fd);
    if (!read) failWith("Cannot read " + document, err);
    qor::platform::DurableFile file;
    bool made = false;
    for (int i = 1; i <= NameTries && !made; ++i) {
        kept = i == 1 ? base : base + "-" + std::to_string(i);
        made = file.create(kept, 0600);
        if (!made && file.error() != EEXIST) break;
    }
    if (!made) failWith("Cannot keep what " + document + " holds now", file.error());
    if (!file.write(now, MemoSession().MemoWriteProc) || !file.finish())
        failWith("Cannot write " + kept, file.error());
    file.keep();
    qor::platform::syncFolder(folderOfPath(kept));
    return kept;
}

// Writes the text into the document in place, the very file the place saw (made anew in the
// held folder when it is gone), on disk when this returns; throws with the reason.
void writeDocument(const TPlace& place, const std::string& document, const std::string& text)
{
    if (!place.exists) {
        std::string why;
        if (!qor::platform::writeWholeAt(place.name, text, 0666, &why))
            throw EFCreateError("Cannot write " + document + ": it " + why);
        return;
    }
    std::string why;
    const int fd = qor::platform::openLeaf(place.name, O_WRONLY, &place.st, &why);
    if (fd < 0) throw EFCreateError("Cannot write " + document + ": it " + why);
    if (!qor::platform::overwriteDurably(fd, text, MemoSession().MemoWriteProc)) {
        const int e = errno;
        ::close(fd);
        failWith("Cannot write " + document, e);
    }
    if (qor::platform::durableCalls().close(fd) != 0) failWith("Cannot write " + document, errno);
}

// A temporary file of a normal save as the save made it: a regular file with one link beside its
// document (in the held folder), named for the record's save, owned by this user or given to the
// document's owner.
bool isOurTempFile(const std::string& recordPath, const TRecord& r, const HeldName& temp, struct stat& st)
{
    if (!qor::platform::statLeaf(temp, &st) || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_uid != ::geteuid() && static_cast<long long>(st.st_uid) != r.owner) return false;
    if (folderOfPath(r.file) != folderOfPath(r.document)) return false;
    // "<stem>.<id>.record" and "<stem>.qor-save-<id>.tmp"
    const std::string recordName = nameOf(recordPath);
    const size_t idEnd = recordName.size() - (sizeof RecordSuffix - 1);
    if (idEnd < IdLength + 1) return false;
    const std::string id = recordName.substr(idEnd - IdLength, IdLength);
    return endsWith(nameOf(r.file), std::string(TempInfix) + id + TempSuffix);
}

// Notes in the record where the save writes (the held folder At), as a put-back will look for
// it: the document's folder, and for a save in place the document itself; for a normal save,
// the document as the save found it.
void noteWhere(TRecord& r, const HeldName& At)
{
    const TPlace place = placeAt(At, r);
    struct stat folder;
    if (place.folderRefused || ::fstat(place.name.folder.fd(), &folder) != 0) return;
    r.folder = identityOf(folder);
    if (r.kind == KindInPlace && place.exists && place.refusal.empty()) r.identity = identityOf(place.st);
    if (r.kind == KindReplace) r.before = documentState(place);
}

// The records' folder, locked for a review: exclusive, not waiting; -1 when another process
// saves or there is no folder.
int lockForReview(const std::string& folder, bool wait)
{
    if (folder.empty()) return -1;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> recordPaths(const std::string& folder)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (endsWith(name, RecordSuffix)) out.push_back(folder + "/" + name);
    }
    ::closedir(d);
    return out;
}

// The copy of an in-place save belongs to its record by name.
std::string copyOfRecord(const std::string& recordPath)
{
    return recordPath.substr(0, recordPath.size() - (sizeof RecordSuffix - 1)) + CopySuffix;
}

enum class TJudgement { Remove, RemoveRecordOnly, Ask, Keep };

// The temporary file of a normal save, through the held folder of its document.
HeldName tempOf(const TRecord& r, const TPlace& place)
{
    return qor::platform::besideName(place.name, nameOf(r.file));
}

TJudgement judgeReplace(const std::string& recordPath, const TRecord& r, const TPlace& place)
{
    // The folder cannot be reached as the save left it: the person is told, nothing goes.
    if (place.folderRefused) return TJudgement::Ask;
    const HeldName temp = tempOf(r, place);
    struct stat st;
    if (!temp.ok() || !qor::platform::statLeaf(temp, &st))
        return temp.ok() && errno == ENOENT ? TJudgement::RemoveRecordOnly : TJudgement::Keep;
    if (!isOurTempFile(recordPath, r, temp, st)) return TJudgement::RemoveRecordOnly;
    if (uint64_t(st.st_size) != r.size) return TJudgement::Remove;
    const int fd = qor::platform::openLeaf(temp, O_RDONLY, &st, nullptr);
    if (fd < 0) return TJudgement::Keep;
    std::string bytes;
    int err = 0;
    const bool read = readAll(fd, bytes, err);
    ::close(fd);
    if (!read) return TJudgement::Keep;
    return bytes.size() == r.size && TextHash(bytes) == r.hash ? TJudgement::Ask : TJudgement::Remove;
}

// Removes the temporary file of a normal save in its held folder.
void removeTemp(const TRecord& r, const TPlace& place)
{
    const HeldName temp = tempOf(r, place);
    if (temp.ok()) ::unlinkat(temp.folder.fd(), temp.leaf.c_str(), 0);
}

}  // namespace

// ---- names and lines of records -----------------------------------------------------------

std::string SaveRecordId()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[IdLength];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
        // No random source: the clock and the process, which O_EXCL makes safe all the same.
        static unsigned counter = 0;
        unsigned long long v = static_cast<unsigned long long>(std::time(nullptr)) * 1000003ull +
                               static_cast<unsigned long long>(getpid()) * 7919ull + ++counter;
        for (unsigned char& r : raw) {
            r = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string id;
    for (unsigned char r : raw) id += letters[r % (sizeof letters - 1)];
    return id;
}

std::string EscapeRecordLine(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string UnescapeRecordLine(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            out += s[i + 1] == 'n' ? '\n' : s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseRecordLines(const std::string& Text, const char* Header,
                      std::vector<std::pair<std::string, std::string>>& Fields)
{
    Fields.clear();
    bool header = false;
    for (size_t at = 0; at < Text.size();) {
        const size_t nl = Text.find('\n', at);
        if (nl == std::string::npos) return false;  // the last line is cut
        const std::string line = Text.substr(at, nl - at);
        at = nl + 1;
        if (!header) {
            if (line != Header) return false;
            header = true;
            continue;
        }
        if (line == RecordEnd) return true;
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) return false;
        Fields.emplace_back(line.substr(0, sp), line.substr(sp + 1));
    }
    return false;
}

// ---- the hash --------------------------------------------------------------------------------

namespace {
inline uint64_t mixWord(uint64_t state, uint64_t word)
{
    state ^= word;
    state *= 0xFF51AFD7ED558CCDull;
    return state ^ (state >> 32);
}
}  // namespace

// Four lanes of eight bytes each, so that the multiplications of a block do not wait for each
// other (about four times the speed of one lane).
void TTextHash::block(const char* Data)
{
    for (int lane = 0; lane < Lanes; ++lane) {
        uint64_t w;
        std::memcpy(&w, Data + 8 * lane, 8);
        state_[lane] = mixWord(state_[lane], w);
    }
}

void TTextHash::Add(const char* Data, size_t Count)
{
    length_ += Count;
    size_t i = 0;
    if (pendingBytes_ > 0) {
        const size_t take = std::min(Count, BlockBytes - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, Data, take);
        pendingBytes_ += take;
        i = take;
        if (pendingBytes_ < BlockBytes) return;
        block(pending_);
        pendingBytes_ = 0;
    }
    for (; i + BlockBytes <= Count; i += BlockBytes) block(Data + i);
    std::memcpy(pending_, Data + i, Count - i);
    pendingBytes_ = Count - i;
}

uint64_t TTextHash::Value() const
{
    uint64_t h = length_;
    for (int lane = 0; lane < Lanes; ++lane) h = mixWord(h, state_[lane]);
    for (size_t i = 0; i < pendingBytes_; ++i)
        h = mixWord(h, static_cast<unsigned char>(pending_[i]) + (uint64_t(i) << 8));
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

uint64_t TextHash(const std::string& Bytes)
{
    TTextHash h;
    h.Add(Bytes.data(), Bytes.size());
    return h.Value();
}

// ---- writing ---------------------------------------------------------------------------------

void SaveReachedStep(int Step)
{
    if (MemoSession().SaveStepProc) MemoSession().SaveStepProc(Step);
}

std::string SaveRecordFolder()
{
    const std::string& folder = MemoSession().SaveRecordsFolder;
    if (folder.empty()) return std::string();
    return qor::platform::makeFolders(folder, 0700) ? folder : std::string();
}

namespace {
// The records' folder when it is there; a look for records makes none.
std::string existingRecordFolder()
{
    const std::string& folder = MemoSession().SaveRecordsFolder;
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    return folder;
}
}  // namespace

TSaveRecord::~TSaveRecord() { unlockFolder(); }

bool TSaveRecord::lockFolder()
{
    if (folderFd_ >= 0) return true;
    folder_ = SaveRecordFolder();
    if (folder_.empty()) return false;
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) return false;
    // A review holds the lock only while it looks at files, never while it asks the person.
    while (::flock(folderFd_, LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        ::close(folderFd_);
        folderFd_ = -1;
        return false;
    }
    return true;
}

void TSaveRecord::unlockFolder()
{
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

void TSaveRecord::BeginInPlace(const HeldName& At, const std::string& OldText, const std::string& NewText)
{
    const std::string& Document = At.path;
    const std::string cannot =
        "Cannot save " + Document + " (its folder cannot be written) and cannot keep a copy of it";
    if (!lockFolder()) failWith(cannot + " in the user's data folder", errno ? errno : ENOENT);
    const std::string stem = folder_ + "/" + stemOf(Document) + ".";
    qor::platform::DurableFile record;
    bool made = false;
    for (int i = 0; i < NameTries && !made; ++i) {
        record_ = stem + SaveRecordId() + RecordSuffix;
        made = record.create(record_, 0600);
        if (!made && record.error() != EEXIST) break;
    }
    if (!made) {
        record_.clear();
        failWith(cannot + " in " + folder_, record.error());
    }
    copy_ = copyOfRecord(record_);
    // What could not be written is named before Finish forgets it, and said to be the data
    // folder's, so that nobody looks for the fault on the document's disk.
    auto failedInDataFolder = [&](const std::string& file, const char* what, int error) {
        Finish();
        failWith("Cannot save " + Document + ": cannot write " + file + ", " + what +
                     " kept in the user's data folder while it is saved (the document was not changed)",
                 error);
    };
    // The record is there (empty) before the copy, so that no copy is ever without one.
    qor::platform::DurableFile copy;
    if (!copy.create(copy_, 0600)) {
        Finish();
        failWith(cannot + " in " + folder_, copy.error());
    }
    if (!copy.write(OldText, MemoSession().MemoWriteProc) || !copy.finish()) {
        const std::string copyName = copy_;
        failedInDataFolder(copyName, "the copy of its old text", copy.error());
    }
    copy.keep();
    TRecord r;
    r.kind = KindInPlace;
    r.document = Document;
    r.file = copy_;
    r.size = NewText.size();
    r.hash = TextHash(NewText);
    r.owner = static_cast<long long>(::geteuid());
    noteWhere(r, At);
    if (!record.write(recordText(r), MemoSession().MemoWriteProc) || !record.finish()) {
        const std::string recordName = record_;
        failedInDataFolder(recordName, "the record of the save", record.error());
    }
    record.keep();
    if (::fsync(folderFd_) != 0) {
        const int e = errno;
        const std::string recordName = record_;
        failedInDataFolder(recordName, "the record of the save", e);
    }
}

int TSaveRecord::BeginReplace(const HeldName& At, const std::string& NewText, uid_t Owner,
                              std::string& TempLeaf)
{
    if (!At.folder.held()) {
        errno = EBADF;
        return -1;
    }
    const std::string stem = stemOf(At.path);
    const std::string& folder = At.folder.path();
    const bool recorded = lockFolder();
    TRecord r;
    r.kind = KindReplace;
    r.document = At.path;
    r.size = NewText.size();
    r.hash = recorded ? TextHash(NewText) : 0;
    r.owner = static_cast<long long>(Owner);
    noteWhere(r, At);
    for (int i = 0; i < NameTries; ++i) {
        const std::string id = SaveRecordId();
        TempLeaf = stem + TempInfix + id + TempSuffix;
        if (recorded) {
            // The record is written in full before the file it names is made.
            record_ = folder_ + "/" + stem + "." + id + RecordSuffix;
            qor::platform::DurableFile record;
            if (!record.create(record_, 0600)) {
                record_.clear();
                if (record.error() == EEXIST) continue;
            } else {
                r.file = folder + "/" + TempLeaf;
                if (record.write(recordText(r), MemoSession().MemoWriteProc) && record.finish(false))
                    record.keep();
                else
                    record_.clear();  // a full data folder does not stop the save; it only goes unrecorded
            }
        }
        // Made at the held folder itself: a folder on the way that another user swapped for a
        // link since the name was chosen leads the file nowhere else, and nothing at the name
        // is followed.
        const int fd = ::openat(At.folder.fd(), TempLeaf.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        const int e = errno;
        if (!record_.empty()) ::unlink(record_.c_str());
        record_.clear();
        if (e != EEXIST) {
            errno = e;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void TSaveRecord::Finish()
{
    // The copy goes first: a record without its copy is judged by the document alone.
    if (!copy_.empty()) ::unlink(copy_.c_str());
    if (!record_.empty()) ::unlink(record_.c_str());
    copy_.clear();
    record_.clear();
    unlockFolder();
}

// ---- judging ---------------------------------------------------------------------------------

std::vector<TUnfinishedSave> ReviewUnfinishedSaves()
{
    std::vector<TUnfinishedSave> ask;
    const std::string folder = existingRecordFolder();
    const int lock = lockForReview(folder, false);
    if (lock < 0) return ask;
    for (const std::string& path : recordPaths(folder)) {
        TRecord r;
        if (!parseRecord(path, r)) {
            // Cut short while it was written: the save had not touched the document yet. A copy
            // by the record's name is the old text of a document that still holds it.
            const std::string copy = copyOfRecord(path);
            std::string text;
            if (!readSmallFile(path, text)) continue;
            const size_t head = std::min(text.size(), sizeof RecordHeader - 1);
            if (text.compare(0, head, RecordHeader, head) != 0) continue;  // not a record of ours
            ::unlink(copy.c_str());
            ::unlink(path.c_str());
            continue;
        }
        const TPlace place = placeOf(r);
        if (r.kind == KindReplace) {
            switch (judgeReplace(path, r, place)) {
                case TJudgement::Remove:
                    removeTemp(r, place);
                    ::unlink(path.c_str());
                    break;
                case TJudgement::RemoveRecordOnly: ::unlink(path.c_str()); break;
                case TJudgement::Ask:
                    ask.push_back({TUnfinishedSave::usNewText, path, r.document, r.file,
                                   documentChanged(r, place), place.refusal});
                    break;
                case TJudgement::Keep: break;
            }
            continue;
        }
        // In place: the copy must be the one named after the record.
        if (r.file != copyOfRecord(path)) continue;
        uint64_t docSize = 0, docHash = 0;
        const bool docRead = documentSizeAndHash(place, docSize, docHash);
        if (docRead && docSize == r.size && docHash == r.hash) {
            // The save wrote all of the new text.
            ::unlink(r.file.c_str());
            ::unlink(path.c_str());
            continue;
        }
        struct stat st;
        if (::lstat(r.file.c_str(), &st) != 0) {
            if (errno == ENOENT)
                ask.push_back({TUnfinishedSave::usCopyGone, path, r.document, r.file, false, place.refusal});
            continue;
        }
        uint64_t copySize = 0, copyHash = 0;
        if (docRead && FileSizeAndHash(r.file, copySize, copyHash) && copySize == docSize &&
            copyHash == docHash) {
            // The document still holds its old text.
            ::unlink(r.file.c_str());
            ::unlink(path.c_str());
            continue;
        }
        ask.push_back({TUnfinishedSave::usInPlace, path, r.document, r.file, false, place.refusal});
    }
    ::close(lock);
    return ask;
}

std::string RestoreUnfinishedSave(const TUnfinishedSave& Save)
{
    const int lock = lockForReview(folderOfPath(Save.Record), true);
    if (lock < 0) failWith("Cannot put back the text of " + Save.Document, errno ? errno : ENOENT);
    struct TUnlock {
        int fd;
        ~TUnlock() { ::close(fd); }
    } unlock{lock};
    TRecord r;
    if (::access(Save.Record.c_str(), F_OK) != 0 || !parseRecord(Save.Record, r))
        failWith("Cannot put back the text of " + Save.Document, ENOENT);
    // Looked at again now, through the door: the person may have taken a while, and what stands
    // at the name may have changed meanwhile.
    const TPlace place = placeOf(r);
    if (!place.refusal.empty())
        throw EFCreateError("The text is not put back: " + Save.Document + " " + place.refusal + ".");
    const std::string stem = Save.Record.substr(0, Save.Record.size() - (sizeof RecordSuffix - 1));
    std::string kept;
    if (Save.Kind == TUnfinishedSave::usNewText) {
        // A document changed since the save began is kept before the new text takes its place.
        if (documentChanged(r, place)) kept = keepDocument(place, Save.Document, stem + ReplacedSuffix);
        const HeldName temp = tempOf(r, place);
        struct stat tempSt;
        if (!temp.ok() || !qor::platform::statLeaf(temp, &tempSt) ||
            !isOurTempFile(Save.Record, r, temp, tempSt))
            failWith("Cannot put " + Save.File + " in place of " + Save.Document, ENOENT);
        std::string why;
        const int fd = qor::platform::openLeaf(temp, O_RDONLY, &tempSt, &why);
        if (fd < 0)
            throw EFCreateError("Cannot put " + Save.File + " in place of " + Save.Document + ": it " + why);
        // The new text takes the document's identity, as the save would have given it; where the
        // new file cannot stand in for the document, its text is written into the document, which
        // is kept first whatever it holds.
        qor::platform::FileIdentity identity;
        if (place.exists) {
            const int doc = openDocument(place, Save.Document);
            identity = qor::platform::readFileIdentity(doc);
            ::close(doc);
        }
        const bool standsIn = !place.exists || (qor::platform::newFileCanStandIn(identity) &&
                                                qor::platform::giveIdentity(fd, identity));
        if (standsIn) {
            ::close(fd);
            if (::renameat(temp.folder.fd(), temp.leaf.c_str(), place.name.folder.fd(),
                           place.name.leaf.c_str()) != 0)
                failWith("Cannot put " + Save.File + " in place of " + Save.Document, errno);
            place.name.folder.sync();
        } else {
            std::string text;
            int err = 0;
            const bool read = readAll(fd, text, err);
            ::close(fd);
            if (!read) failWith("Cannot read " + Save.File, err);
            if (kept.empty()) kept = keepDocument(place, Save.Document, stem + ReplacedSuffix);
            writeDocument(place, Save.Document, text);
            removeTemp(r, place);
        }
    } else if (Save.Kind == TUnfinishedSave::usInPlace) {
        std::string old;
        int err = 0;
        if (!readWhole(Save.File, old, err)) failWith("Cannot read " + Save.File, err);
        // What the document holds now is kept before it is written over.
        kept = keepDocument(place, Save.Document,
                            Save.File.substr(0, Save.File.size() - (sizeof CopySuffix - 1)) + DamagedSuffix);
        writeDocument(place, Save.Document, old);
        ::unlink(Save.File.c_str());
    }
    ::unlink(Save.Record.c_str());
    return kept;
}

void ForgetUnfinishedSave(const TUnfinishedSave& Save)
{
    const int lock = lockForReview(folderOfPath(Save.Record), true);
    ::unlink(Save.Record.c_str());
    if (lock >= 0) ::close(lock);
}

void RemoveStaleSaveFiles(const std::string& Document)
{
    const std::string folder = existingRecordFolder();
    const std::string prefix = folder + "/" + stemOf(Document) + ".";
    const int lock = lockForReview(folder, false);
    if (lock < 0) return;
    for (const std::string& path : recordPaths(folder)) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        TRecord r;
        if (!parseRecord(path, r) || r.kind != KindReplace || r.document != Document) continue;
        const TPlace place = placeOf(r);
        const TJudgement j = judgeReplace(path, r, place);
        if (j == TJudgement::Remove) removeTemp(r, place);
        if (j == TJudgement::Remove || j == TJudgement::RemoveRecordOnly) ::unlink(path.c_str());
    }
    ::close(lock);
}
