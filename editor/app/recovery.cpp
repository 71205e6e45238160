// Texts kept when a signal ends the editor, and the signals caught in the event loop.
#include "editor/app/recovery.h"

#include "components/editor/buffer/zcstring_saverecord.h"
#include "editor/app/document.h"
#include "editor/app/instance.h"
#include "platform/datetimeformat.h"
#include "platform/durablefile.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/writetarget.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

const char Header[] = "qor recovered text 1";
const char RecordSuffix[] = ".record";
// The longest part of a document's name kept in its text's name: with the id the name stays
// within the 255 bytes a file name may have.
const size_t MaxStemLength = 200;
// A record is a few lines; anything larger is no record of ours.
const size_t MaxRecordBytes = 1 << 16;
const int NameTries = 100;

[[noreturn]] void fail(const std::string& what, int err)
{
    throw std::runtime_error(what + ": " + std::strerror(err));
}

// The name part of the text's file: the document's, else the tab's, cut at a character start.
std::string stemOf(const TRecoveredText& what)
{
    std::string stem =
        what.Document.empty() ? what.Title : what.Document.substr(what.Document.rfind('/') + 1);
    std::replace(stem.begin(), stem.end(), '/', '_');
    if (stem.empty() || stem == "." || stem == "..") stem = "text";
    if (what.Document.empty() && stem.find('.') == std::string::npos) stem += ".txt";
    if (stem.size() > MaxStemLength) {
        size_t cut = MaxStemLength;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem;
}

// A new file of the folder with the bytes, on disk when this returns; throws with the reason.
void writeNewFile(const std::string& path, const std::string& bytes)
{
    int error = 0;
    if (!qor::platform::writeNewFileDurably(path, bytes, 0600, &error)) fail("Cannot write " + path, error);
}

bool readFile(const std::string& path, std::string& bytes, size_t limit, int& err)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > limit) {
        err = fd < 0 ? errno : EINVAL;
        if (fd >= 0) ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(size_t(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + size_t(n) > limit) {
            err = EFBIG;
            ::close(fd);
            return false;
        }
        bytes.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

// A hash as the record writes it, in hexadecimal.
bool parseHash(const std::string& value, uint64_t& hash)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(value.c_str(), &end, 16);
    if (value.empty() || errno != 0 || !end || *end != '\0') return false;
    hash = read;
    return true;
}

std::string hashText(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool parseRecord(const std::string& folder, const std::string& path, TRecoveredText& r)
{
    std::string text;
    int err = 0;
    if (!readFile(path, text, MaxRecordBytes, err)) return false;
    std::vector<std::pair<std::string, std::string>> fields;
    if (!ParseRecordLines(text, Header, fields)) return false;
    std::string textName;
    for (const auto& [key, value] : fields) {
        if (key == "document")
            r.Document = UnescapeRecordLine(value);
        else if (key == "title")
            r.Title = UnescapeRecordLine(value);
        else if (key == "scratch")
            r.ScratchPad = std::atoi(value.c_str());
        else if (key == "text")
            textName = UnescapeRecordLine(value);
        else if (key == "folder")
            r.Folder = value;
        else if (key == "note")
            r.PadNoteKnown = parseHash(value, r.PadNote);
        else if (key == "hash")
            r.HashKnown = parseHash(value, r.DiskHash);
        else if (key == "disk") {
            long long time = 0;
            unsigned long size = 0;
            if (std::sscanf(value.c_str(), "%lld %lu", &time, &size) == 2) {
                r.DiskKnown = true;
                r.DiskTime = time;
                r.DiskSize = uint32_t(size);
            }
        }
    }
    if (textName.empty() || textName.find('/') != std::string::npos) return false;
    r.Record = path;
    r.TextFile = folder + "/" + textName;
    return true;
}

std::string identityOf(const struct stat& st)
{
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The device and file number of the folder the document lies in, reached through the door;
// empty when it cannot be.
std::string folderIdentity(const std::string& document)
{
    const qor::platform::HeldName at = qor::platform::holdName(document);
    struct stat st;
    if (!at.ok() || ::fstat(at.folder.fd(), &st) != 0) return std::string();
    return identityOf(st);
}

// The document's file still has the time and size the text stands for.
bool sameTimeAndSize(const TRecoveredText& what)
{
    FILETIME time{};
    uint32_t size = 0;
    return !what.Document.empty() && FileTimeAndSize(what.Document.c_str(), time, size) &&
           qor::platform::fileTimeToInt64(time) == what.DiskTime && size == what.DiskSize;
}

// ---- the signals ----

int signalPipe[2] = {-1, -1};

// What the event loop does with a caught signal (CatchEndingSignals).
std::function<void(int)>& endingSignalHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

namespace {

// The folders of kept texts this run had in the temporary folder.
std::vector<std::string>& tempFoldersSeen()
{
    static std::vector<std::string> seen;
    return seen;
}

// The run's own temporary folder (SetRunTempFolder), and the process it is of: a child forked
// from the run shares the folder and does not remove it.
std::string runTempFolder;
pid_t runTempFolderOwner = 0;

void removeEmptyTempFolders()
{
    for (const std::string& folder : tempFoldersSeen()) qor::platform::removeFolderIfEmpty(folder);
}

// The folder of this user's own under the temporary folder, the one every process of the person
// finds (another user may have taken the guessable name first). It is made at the first look
// and goes at the end, however the end comes, when it holds nothing.
std::string recoveryTempFolder()
{
    const std::string folder = qor::platform::privateTempFolder("qor-recovered");
    if (folder.empty()) return folder;
    std::vector<std::string>& seen = tempFoldersSeen();
    if (seen.empty()) std::atexit(removeEmptyTempFolders);
    if (std::find(seen.begin(), seen.end(), folder) == seen.end()) seen.push_back(folder);
    return folder;
}

// The folders of the texts: in the data folder, the temporary folder and the runtime folder.
// With make false, only those that are there; with make true, why each one left out could not
// be had goes to reasons.
std::vector<std::string> folders(bool make, std::vector<std::string>* reasons = nullptr)
{
    std::vector<std::string> out;
    auto leftOut = [&](const std::string& why) {
        if (reasons) reasons->push_back(why);
    };
    auto add = [&](const std::string& base) {
        const std::string folder = base + "/recovered";
        struct stat st;
        errno = 0;
        if (make ? qor::platform::makeFolders(folder, 0700) : ::stat(folder.c_str(), &st) == 0)
            out.push_back(folder);
        else
            leftOut("Cannot make the folder " + folder + ": " + std::strerror(errno ? errno : ENOTDIR));
    };
    errno = 0;
    if (const std::string data = qor::platform::userDataDir(); !data.empty()) {
        add(data);
    } else {
        const char* named = std::getenv("XDG_DATA_HOME");
        leftOut(errno ? "Cannot make the user's data folder" +
                            (named && *named ? " in " + std::string(named) : std::string()) + ": " +
                            std::strerror(errno)
                      : std::string("The user's data folder is not known"));
    }
    errno = 0;
    if (const std::string temp = recoveryTempFolder(); !temp.empty())
        out.push_back(temp);
    else
        leftOut("Cannot have the folder " + qor::platform::tempDir() + "/qor-recovered-" +
                std::to_string(::geteuid()) + ", nor one of this user's own beside it" +
                (errno ? ": " + std::string(std::strerror(errno)) : std::string()));
    // The runtime folder is made private by the platform; it goes when the session ends. One the
    // platform makes in the temporary folder in its stead is no other place.
    const std::string runtime = qor::platform::runtimeDir();
    if (!runtime.empty() && runtime.find("/qor-runtime-") == std::string::npos) {
        add(runtime);
    } else {
        const char* session = std::getenv("XDG_RUNTIME_DIR");
        leftOut(session && *session
                    ? "Cannot have a private folder in the session's runtime folder " + std::string(session)
                    : std::string("The session has no runtime folder (XDG_RUNTIME_DIR)"));
    }
    return out;
}

// Writes the text and its record in the folder, their paths into What; throws with the reason.
void writeIn(const std::string& folder, TRecoveredText& What, const std::string& Bytes)
{
    const std::string stem = stemOf(What);
    for (int i = 0; i < NameTries; ++i) {
        const std::string id = SaveRecordId();
        const std::string textName = id + "-" + stem, record = folder + "/" + id + RecordSuffix;
        struct stat st;
        if (::lstat(record.c_str(), &st) == 0 || ::lstat((folder + "/" + textName).c_str(), &st) == 0)
            continue;
        writeNewFile(folder + "/" + textName, Bytes);
        std::string text = Header;
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{"document", EscapeRecordLine(What.Document)},
              {"title", EscapeRecordLine(What.Title)},
              {"scratch", std::to_string(What.ScratchPad)},
              {"text", EscapeRecordLine(textName)}})
            text.append("\n").append(key).append(" ").append(value);
        if (What.DiskKnown)
            text.append("\ndisk ")
                .append(std::to_string(What.DiskTime))
                .append(" ")
                .append(std::to_string(What.DiskSize));
        if (!What.Folder.empty()) text.append("\nfolder ").append(What.Folder);
        if (What.DiskKnown && What.HashKnown) text.append("\nhash ").append(hashText(What.DiskHash));
        if (What.PadNoteKnown) text.append("\nnote ").append(hashText(What.PadNote));
        text.append("\nend\n");
        // Should the record fail, the text stays all the same: it may be the only copy, and the
        // message names it.
        try {
            writeNewFile(record, text);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + " (the text itself is kept in " + folder + "/" +
                                     textName + ")");
        }
        qor::platform::syncFolder(folder);
        What.TextFile = folder + "/" + textName;
        What.Record = record;
        return;
    }
    fail("Cannot name the text's file in " + folder, EEXIST);
}

}  // namespace

