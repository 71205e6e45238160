// The helpers the spell checker's parts share.
#include "spell/spellutils.h"

#include "foundation/pathprocessor.h"
#include "platform/classes/typinfo.h"
#include "platform/folders.h"
#include "platform/heldfolder.h"
#include "platform/smallfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

// Expands file-name macros, settles where a user dictionary lives, tests files, hashes words,
// measures edit distance and multicasts notifications. Macros get the program's own values first,
// and the %NAME% references left over go to the environment. File tests and the dictionary copy
// reach names through held folders. Apart from a scratch table per thread in the edit distance,
// the functions keep no state; TEventList holds listeners and handlers in two vectors that must
// stay in step.
QOR_IMPLEMENT_CLASS(TEventList, TObject, "Orto") {}
QOR_IMPLEMENT_CLASS(TParserIgnoreWordEventList, TEventList, "Orto") {}
QOR_IMPLEMENT_CLASS(TPopupResultEventList, TEventList, "Orto") {}

namespace qor::spell {

std::string GetOrtoVersion() { return "3.2.2 Pro"; }

std::string ReplaceString(std::string_view oldText, std::string_view newText, std::string_view text)
{
    std::string r(text);
    if (oldText.empty()) return r;
    size_t p = r.find(oldText);
    if (p != std::string::npos) r.replace(p, oldText.size(), newText);
    return r;
}

namespace {

// A user dictionary is refused above 64 MB; a copy of one is never larger.
constexpr uint64_t kLargestCopiedDictionary = uint64_t(64) << 20;

std::string programName()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "qor";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string userName()
{
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name &&
        *result->pw_name && std::string_view(result->pw_name).size() < 256)
        return result->pw_name;
    const char* env = std::getenv("USER");
    if (env && *env && std::string_view(env).size() < 256) return env;
    return "default";
}

// %NAME% references of the environment; names that are not set stay as written. A result
// of 4096 bytes or more leaves the text unchanged.
std::string expandEnvironment(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%') {
            size_t end = text.find('%', i + 1);
            if (end != std::string::npos && end > i + 1) {
                std::string name = text.substr(i + 1, end - i - 1);
                const char* v = std::getenv(name.c_str());
                if (v) {
                    out += v;
                    i = end + 1;
                    continue;
                }
            }
        }
        // After an unset name only the opening sign is copied here, so its closing sign can open
        // the next reference: with NOPE unset, "%NOPE%HOME%" gives "%NOPE" and then the value of
        // HOME.
        out += text[i++];
    }
    if (out.size() >= 4096) return text;
    return out;
}

}  // namespace

std::string GetSpecialFolder(int folderId)
{
    std::string r;
    if (folderId == CSIDL_APPDATA) {
        r = qor::platform::userDataDir();
    } else if (folderId == CSIDL_PERSONAL) {
        const char* home = std::getenv("HOME");
        if (home && *home) r = std::string(home) + "/Documents";
    }
    return AdExcludeTrailingBackslash(r);
}

std::string ExpandBasicVars(std::string_view input)
{
    std::string text(input);
    // The macros go in before the environment is asked, so a variable called AppDir cannot replace
    // the first %AppDir%; a second one is left to expandEnvironment.
    if (text.find("%AppDir%") != std::string::npos)
        text = ReplaceString("%AppDir%", AdExcludeTrailingBackslash(qor::platform::installDir()), text);
    if (text.find("%AppName%") != std::string::npos) text = ReplaceString("%AppName%", programName(), text);
    if (input.find("%UserName%") != std::string_view::npos)
        text = ReplaceString("%UserName%", userName(), text);
    if (input.find("%AppData%") != std::string_view::npos)
        text = ReplaceString("%AppData%", GetSpecialFolder(CSIDL_APPDATA), text);
    if (input.find("%MyDocuments%") != std::string_view::npos)
        text = ReplaceString("%MyDocuments%", GetSpecialFolder(CSIDL_PERSONAL), text);
    return expandEnvironment(text);
}

