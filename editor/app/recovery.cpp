// Texts kept when a signal ends the editor, and the signals caught in the event loop.
#include "editor/app/recovery.h"

#include "components/editor/buffer/zcstring_saverecord.h"
#include "editor/app/document.h"
#include "platform/datetimeformat.h"
#include "platform/durablefile.h"
#include "platform/folders.h"

#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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

// ---- the signals ----

int signalPipe[2] = {-1, -1};

extern "C" void onEndingSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    (void)!::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

namespace {

// The folder of this user's own under the temporary folder: made private, or taken when it is
// (another user may have made the name first in the shared folder).
std::string privateTempFolder(bool make)
{
    const std::string folder = qor::platform::tempDir() + "/qor-recovered-" + std::to_string(::geteuid());
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return std::string();
    return folder;
}

// The folders of the texts: in the data folder, the temporary folder and the runtime folder.
// With make false, only those that are there.
std::vector<std::string> folders(bool make)
{
    std::vector<std::string> out;
    auto add = [&](const std::string& base) {
        if (base.empty()) return;
        const std::string folder = base + "/recovered";
        struct stat st;
        if (make ? qor::platform::makeFolders(folder, 0700) : ::stat(folder.c_str(), &st) == 0)
            out.push_back(folder);
    };
    add(qor::platform::userDataDir());
    if (const std::string temp = privateTempFolder(make); !temp.empty()) out.push_back(temp);
    // The runtime folder is made private by the platform; it goes when the session ends.
    const std::string runtime = qor::platform::runtimeDir();
    if (!runtime.empty() && runtime.find("/qor-runtime-") == std::string::npos) add(runtime);
    return out;
}

// Writes the text and its record in the folder; throws with the reason.
std::string writeIn(const std::string& folder, const TRecoveredText& What, const std::string& Bytes)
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
        return folder + "/" + textName;
    }
    fail("Cannot name the text's file in " + folder, EEXIST);
}

}  // namespace

std::vector<std::string> RecoveryFolders() { return folders(true); }

std::string WriteRecoveredText(const TRecoveredText& What, const std::string& Bytes)
{
    std::string reasons;
    for (const std::string& folder : RecoveryFolders()) {
        try {
            return writeIn(folder, What, Bytes);
        } catch (const std::exception& e) {
            // A record that failed after its text: the text is kept, and said so.
            if (std::string(e.what()).find("(the text itself is kept in ") != std::string::npos) throw;
            reasons += std::string(reasons.empty() ? "" : "; ") + e.what();
        }
    }
    if (reasons.empty())
        fail("Cannot make a folder for the text in the user's data or temporary folder",
             errno ? errno : ENOENT);
    throw std::runtime_error(reasons);
}

std::vector<TRecoveredText> RecoveredTexts()
{
    std::vector<TRecoveredText> texts;
    std::vector<std::pair<timespec, TRecoveredText>> found;
    for (const std::string& folder : folders(false)) {
        DIR* d = ::opendir(folder.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() <= sizeof RecordSuffix - 1 ||
                name.compare(name.size() - (sizeof RecordSuffix - 1), std::string::npos, RecordSuffix) != 0)
                continue;
            TRecoveredText r;
            struct stat st;
            if (!parseRecord(folder, folder + "/" + name, r) || ::lstat(r.Record.c_str(), &st) != 0) continue;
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
    return qor::platform::fileTimeToInt64(time) != Text.DiskTime || size != Text.DiskSize;
}

std::string ReadRecoveredText(const TRecoveredText& Text)
{
    std::string bytes;
    int err = 0;
    // A document larger than the editor opens never made a text here.
    if (!readFile(Text.TextFile, bytes, size_t(1) << 30, err)) fail("Cannot read " + Text.TextFile, err);
    return bytes;
}

void RemoveRecoveredText(const TRecoveredText& Text)
{
    ::unlink(Text.TextFile.c_str());
    ::unlink(Text.Record.c_str());
}

void KeepRecoveredText(const TRecoveredText& Text) { ::unlink(Text.Record.c_str()); }

void CatchEndingSignals(std::function<void(int Signal)> Handler)
{
    if (signalPipe[0] >= 0) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [Handler = std::move(Handler)] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) == 1) {
            static bool handling = false;
            // A second signal while the texts are being written changes nothing.
            if (handling) continue;
            handling = true;
            Handler(static_cast<unsigned char>(byte));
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

void EndBySignal(int Signal)
{
    std::signal(Signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, Signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(Signal);
    ::_exit(128 + Signal);
}