std::vector<std::string> RecoveryFolders() { return folders(true); }

TRecoveredText WriteRecoveredText(TRecoveredText What, const std::string& Bytes)
{
    if (What.Folder.empty() && !What.Document.empty()) What.Folder = folderIdentity(What.Document);
    if (What.DiskKnown && !What.HashKnown && sameTimeAndSize(What)) {
        uint64_t size = 0;
        What.HashKnown = FileSizeAndHash(What.Document, size, What.DiskHash);
    }
    // Every place is tried, and every one's reason told: the first one's alone may not be what
    // the person can mend.
    std::vector<std::string> reasons;
    for (std::string folder : folders(true, &reasons)) {
        for (bool again = false;; again = true) {
            try {
                writeIn(folder, What, Bytes);
                return What;
            } catch (const std::exception& e) {
                // A record that failed after its text: the text is kept, and said so.
                if (std::string(e.what()).find("(the text itself is kept in ") != std::string::npos) throw;
                // The folder in the temporary folder went, empty, at another start's end between
                // its making and this write: it is made again.
                const auto& seen = tempFoldersSeen();
                struct stat st;
                if (!again && std::find(seen.begin(), seen.end(), folder) != seen.end() &&
                    ::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
                    if (const std::string made = recoveryTempFolder(); !made.empty()) {
                        folder = made;
                        continue;
                    }
                }
                reasons.push_back(e.what());
                break;
            }
        }
    }
    std::string all;
    for (const std::string& reason : reasons) all += (all.empty() ? "" : "; ") + reason;
    throw std::runtime_error(all);
}