std::string UserDictionaryPath(const std::string& path)
{
    const std::string install = AdExcludeTrailingBackslash(qor::platform::installDir());
    // The character after the install folder must be a slash: with "/opt/qor", "/opt/qor/a.adu" is
    // inside and "/opt/qorx/a.adu" is not. An install folder of "" or "/" counts nothing as
    // inside.
    const bool inside = install.size() > 1 && path.size() > install.size() + 1 &&
                        path.compare(0, install.size(), install) == 0 && path[install.size()] == '/';
    const std::string data = GetSpecialFolder(CSIDL_APPDATA);
    if (!inside || data.empty()) return path;
    const std::string folder = data + "/Dictionary";
    const std::string target = folder + "/" + ExtractFileName(path);
    // A target that stands is not copied over, so words added to it since are kept. With no source
    // either, the target is answered for a new file, and its folder is not made here.
    if (FileExists(target) || !FileExists(path)) return target;
    ADForceDirectories(folder);
    // Both ends through the door: the copy reads only the regular file that was looked at and
    // writes a whole new file in the held folder, so a half copy never stands at the name.
    const qor::platform::HeldName from = qor::platform::holdName(path);
    const int fd = from.link.foreign ? -1 : qor::platform::openLeaf(from, O_RDONLY, nullptr, nullptr);
    if (fd < 0) return path;
    const qor::platform::SmallFile bytes =
        qor::platform::readSmallFile("/proc/self/fd/" + std::to_string(fd), kLargestCopiedDictionary);
    ::close(fd);
    const qor::platform::HeldName to = qor::platform::holdName(target);
    // A read that is not ok stops before anything is written, and a failure at this point hands
    // back the original path.
    if (!bytes.ok || !to.ok() || to.link.foreign || !qor::platform::writeWholeAt(to, bytes.text, 0644, nullptr))
        return path;
    return target;
}

bool CanFileBeWritten(const std::string& name, bool deleteOnClose)
{
    if (name.empty()) return false;
    // The name's own entry in its held folder, never followed when it is a link: the probe
    // would make the file the link names.
    const qor::platform::HeldName at = qor::platform::holdEntry(name);
    if (!at.ok()) return false;
    struct stat st;
    // Taken before the open, which may create the file: without it the removal below could delete
    // a file that was there already.
    const bool existed = qor::platform::statLeaf(at, &st);
    // Without O_TRUNC an existing file keeps its content. O_NONBLOCK keeps the open from waiting
    // on a named pipe with no reader; it fails at once instead.
    const int fd = ::openat(at.folder.fd(), at.leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            0644);
    if (fd < 0) return false;
    ::close(fd);
    if (deleteOnClose && !existed) ::unlinkat(at.folder.fd(), at.leaf.c_str(), 0);
    return true;
}

void ADForceDirectories(const std::string& path)
{
    // Each missing folder is made in the one above it, held in turn: a folder swapped for
    // another user's link on the way stops the making.
    if (!path.empty()) (void)qor::platform::holdFolderMade(path, 0755);
}

