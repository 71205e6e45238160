// Operating-system helpers: folders, temporary files, registry text values, resources, name=value texts.
#include "components/base/zcapi.h"

#include "platform/classes/sysutils.h"
#include "platform/controltext.h"
#include "platform/folders.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using qor::platform::HeldFolder;
using qor::platform::HeldName;

// ---- paths and folders ---------------------------------------------------------------------

std::string AddSlash(const std::string& Path)
{
    // An empty path stays empty, because a lone '/' would turn "no folder" into the root.
    return Path.empty() || Path.back() == '/' ? Path : Path + '/';
}

std::string RemoveSlash(const std::string& Path)
{
    // Takes off one slash only: "a//" becomes "a/", and "/" becomes "".
    return !Path.empty() && Path.back() == '/' ? Path.substr(0, Path.size() - 1) : Path;
}

std::string ZcUpFolder(const std::string& Path)
{
    const std::string p = RemoveSlash(Path);
    const size_t slash = p.rfind('/');
    // "/a/b/" loses its slash and gives "/a", while "/a" gives "". For "/" nothing is left to
    // search, so Path comes back unchanged.
    return slash == std::string::npos ? Path : p.substr(0, slash);
}

bool DirectoryExists(const std::string& Path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as one. Any failure, a folder on the way
    // that may not be searched included, reads as false.
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HeldFolder HoldAllDirectories(const std::string& Path, TStrings* Created, std::string* Why)
{
    // Preset for the empty path, which never reaches holdFolderMade and so gets no reason from it.
    std::string why = "is no name";
    std::vector<std::string> made;
    HeldFolder held = Path.empty() ? HeldFolder() : qor::platform::holdFolderMade(Path, 0777, &why, &made);
    // Created receives whatever made lists before the outcome is looked at, so a failed call can
    // still report folders. Why is written only on failure.
    if (Created)
        for (const std::string& folder : made) Created->Add(folder);
    if (!held.held() && Why) *Why = why;
    return held;
}

void CreateAllDirectories(const std::string& Path, TStrings* Created)
{
    // The held folder is dropped at once and a refusal goes unreported; a caller that needs either
    // uses HoldAllDirectories.
    if (!Path.empty()) HoldAllDirectories(Path, Created);
}

void CreateFolders(TStrings* Paths)
{
    if (!Paths) return;
    // A line that fails does not stop the ones after it.
    for (int i = 0; i < Paths->Count(); ++i) CreateAllDirectories(Paths->Get(i));
}

std::string SystemDirectory() { return {}; }

std::string WindowsDirectory() { return {}; }

std::string ProgramFilesDirectory() { return "/opt/"; }

std::string StartMenuProgramsFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative XDG_DATA_HOME is ignored like an unset one, and the folder under HOME is used.
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        // Without a home the path would start at the root as "/.local/share", so the answer is ""
        // instead.
        if (!home || !*home) return {};
        base = std::string(home) + "/.local/share";
    }
    return AddSlash(base) + "applications/";
}

std::string GetTemporaryPath()
{
    const std::string t = qor::platform::tempDir();
    // The size test spares "/", which RemoveSlash would turn into "".
    return t.size() > 1 ? RemoveSlash(t) : t;
}

