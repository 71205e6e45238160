// The editor's place on the desktop: its desktop entry, MIME package and icon.
#include "editor/app/fileassoc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "editor/app/settings.h"
#include "foundation/pathprocessor.h"
#include "platform/heldfolder.h"
#include "platform/mimeapps.h"
#include "platform/smallfile.h"
#include "platform/uiservice.h"

extern char** environ;

using namespace qor::platform;

// clang-format off
const AssociationRow AssociationTable[15] = {
    {".htm", "htmlfile", "Hypertext Document"},
    {".css", "cssfile", "Cascading Style Sheet"},
    {".smi", "smilfile", "SMIL Document"},
    {".wml", "wmlfile", "WML Document"},
    {".html", "htmlfile", "Hypertext Document"},
    {".smil", "smilfile", "SMIL Document"},
    {".rt", "rtfile", "RealText Clip"},
    {".asp", "aspfile", "Active Server Document"},
    {".php4", "phpfile", "PHP Hypertext Processor Document"},
    {".php3", "phpfile", "PHP Hypertext Processor Document"},
    {".php", "phpfile", "PHP Hypertext Processor Document"},
    {".cfm", "cfmlfile", "Cold Fusion Document"},
    {".cfml", "cfmlfile", "Cold Fusion Document"},
    {".shtml", "shtmlfile", "Server Parsed Hypertext Document"},
    {".shtm", "shtmlfile", "Server Parsed Hypertext Document"},
};
// clang-format on