std::string AdExcludeTrailingBackslash(std::string_view path)
{
    std::string r(path);
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string ExtractFileDir(const std::string& path) { return folderOfPath(path); }

std::string ExtractFileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LookAtName(const std::string& name, struct stat* st)
{
    const qor::platform::HeldName at = qor::platform::holdName(name);
    if (at.folder.held()) return qor::platform::statLeaf(at, st);
    errno = at.error;
    return false;
}

bool FileExists(const std::string& name)
{
    struct stat st;
    return LookAtName(name, &st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& name) { return !name.empty() && qor::platform::holdFolder(name).held(); }

// The table must stay in rising order, since the first larger value is taken. The test is strict:
// 250 gives 251, but 251 gives 509.
uint32_t GetNextPrime(uint32_t n)
{
    static constexpr uint32_t kPrimes[] = {
        251u,      509u,      1021u,     2039u,      4093u,      8191u,      16381u,      32749u,
        65521u,    131071u,   262139u,   524287u,    1048573u,   2097143u,   4194301u,    8388593u,
        16777213u, 33554393u, 67108859u, 134217689u, 268435399u, 536870909u, 1073741789u, 2147483647u};
    for (uint32_t p : kPrimes)
        if (p > n) return p;
    return kPrimes[std::size(kPrimes) - 1];
}

int32_t HashString(std::string_view text, int32_t size)
{
    // The multiplier is reduced modulo size - 1, which would be a division by zero for a size of
    // 1.
    if (size < 2) return 0;
    // Worked through for "ab" in 251 slots: "a" gives h = 97 and the multiplier becomes 853953945
    // % 250 = 195; "b" gives 195 * 97 + 98 = 19013, and 19013 % 251 = 188.
    int32_t h = 0;
    int32_t a = 31415;
    for (char ch : text) {
        uint32_t c = static_cast<unsigned char>(ch);
        if (c == 0) break;
        // The product and sum wrap at 32 bits; the remainder is the truncating signed one.
        uint32_t t = uint32_t(a) * uint32_t(h) + c;
        h = int32_t(t) % size;
        if (h < 0) h = (-h) % size;
        a = int32_t(uint32_t(a) * 27183u) % (size - 1);
    }
    return h;
}

// For a home slot of 0 or more the step is 1 to 97, never 0, so a probe moves on; slot 188 gives
// 92. In a table of prime size above 97, such steps reach every slot before one repeats.
int32_t SecondaryHash(int32_t v) { return (v % 97) + 1; }

int32_t GetEditDistance(std::string_view a, std::string_view b)
{
    const size_t la = a.size(), lb = b.size();
    // Cells are bytes and the table has 256 rows, so lengths stop at 254, where the largest
    // distance still fits.
    if (la >= 255 || lb >= 255) return int32_t(std::max(la, lb));
    // On the heap of the threads that ask: as a thread-local array its 64 KB would be set up for
    // every thread of the program, most of which never compare a word.
    static thread_local std::unique_ptr<unsigned char[][256]> table;
    if (!table) table.reset(new unsigned char[256][256]);
    unsigned char(*const d)[256] = table.get();
    // The table keeps the last call's values, so the first row and column are set anew each time;
    // the loops below overwrite the other cells before they are read.
    for (size_t i = 0; i <= la; ++i) d[i][0] = static_cast<unsigned char>(i);
    for (size_t j = 0; j <= lb; ++j) d[0][j] = static_cast<unsigned char>(j);
    for (size_t i = 1; i <= la; ++i) {
        for (size_t j = 1; j <= lb; ++j) {
            if (a[i - 1] == b[j - 1]) {
                d[i][j] = d[i - 1][j - 1];
            } else {
                unsigned char m = std::min({d[i - 1][j], d[i][j - 1], d[i - 1][j - 1]});
                d[i][j] = static_cast<unsigned char>(m + 1);
            }
        }
    }
    int32_t r = d[la][lb];
    size_t shorter = std::min(la, lb);
    // 1-based p: a[p] is a[p - 1] here.
    for (size_t p = 2; p <= shorter; ++p) {
        // A swap costs two substitutions in the table, so one is taken back: "form" and "from" go
        // from 2 to 1. The pair must stand at the same places in both texts, and its letters must
        // differ, or a shared "ee" would count as a swap.
        if (a[p - 1] == b[p - 2] && a[p - 2] == b[p - 1] && a[p - 1] != a[p - 2] && r > 0) {
            --r;
            ++p;
        }
    }
    return r;
}

bool IsDecimalNumber(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." and "+" do not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        // An exponent mark needs a digit after it: "1e5" passes, "1e" and "1e+" fail.
        if (exp == 0) return false;
    }
    return i == s.size();
}

}  // namespace qor::spell

TEventList::~TEventList()
{
    listeners_.clear();
    events_.clear();
}

void TEventList::Add(TObject* listener, const TNotifyEvent& event)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
    events_.push_back(event);
}

void TEventList::Remove(TObject* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    // The event goes first, while the iterator still gives the index; erasing from listeners_
    // would invalidate it.
    events_.erase(events_.begin() + (it - listeners_.begin()));
    listeners_.erase(it);
}

void TEventList::Notify(TObject* sender)
{
    // A handler may remove listeners while the list is walked: walk a copy.
    std::vector<TNotifyEvent> events = events_;
    // The copy fixes the round: a listener removed during it is still called, and one added waits
    // for the next Notify.
    for (auto& e : events)
        if (e.Assigned()) e(sender);
}

TNotifyEvent TEventList::ReadItems(int index) const
{
    if (index < 0 || index >= int(events_.size())) return TNotifyEvent();
    return events_[size_t(index)];
}