namespace {

// The text of a record that cannot be read: the file beside it whose name begins with the
// record's id. False when there is none, or more than one (nothing tells which).
bool textOfDamagedRecord(const std::string& folder, const std::string& recordName, TRecoveredText& r)
{
    const std::string prefix = recordName.substr(0, recordName.size() - (sizeof RecordSuffix - 1)) + "-";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) matches.push_back(name);
    }
    ::closedir(d);
    struct stat st;
    if (matches.size() != 1 || ::lstat((folder + "/" + matches[0]).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    r = TRecoveredText{};
    r.Record = folder + "/" + recordName;
    r.TextFile = folder + "/" + matches[0];
    r.Title = matches[0].substr(prefix.size());
    r.RecordDamaged = true;
    return true;
}

}  // namespace

std::vector<TRecoveredText> RecoveredTexts(std::vector<std::string>* Unreadable)
{
    std::vector<TRecoveredText> texts;
    std::vector<std::pair<timespec, TRecoveredText>> found;
    for (const std::string& folder : folders(false)) {
        DIR* d = ::opendir(folder.c_str());
        if (!d) {
            if (Unreadable) Unreadable->push_back(folder + ": " + std::strerror(errno));
            continue;
        }
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() <= sizeof RecordSuffix - 1 ||
                name.compare(name.size() - (sizeof RecordSuffix - 1), std::string::npos, RecordSuffix) != 0)
                continue;
            TRecoveredText r;
            struct stat st;
            // A record that cannot be read still has its text whole beside it (the text is
            // written first): that text is offered without the document it belongs to.
            if (!parseRecord(folder, folder + "/" + name, r) && !textOfDamagedRecord(folder, name, r)) continue;
            if (::lstat(r.Record.c_str(), &st) != 0) continue;
            struct stat textSt;
            if (::lstat(r.TextFile.c_str(), &textSt) != 0 || !S_ISREG(textSt.st_mode)) {
                // A record whose text was never written in full, or was deleted by the person.
                ::unlink(r.Record.c_str());
                continue;
            }
            found.push_back({st.st_mtim, r});
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec
                                                : a.first.tv_nsec < b.first.tv_nsec;
    });
    for (auto& f : found) texts.push_back(std::move(f.second));
    return texts;
}