namespace {

const char AddCaption[] = "ZEVE Rezevazev: Add Associations To The Desktop?";
const char ErrorCaption[] = "ZEVE Rezevazev: Error";
const char SuccessCaption[] = "ZEVE Rezevazev: Success";

// Lines that mark the files as ours, so that removing never deletes another program's file.
const char DesktopMarker[] = "X-Velmora-Qor-Associations=true";
const char PackageMarker[] = "<!-- Written by Qor ZEVE Rezevazev Lite";

const char ProgramIconSvg[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
  <path d="M10 4h20l10 10v30H10z" fill="#fdfdfb" stroke="#4a5a6a" stroke-width="2"/>
  <path d="M30 4v10h10" fill="#dde3ea" stroke="#4a5a6a" stroke-width="2"/>
  <path d="M15 20h10M15 25h16M15 30h12" stroke="#8795a3" stroke-width="2"/>
  <circle cx="33" cy="35" r="9" fill="#2e8b57"/>
  <path d="M28.5 35l3 3 6-6.5" fill="none" stroke="#ffffff" stroke-width="2.5"/>
</svg>
)";

std::string join(const std::string& folder, const std::string& relative) { return folder + "/" + relative; }

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The entry at the path itself (a link being the entry), its folder held through the door.
bool present(const std::string& path)
{
    struct stat st;
    return statLeaf(holdEntry(path), &st);
}

// Writes the file whole or not at all: a new file in the held folder, renamed over whatever
// stands at the name. A mode given is set as it is; otherwise the file is made as any new
// file is.
bool writeAt(const HeldName& at, const std::string& text, std::string& why, mode_t mode = 0)
{
    HeldWrite w;
    bool ok = w.create(at, 0644);
    if (ok && mode != 0 && ::fchmod(w.fd(), mode) != 0) {
        why = "Could not write " + at.path + ": " + std::strerror(errno) + ".";
        w.discard();
        return false;
    }
    ok = ok && w.write(text) && w.commit();
    if (!ok) why = "Could not write " + at.path + ": it " + w.words() + ".";
    return ok;
}

// The folder of a file of ours, made where missing, each folder through the door, so that
// another user's link on the way (a data folder in a shared place) leads it nowhere. Nothing
// held, with `why`, when it cannot be had.
HeldFolder folderMadeFor(const std::string& path, std::string& why)
{
    std::string words;
    HeldFolder folder = holdFolderMade(folderOfPath(path), 0755, &words);
    if (!folder.held()) why = "Could not make the folder " + folderOfPath(path) + ": it " + words + ".";
    return folder;
}

// A file of ours written whole in its folder, whatever stood at its name replaced.
bool writeWhole(const std::string& path, const std::string& text, std::string& why)
{
    HeldName at;
    at.folder = folderMadeFor(path, why);
    if (!at.folder.held()) return false;
    at.leaf = path.substr(path.rfind('/') + 1);
    at.path = at.folder.path() + "/" + at.leaf;
    return writeAt(at, text, why);
}

// Whether the file at the path may be replaced or removed by us: absent, or carrying our mark.
// *why says what stands there when it may not.
bool ours(const std::string& path, const char* marker, std::string* why = nullptr)
{
    const SmallFile file = readSmallFile(path, DesktopFileMaxBytes);
    if (file.ok ? file.text.find(marker) != std::string::npos : file.missing) return true;
    if (why) *why = file.ok ? "belongs to another program and was left as it is" : file.reason;
    return false;
}

// Runs a database tool when it is installed and waits for it; its output is dropped. The tool
// works in the folder held through the door, as its working folder and named ".": a folder that
// another user swaps for a link after the hold is not the one it changes.
void runTool(const char* program, const std::string& folder)
{
    const HeldFolder held = holdFolder(folder);
    if (!held.held()) return;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addfchdir_np(&actions, held.fd());
    char here[] = ".";
    char* argv[] = {const_cast<char*>(program), here, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// The program path as the first word of a desktop entry's Exec line. It is quoted only when it
// holds a character the line reserves: openers that take the first word as it stands (the
// generic xdg-open) would otherwise look for a program whose name begins with a quote.
std::string execArgument(const std::string& path)
{
    static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
    std::string word = path;
    if (path.find_first_of(reserved) != std::string::npos) {
        word = "\"";
        for (char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
            word += c;
        }
        word += '"';
    }
    // The value itself: a backslash is written doubled, a tab as "\t", a percent sign as "%%".
    std::string value;
    for (char c : word) {
        if (c == '\t') {
            value += "\\t";
            continue;
        }
        if (c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

// The MIME types of the rows the system's database lacks, and the package declaring them.
std::string mimePackage(const std::vector<std::string>& types)
{
    std::string body;
    std::string declared;
    for (size_t i = 0; i < types.size(); ++i) {
        if (!SystemMimeType(AssociationTable[i].extension).empty()) continue;
        if (declared.find("|" + types[i] + "|") != std::string::npos) continue;
        declared += "|" + types[i] + "|";
        body += "  <mime-type type=\"";
        body += types[i];
        body += "\">\n    <comment>";
        body += AssociationTable[i].description;
        body += "</comment>\n";
        body += "    <sub-class-of type=\"text/html\"/>\n";
        for (size_t j = i; j < types.size(); ++j)
            if (types[j] == types[i]) {
                body += "    <glob pattern=\"*";
                body += AssociationTable[j].extension;
                body += "\"/>\n";
            }
        body += "  </mime-type>\n";
    }
    if (body.empty()) return body;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += PackageMarker;
    text += ": web document types the system does not know. -->\n";
    text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += body;
    text += "</mime-info>\n";
    return text;
}

std::string addQuestion(int flags)
{
    std::string text =
        "Would you like to add associations and actions to the desktop so that you can right click on an "
        "HTML "
        "document and edit it or validate it with Qor ZEVE Rezevazev Lite?";
    text += " This will also let you edit";
    text += " the document from the Open With list of your file manager.";
    if (flags & AssociationsLaterHint)
        text +=
            " If you decide not to do this now, you can do it later by selecting 'Add File Associations to "
            "the Desktop' in the Options->File Associations menu.";
    text += " Answering 'Yes' is recommended.";
    return text;
}

// Removes the entry at the path when its file carries our mark; `changed` tells that it did.
bool removeOurs(const std::string& path, const char* marker, bool& changed)
{
    const HeldName entry = holdEntry(path);
    struct stat st;
    if (!statLeaf(entry, &st)) return true;
    if (!ours(path, marker)) return true;  // another program's file: not ours to remove
    changed = true;
    return ::unlinkat(entry.folder.fd(), entry.leaf.c_str(), 0) == 0;
}

// The list with the editor added as the last choice of each type. A type whose default is only
// the first application associated with it gets that application put in front of the editor,
// so that it stays the default; those are recorded in `kept` (which holds what an earlier
// adding recorded).
std::string withEditorAdded(const std::string& list, std::vector<KeptDefault>& kept)
{
    const qor::platform::MimeAppsFolders folders = qor::platform::MimeAppsFolders::fromEnvironment();
    std::string text = list;
    std::vector<std::string> done;
    for (const std::string& type : AssociationMimeTypes()) {
        bool seen = false;
        for (const std::string& d : done) seen = seen || d == type;
        if (seen) continue;
        done.push_back(type);
        const qor::platform::DefaultApplication current = qor::platform::DefaultApplicationFor(folders, type);
        if (!current.id.empty() && !current.chosen && current.id != AssociationDesktopId) {
            const std::string withDefault = qor::platform::WithAddedAssociation(text, type, current.id, "");
            if (withDefault != text) kept.push_back({type, current.id});
            text = withDefault;
        }
        text = qor::platform::WithAddedAssociation(text, type, "", AssociationDesktopId);
    }
    return text;
}

// Writes the person's list of applications whole, through their own link to where it stands,
// with the mode it had; an empty list is removed. Another user's link there is neither
// followed nor replaced.
bool writeList(const std::string& path, const std::string& text, std::string& why)
{
    HeldName at = holdName(path);
    if (at.error == ENOENT && text.empty()) return true;
    if (at.error == ENOENT) {
        // The person's settings folder is made as any folder of ours is.
        HeldName in;
        in.folder = folderMadeFor(path, why);
        if (!in.folder.held()) return false;
        at = besideName(in, path.substr(path.rfind('/') + 1));
    }
    if (!at.ok() || at.link.foreign) {
        why = "Could not write " + path + ": it " +
              (at.link.foreign ? "is " + linkDescription(at.link) : at.refusal) + ".";
        return false;
    }
    if (text.empty()) {
        if (::unlinkat(at.folder.fd(), at.leaf.c_str(), 0) == 0 || errno == ENOENT) return true;
        why = "Could not remove " + at.path + ": " + std::strerror(errno) + ".";
        return false;
    }
    struct stat st;
    const mode_t mode = statLeaf(at, &st) && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0;
    return writeAt(at, text, why, mode);
}

// An applications cache that an earlier version of the editor made to name its entry would
// still make the editor a default: it is made again without it.
void dropStaleCache(const std::string& home)
{
    const std::string folder = join(home, "applications");
    const SmallFile cache = readSmallFile(folder + "/mimeinfo.cache", DesktopFileMaxBytes);
    if (cache.ok && cache.text.find(AssociationDesktopId) != std::string::npos)
        runTool("update-desktop-database", folder);
}

}  // namespace

std::string DesktopDataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.local/share";
}

std::string SystemMimeType(const std::string& extension)
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    const std::string glob = "*" + lowered(extension);
    int bestWeight = -1;
    std::string best;
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string dir = list.substr(start, colon - start);
        start = colon + 1;
        if (dir.empty() || dir[0] != '/') continue;
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const size_t a = line.find(':');
            const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos) continue;
            const size_t c = line.find(':', b + 1);
            const std::string pattern = line.substr(b + 1, c == std::string::npos ? c : c - b - 1);
            if (lowered(pattern) != glob) continue;
            const int weight = std::atoi(line.substr(0, a).c_str());
            if (weight > bestWeight) {
                bestWeight = weight;
                best = line.substr(a + 1, b - a - 1);
            }
        }
    }
    return best;
}