std::string NewFileIn(const std::string& Folder, const std::string& Stem, const std::string& Ext)
{
    // An empty Folder is opened as "." but is not put into the answer, which is then the bare file
    // name.
    const HeldFolder held = qor::platform::holdFolder(Folder.empty() ? std::string(".") : Folder);
    if (!held.held()) return {};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Another round happens only when the name was taken; the limit keeps a crowded folder from
    // looping forever.
    for (int tries = 0; tries < 100; ++tries) {
        unsigned char bytes[6];
        if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return {};
        std::string leaf = Stem;
        // sizeof counts the terminating zero, so 1 is taken off to leave 62 characters. A byte of
        // 200 gives 200 % 62 = 14, the letter 'o'.
        for (unsigned char b : bytes) leaf += letters[b % (sizeof letters - 1)];
        leaf += Ext;
        // O_EXCL makes the call fail when anything, even a dangling link, already has the name, so
        // an existing file is never opened or emptied.
        const int fd =
            ::openat(held.fd(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return Folder + leaf;
        }
        // Other errors, such as a missing permission or a full disk, would not go away with a
        // different name.
        if (errno != EEXIST) return {};
    }
    return {};
}

std::string GetTemporaryFileName(const std::string& Prefix)
{
    // The prefix becomes part of the leaf given to openat, where a '/' would lead into another
    // folder.
    if (Prefix.find('/') != std::string::npos) return {};
    return NewFileIn(AddSlash(GetTemporaryPath()), Prefix, "");
}

std::string GetUniqueString(const std::string& Prefix)
{
    uuid_t u;
    uuid_generate(u);
    // 36 characters of text and the terminating zero.
    char text[37];
    uuid_unparse_upper(u, text);
    return Prefix + "{" + text + "}";
}

std::string StringFromGUID(const TGUID& Guid) { return GUIDToString(Guid); }

// ---- registry and resources ----------------------------------------------------------------

TZcRegKey CreateRegKey(qor::platform::HKEY Root, const std::string& SubKey)
{
    TZcRegKey key;
    try {
        qor::platform::TRegistry reg;
        reg.SetRootKey(Root);
        if (!reg.OpenKey(SubKey, true)) return key;
        key.Root = Root;
        // The key keeps only root and path, not an open handle; ChangeRegStrValue opens it afresh
        // from these.
        key.Path = reg.CurrentPath();
        // Set last, so an exception on the way leaves the key invalid even if Root is already
        // filled in.
        key.Valid = true;
    } catch (const std::exception&) {
        // A store failure is reported by the registry itself; the caller sees "no key".
    }
    return key;
}

bool ChangeRegStrValue(const TZcRegKey& Key, const std::string& Name, const std::string& Value)
{
    if (!Key.Valid) return false;
    try {
        qor::platform::TRegistry reg;
        reg.SetRootKey(Key.Root);
        // Passes false where CreateRegKey passes true: a key deleted in the meantime is not made
        // again, and the call fails.
        if (!reg.OpenKey("\\" + Key.Path, false)) return false;
        reg.WriteString(Name, Value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool GetResData(const std::string& Name, std::string& Data)
{
    if (Name.empty()) return false;
    QFile f(QString::fromStdString(":/rcdata/" + Name));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    // Copied by length, so zero bytes inside the resource are kept. Data is untouched on the
    // failing paths above.
    Data.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

std::string LoadStringFromRCData(const std::string& Name)
{
    std::string data;
    // An empty resource and a missing one look the same here; GetResData tells them apart.
    return GetResData(Name, data) ? data : std::string();
}

bool AddRCDataResource(const std::string&, const std::string&, const void*, int) { return false; }

bool AddStringResource(const std::string&, const std::string&, const std::string&) { return false; }

// ---- links and dialogs ---------------------------------------------------------------------

namespace {

// A value of a desktop entry: backslash, newline, tab and carriage return escaped.
std::string desktopValue(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line: always quoted, with '"', '`', '$' and '\' escaped and '%'
// doubled, so no character of the path is taken as a field code or by a shell-like reader.
std::string execArgument(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        // With the later pass through desktopValue, a$b is first written as a\$b and ends up in
        // the file as a\\$b.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + '"';
}

}  // namespace

bool CreateLink(const std::string& LinkFile, const std::string& Target, const std::string& Description,
                const std::string& WorkingDir)
{
    if (LinkFile.empty() || Target.empty()) return false;
    std::string file = LinkFile;
    // Captures file by reference, so the second test below sees the name after ".lnk" was cut off.
    const auto endsWith = [&file](const std::string& ext) {
        return file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
    };
    // "tool.lnk" becomes "tool" and then "tool.desktop". The comparison is case-sensitive, so
    // "tool.LNK" becomes "tool.LNK.desktop".
    if (endsWith(".lnk")) file.erase(file.size() - 4);
    if (!endsWith(".desktop")) file += ".desktop";
    const size_t slash = file.rfind('/');
    std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name ends in ".desktop" by now, so at least 8 characters are there to remove.
    name.erase(name.size() - 8);  // without ".desktop"

    std::string text = "[Desktop Entry]\nType=Application\nName=" + desktopValue(name) + "\n";
    if (!Description.empty()) text += "Comment=" + desktopValue(Description) + "\n";
    // The Exec value is unescaped once as a desktop string, then split as a command line.
    text += "Exec=" + desktopValue(execArgument(Target)) + "\n";
    if (!WorkingDir.empty()) text += "Path=" + desktopValue(WorkingDir) + "\n";

    // The launcher is written whole beside the name and renamed over it at the held folder: the
    // person's own link at the name is followed, another user's is replaced, never written through.
    qor::platform::HeldWrite w;
    // Launchers must be executable to be trusted, whatever the umask.
    if (w.create(qor::platform::holdName(file), 0755) && w.write(text) && ::fchmod(w.fd(), 0755) == 0 &&
        w.commit())
        return true;
    // Reached when any step of the chain failed; the steps after it were not run.
    w.discard();
    return false;
}

bool QueryComp(const std::string&, std::string&, uint32_t) { return false; }

bool ExecuteDialog(const std::string&) { return false; }

TResDialog::TResDialog(const std::string& ResourceName)
{
    // The constructor never completes, so no TResDialog object ever comes to exist.
    throw Exception("Cannot make dialog " + ResourceName + ": there are no dialog templates");
}

// ---- text helpers --------------------------------------------------------------------------

std::string ExtractNamePartEx(const std::string& S, const std::string& Sep)
{
    const size_t p = Sep.empty() ? std::string::npos : S.find(Sep);
    return p == std::string::npos ? std::string() : S.substr(0, p);
}

std::string ExtractValuePartEx(const std::string& S, const std::string& Sep)
{
    // Searching for an empty Sep would match at 0 and return all of S as the value, so it counts
    // as not found.
    const size_t p = Sep.empty() ? std::string::npos : S.find(Sep);
    // Splits at the first Sep only: "a=b=c" has the value "b=c".
    return p == std::string::npos ? std::string() : S.substr(p + Sep.size());
}

std::string ExtractNamePart(const std::string& S) { return ExtractNamePartEx(S, "="); }

std::string ExtractValuePart(const std::string& S) { return ExtractValuePartEx(S, "="); }

int IndexOfValue(TStrings* Strings, const std::string& Value)
{
    if (!Strings) return -1;
    // A line without '=' has an empty value part, so a search for "" also finds such lines.
    for (int i = 0; i < Strings->Count(); ++i)
        if (ExtractValuePart(Strings->Get(i)) == Value) return i;
    return -1;
}

std::string Quote(const std::string& S, char Ch) { return Ch + S + Ch; }

std::string QuoteFileName(const std::string& S) { return Quote(S, '"'); }

// ---- files and audio -----------------------------------------------------------------------

HeldName HoldFileEntry(const std::string& FileName)
{
    // Refused before any folder is held, with the fields filled in so that the caller can report
    // the reason.
    if (!FileName.empty() && FileName.back() == '/') {
        HeldName h;
        h.path = FileName;
        h.refusal = "names a folder";
        h.error = EISDIR;
        return h;
    }
    return qor::platform::holdEntry(FileName);
}

bool RemoveFile(const std::string& FileName)
{
    const HeldName at = HoldFileEntry(FileName);
    // ok() comes first because the descriptor and leaf are meant for use only when the entry is
    // held. With flags 0 unlinkat does not remove folders.
    return at.ok() && ::unlinkat(at.folder.fd(), at.leaf.c_str(), 0) == 0;
}

int GetCDDeviceID() { return -1; }

int SetCDAudioVolume(int) { return -1; }

int GetCDAudioVolume() { return -1; }