bool DocumentChangedSinceKept(const TRecoveredText& Text)
{
    if (!Text.DiskKnown || Text.Document.empty()) return false;
    FILETIME time{};
    uint32_t size = 0;
    if (!FileTimeAndSize(Text.Document.c_str(), time, size)) return false;
    if (qor::platform::fileTimeToInt64(time) != Text.DiskTime || size != Text.DiskSize) return true;
    // Rewritten with the old time and size put back: only its bytes tell.
    uint64_t bytes = 0, hash = 0;
    return Text.HashKnown && FileSizeAndHash(Text.Document, bytes, hash) && hash != Text.DiskHash;
}

std::string KeptDocumentRefusal(const TRecoveredText& Text)
{
    if (Text.ScratchPad || Text.Document.empty()) return std::string();
    const qor::platform::HeldName at = qor::platform::holdName(Text.Document);
    if (at.link.foreign)
        return "is now " + qor::platform::linkDescription(at.link) +
               ", and no file is reached through another user's link";
    if (!at.ok()) {
        // A file or folder that is gone is no refusal: the text goes back under its name.
        struct stat st;
        if (::lstat(Text.Document.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return std::string();
        return at.refusal.empty() ? "cannot be reached" : at.refusal;
    }
    struct stat st;
    if (!Text.Folder.empty() && (::fstat(at.folder.fd(), &st) != 0 || identityOf(st) != Text.Folder))
        return "is no longer in the folder it was in when the text was kept: \"" + at.folder.path() +
               "\" is now another folder";
    // Whose it is, when it is not the person's: the person learns who put it there.
    if (qor::platform::statLeaf(at, &st) && !S_ISREG(st.st_mode))
        return "is now " + qor::platform::entryInWords(at, st) + ", not a regular file";
    return std::string();
}

std::string ReadRecoveredText(const TRecoveredText& Text)
{
    std::string bytes;
    int err = 0;
    // A document larger than the editor opens never made a text here.
    if (!readFile(Text.TextFile, bytes, size_t(1) << 30, err)) fail("Cannot read " + Text.TextFile, err);
    return bytes;
}

namespace {

// The kept texts this window has claimed: the locked descriptor of each record, and what holds
// the text once it is back (none while it is only offered).
struct Claim {
    TRecoveredText Text;
    int Lock = -1;
    const void* Holder = nullptr;
};

std::vector<Claim>& claims()
{
    static std::vector<Claim> all;
    return all;
}

std::vector<Claim>::iterator claimOf(const std::string& record)
{
    return std::find_if(claims().begin(), claims().end(),
                        [&](const Claim& c) { return c.Text.Record == record; });
}

void letGo(const std::string& record)
{
    const auto it = claimOf(record);
    if (it == claims().end()) return;
    ::close(it->Lock);
    claims().erase(it);
}

}  // namespace

void RemoveRecoveredText(const TRecoveredText& Text)
{
    ::unlink(Text.TextFile.c_str());
    ::unlink(Text.Record.c_str());
    letGo(Text.Record);
}

void KeepRecoveredText(const TRecoveredText& Text)
{
    ::unlink(Text.Record.c_str());
    letGo(Text.Record);
}

bool ClaimRecoveredText(const TRecoveredText& Text)
{
    // A text this window holds already is not offered again.
    if (const auto it = claimOf(Text.Record); it != claims().end()) return it->Holder == nullptr;
    // A record that cannot be read is claimed by its text's lock.
    const auto openToLock = [](const std::string& path) {
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    };
    int fd = openToLock(Text.Record);
    const bool byText = fd < 0 && Text.RecordDamaged;
    if (byText) fd = openToLock(Text.TextFile);
    if (fd < 0) return false;
    const std::string& lockOn = byText ? Text.TextFile : Text.Record;
    // The record may have gone between the listing and the lock: the window that had it saved
    // its text. A lock on a file that is no longer there is no claim.
    struct stat locked, named, text;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &locked) != 0 ||
        ::lstat(lockOn.c_str(), &named) != 0 || locked.st_ino != named.st_ino ||
        locked.st_dev != named.st_dev || ::lstat(Text.TextFile.c_str(), &text) != 0) {
        ::close(fd);
        return false;
    }
    claims().push_back({Text, fd, nullptr});
    return true;
}