std::vector<std::string> AssociationMimeTypes()
{
    std::vector<std::string> types;
    for (const AssociationRow& row : AssociationTable) {
        std::string type = SystemMimeType(row.extension);
        if (type.empty()) {
            std::string kind = row.fileType;
            if (kind.size() > 4 && kind.compare(kind.size() - 4, 4, "file") == 0)
                kind.resize(kind.size() - 4);
            type = "text/x-" + kind;
        }
        types.push_back(type);
    }
    return types;
}

std::string AssociationDesktopEntry(const std::string& programPath, const std::vector<KeptDefault>& kept)
{
    // The entry names no MIME types itself: the types reach it as added associations, which
    // never make it a type's default, while a type an entry names would make it the default of
    // the desktop's own opener wherever no default is chosen.
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=Qor ZEVE Rezevazev Lite\n";
    text += "GenericName=HTML Editor\n";
    text += "Comment=Edit with Qor ZEVE Rezevazev Lite\n";
    text += "Exec=";
    text += execArgument(programPath);
    text += " %F\n";
    text += "Icon=";
    text += AssociationIconName;
    text += "\n";
    text += "Terminal=false\n";
    text += "Categories=Development;WebDevelopment;\n";
    text += DesktopMarker;
    text += "\n";
    if (!kept.empty()) {
        text += KeptDefaultsKey;
        text += "=";
        for (const KeptDefault& k : kept) text += k.type + ":" + k.id + ";";
        text += "\n";
    }
    return text;
}

std::vector<KeptDefault> KeptDefaultsOf(const std::string& entry)
{
    std::vector<KeptDefault> kept;
    std::string key = "\n";
    key += KeptDefaultsKey;
    key += '=';
    const size_t at = entry.find(key);
    if (at == std::string::npos) return kept;
    const size_t start = at + key.size();
    const std::string value = entry.substr(start, entry.find('\n', start) - start);
    size_t from = 0;
    while (from < value.size()) {
        size_t end = value.find(';', from);
        if (end == std::string::npos) end = value.size();
        const std::string pair = value.substr(from, end - from);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos && colon > 0 && colon + 1 < pair.size())
            kept.push_back({pair.substr(0, colon), pair.substr(colon + 1)});
        from = end + 1;
    }
    return kept;
}

int AddFileAssociations(uint32_t ownerWindow, int flags, bool report)
{
    if (uiService().messageBox(ownerWindow, AddCaption, addQuestion(flags),
                               MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
        return 1;
    std::string name, programPath;
    int result = GetPathFromRegistry(ownerWindow, name, programPath, "EditorEXE", 0);
    std::string why;

    const std::string home = DesktopDataHome();
    const std::string entryPath = join(home, AssociationDesktopFile);
    const std::string packagePath = join(home, AssociationMimePackage);
    const std::string iconPath = join(home, AssociationIconFile);
    if (result && programPath.find_first_of("\r\n") != std::string::npos) {
        result = 0;
        why = "The program's path holds a line break.";
    }
    if (std::string clause; result && !ours(entryPath, DesktopMarker, &clause)) {
        result = 0;
        why = "The desktop entry " + entryPath + " " + clause + ".";
    }
    // The person's list with the editor added as a choice for each type.
    const std::string listPath = qor::platform::MimeAppsFolders::fromEnvironment().userList();
    std::string list;
    std::vector<KeptDefault> kept;
    if (result) {
        const SmallFile file = readSmallFile(listPath, DesktopFileMaxBytes);
        if (!file.ok && !file.missing) {
            result = 0;
            why = "The list of applications " + listPath + " " + file.reason + ".";
        }
        list = file.text;
        kept = KeptDefaultsOf(readSmallFile(entryPath, DesktopFileMaxBytes).text);
    }
    const std::string newList = result ? withEditorAdded(list, kept) : list;
    if (result) result = writeWhole(entryPath, AssociationDesktopEntry(programPath, kept), why) ? 1 : 0;
    if (result && newList != list) result = writeList(listPath, newList, why) ? 1 : 0;
    // An icon of that name that is not ours stays; the entry then shows that one.
    if (result && !present(iconPath)) result = writeWhole(iconPath, ProgramIconSvg, why) ? 1 : 0;
    if (result) {
        const std::string package = mimePackage(AssociationMimeTypes());
        bool written = true;
        if (!package.empty()) {
            std::string clause;
            written = ours(packagePath, PackageMarker, &clause) && writeWhole(packagePath, package, why);
            if (!clause.empty()) why = "The MIME package " + packagePath + " " + clause + ".";
        } else {
            bool removed = false;  // the system has learnt every type meanwhile
            removeOurs(packagePath, PackageMarker, removed);
        }
        if (!written) {
            result = 0;
            // The first row whose type had to come from our package.
            for (const AssociationRow& row : AssociationTable)
                if (SystemMimeType(row.extension).empty()) {
                    uiService().messageBox(
                        ownerWindow, ErrorCaption,
                        std::string("An error occurred attempting to add the associations for ") +
                            (row.extension + 1) + " files.",
                        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
                    break;
                }
        }
        if (!package.empty() && written) runTool("update-mime-database", join(home, "mime"));
    }
    dropStaleCache(home);

    if (!result && ownerWindow) report = true;
    if (report && result)
        uiService().messageBox(ownerWindow, SuccessCaption,
                               "The ZEVE Rezevazev file associations were successfully added to the desktop.",
                               MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    else if (report)
        uiService().messageBox(ownerWindow, ErrorCaption,
                               "The ZEVE Rezevazev file associations could not be added successfully to the "
                               "desktop. " +
                                   (why.empty() ? std::string() : why + " ") +
                                   "Reinstalling ZEVE Rezevazev may also correct the problem.",
                               MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return result;
}

int RemoveFileAssociations(uint32_t ownerWindow, bool report)
{
    const std::string home = DesktopDataHome();
    const std::string entryPath = join(home, AssociationDesktopFile);
    int result = 1;
    // The added associations first: the entry keeps the defaults adding put in front.
    const std::string listPath = qor::platform::MimeAppsFolders::fromEnvironment().userList();
    const SmallFile list = readSmallFile(listPath, DesktopFileMaxBytes);
    if (list.ok) {
        std::string text = qor::platform::WithoutAddedAssociation(list.text, "", AssociationDesktopId);
        if (ours(entryPath, DesktopMarker))
            for (const KeptDefault& k : KeptDefaultsOf(readSmallFile(entryPath, DesktopFileMaxBytes).text))
                text = qor::platform::WithoutAddedAssociation(text, k.type, k.id);
        std::string why;
        if (text != list.text && !writeList(listPath, text, why)) result = 0;
    } else if (!list.missing) {
        result = 0;
    }
    bool entryChanged = false, packageChanged = false;
    if (!removeOurs(entryPath, DesktopMarker, entryChanged)) result = 0;
    if (!removeOurs(join(home, AssociationMimePackage), PackageMarker, packageChanged)) result = 0;
    // The icon is ours when it is the picture we install.
    const std::string iconPath = join(home, AssociationIconFile);
    if (readSmallFile(iconPath, DesktopFileMaxBytes).text == ProgramIconSvg) {
        const HeldName entry = holdEntry(iconPath);
        if (!entry.ok() || ::unlinkat(entry.folder.fd(), entry.leaf.c_str(), 0) != 0) result = 0;
    }
    if (packageChanged) runTool("update-mime-database", join(home, "mime"));
    dropStaleCache(home);
    if (report && result)
        uiService().messageBox(
            ownerWindow, SuccessCaption,
            "The Qor ZEVE Rezevazev Lite file associations were successfully removed from the "
            "desktop.",
            MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return result;
}