void ReleaseRecoveredText(const TRecoveredText& Text) { letGo(Text.Record); }

void HoldRecoveredText(const void* Holder, const TRecoveredText& Text)
{
    if (claimOf(Text.Record) == claims().end() && !ClaimRecoveredText(Text)) return;
    claimOf(Text.Record)->Holder = Holder;
}

std::vector<TRecoveredText> RecoveredTextsOf(const void* Holder)
{
    std::vector<TRecoveredText> texts;
    if (!Holder) return texts;
    for (const Claim& c : claims())
        if (c.Holder == Holder) texts.push_back(c.Text);
    return texts;
}

void DropRecoveredTextsOf(const void* Holder)
{
    for (const TRecoveredText& text : RecoveredTextsOf(Holder)) RemoveRecoveredText(text);
}

void ReleaseRecoveredTextsOf(const void* Holder)
{
    for (const TRecoveredText& text : RecoveredTextsOf(Holder)) letGo(text.Record);
}

void MoveRecoveredTexts(const void* From, const void* To)
{
    if (!From || !To || From == To) return;
    for (Claim& c : claims())
        if (c.Holder == From) c.Holder = To;
}

void CatchEndingSignals(std::function<void(int Signal)> Handler)
{
    // Caught already: the new handler takes the place of the one before, on the same pipe.
    endingSignalHandler() = std::move(Handler);
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // A child of the application: it goes with it at the program's end.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
            static bool handling = false;
            // A second signal while the texts are being written changes nothing.
            if (handling) continue;
            handling = true;
            // A copy: the handler may put another in its place while it runs.
            const std::function<void(int)> handler = endingSignalHandler();
            if (handler) handler(static_cast<unsigned char>(byte));
            handling = false;
        }
    });
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

void EndByCaughtSignal()
{
    if (signalPipe[0] < 0) return;
    char byte = 0;
    if (::read(signalPipe[0], &byte, 1) == 1) EndBySignal(static_cast<unsigned char>(byte));
}

void TellOnStandardError(const std::string& Text)
{
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool ignored = ::sigaction(SIGPIPE, &ignore, &old) == 0;
    for (size_t done = 0; done < Text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    if (ignored) ::sigaction(SIGPIPE, &old, nullptr);
}

void SetRunTempFolder(const std::string& Folder)
{
    runTempFolder = Folder;
    runTempFolderOwner = ::getpid();
}

void EndBySignal(int Signal)
{
    // No exit handler or destructor runs on this way out: what they would remove goes first.
    if (!runTempFolder.empty() && runTempFolderOwner == ::getpid()) {
        std::error_code ignored;
        std::filesystem::remove_all(runTempFolder, ignored);
    }
    removeEmptyTempFolders();
    // The socket goes and its lock is let go, so that a runtime folder of the person's in the
    // temporary folder goes too, unless another editor of the person still uses it.
    StopInstanceListeners();
    qor::platform::removeRuntimeDirIfUnused();
    qor::platform::removeWindowLibraryRuntimeDirIfMade();
    std::signal(Signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, Signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(Signal);
    ::_exit(128 + Signal);
}
