// File functions: names and backups, temporary files, relative paths, searches, a simple log.
#include "components/base/zcsystem_files.h"

#include "components/base/zcapi.h"
#include "components/base/zcsystem_strings.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"
#include "platform/controltext.h"
#include "platform/datetimeformat.h"
#include "platform/folders.h"
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using qor::platform::HeldFolder;
using qor::platform::HeldName;

// Splits, expands, searches, renames and rewrites files by name, and keeps a small log. Name
// functions work on the text alone, while work on folders and files goes mostly through a held
// folder descriptor, so a listing and the steps after it stay in one folder. Searches run from a
// mask through a recursive walk to a callback, and the list-filling functions are built on that
// walk. Placeholder substitution reads a whole file, changes the text and writes it back.
// Attribute changes report to WriteToLog, which passes the value to the handler in WriteLogEvent,
// or drops it when none is set.
QOR_IMPLEMENT_CLASS(TFindFilesClass, TObject, "Zcsystem") {}

namespace {

// ---- file names ----------------------------------------------------------------------------

// The folder part with its trailing slash ("" when the name has no folder).
std::string folderOf(const std::string& name)
{
    const size_t p = name.rfind('/');
    return p == std::string::npos ? std::string() : name.substr(0, p + 1);
}

std::string nameOf(const std::string& name)
{
    const size_t p = name.rfind('/');
    return p == std::string::npos ? name : name.substr(p + 1);
}

// The extension with its dot, taken from the name only ("" when the name has no dot).
std::string extOf(const std::string& name)
{
    // The dot is searched in the name alone, so a dot in a folder does not count: "/a.b/readme"
    // has no extension. A name that begins with its only dot is all extension: ".profile" gives
    // ".profile".
    const std::string n = nameOf(name);
    const size_t p = n.rfind('.');
    return p == std::string::npos ? std::string() : n.substr(p);
}

// The dot belongs to ext: "a.htm" with ".txt" gives "a.txt", with "txt" it gives "atxt". An empty
// ext removes the extension, and a name without one gets ext appended.
std::string changeExt(const std::string& name, const std::string& ext)
{
    const std::string e = extOf(name);
    return name.substr(0, name.size() - e.size()) + ext;
}

bool fileExists(const std::string& name)
{
    struct stat st;
    // stat follows links, so a link counts by what it leads to: one whose target is gone, or is a
    // folder, gives false.
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string currentFolder()
{
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return buf.data();
        // Only a buffer that is too small is worth another try. It doubles from 4096 bytes until
        // the size passes 1 MiB; after that, or on another error such as a deleted current folder,
        // the root stands in, so the result is still an absolute path.
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
}

// The absolute form of rel taken relative to base, "." and ".." resolved by the text; a
// trailing slash of rel is kept.
std::string expandPath(const std::string& base, const std::string& rel)
{
    std::string full;
    // An absolute rel ignores base. Otherwise a base that is itself relative is first put below
    // the current folder, so the segments always start at the root.
    if (!rel.empty() && rel[0] == '/') {
        full = rel;
    } else {
        std::string b = base;
        if (b.empty() || b[0] != '/') b = AddSlash(currentFolder()) + b;
        full = AddSlash(b) + rel;
    }
    // The segments act as a stack: a name is pushed, ".." pops the last one, and empty segments
    // and "." are dropped. Base "/web/site" with "../img/a.png" pushes web and site, pops site,
    // then pushes img and a.png, giving "/web/img/a.png". A ".." at the root has nothing to pop
    // and is ignored. Links are not looked at, so ".." goes back by name and not by where a link
    // leads.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        const std::string seg = full.substr(i, j - i);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string r;
    for (const std::string& p : parts) r += "/" + p;
    if (r.empty()) return "/";
    if (!rel.empty() && rel.back() == '/') r += '/';
    return r;
}

// "*" any run, "?" any one character; "*.*" matches every name.
bool wildMatch(const char* p, const char* s)
{
    // The last "*" and the place in the name where its run ends are remembered. On a mismatch the
    // run grows by one and matching restarts after the star. With "*.htm" on "a.b.htm" the first
    // dot matches, "h" fails against "b", and the run is extended until it covers "a.b". Going
    // back to the latest star is enough, so no recursion is needed.
    const char* star = nullptr;
    const char* retry = nullptr;
    while (*s) {
        if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            retry = s;
        } else if (star) {
            p = star + 1;
            s = ++retry;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

bool maskMatches(const std::string& mask, const std::string& name)
{
    if (mask == "*.*" || mask == "*") return true;
    return wildMatch(mask.c_str(), name.c_str());
}

int32_t attributesOf(const std::string& name, const struct stat& st)
{
    int32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= faDirectory;
    if (!name.empty() && name[0] == '.') a |= faHidden;
    // Read-only is judged by the owner's write bit alone, not by whether this process may write.
    // Bits add up: a folder named ".git" with mode 0755 gives faDirectory | faHidden, 0x12.
    if (!(st.st_mode & S_IWUSR)) a |= faReadOnly;
    return a;
}

// The entries of the folder, sorted; the folder held (the person's own links on the way
// followed, another user's refused) and read at its descriptor. Nothing held: no entries.
std::vector<std::string> folderEntries(const HeldFolder& folder)
{
    std::vector<std::string> names;
    if (!folder.held()) return names;
    // A second descriptor is opened because fdopendir takes over the one it gets and closedir
    // closes it. The held descriptor must stay open for the fstatat calls that follow.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        if (fd >= 0) ::close(fd);
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    // readdir gives no fixed order; sorting makes the order of callbacks repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

int forEachIn(const HeldFolder& held, const std::string& folder, const std::string& mask, int32_t attr,
              bool recursive, const TFileFoundCallBack& callBack)
{
    // The names are read in full before the first callback, so what a callback adds to the folder
    // does not appear in this pass. An entry removed in the meantime fails both fstatat calls and
    // is skipped.
    const std::vector<std::string> names = folderEntries(held);
    int count = 0;
    bool cont = true;
    for (const std::string& n : names) {
        if (!maskMatches(mask, n)) continue;
        struct stat st;
        // The target of a link is described first, so a link to a file is reported with the file's
        // size and time. When the target is gone, the link itself is described and still reported.
        if (::fstatat(held.fd(), n.c_str(), &st, 0) != 0 &&
            ::fstatat(held.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TSearchRec sr;
        sr.Name = n;
        sr.Attr = attributesOf(n, st);
        sr.Size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
        sr.Time = int64_t(st.st_mtime);
        // Hidden entries and folders only when asked for, as a file search does.
        if (sr.Attr & (faHidden | faSysFile | faVolumeID | faDirectory) & ~attr) continue;
        // A plain file has no attribute bit to share with attr, so it is accepted when attr holds
        // a bit of 0x2F, which is every bit of faAnyFile except faDirectory. With attr 0x2F plain
        // files are reported; with faDirectory alone (0x10) the test gives 0 and just folders
        // remain.
        const bool report = (sr.Attr & attr) != 0 || ((sr.Attr == 0 || sr.Attr == 128) && (attr & 0x2F) != 0);
        if (!report) continue;
        ++count;
        callBack(folder, sr, cont);
        // Ends the reports of this folder only. Its subfolders are still searched, each starting
        // with its own flag set to true.
        if (!cont) break;
    }
    // Subfolders are walked in a second pass over all names, because the mask applies to entries
    // and not to the folders on the way: "*.txt" still descends into "docs". Links are not
    // followed here, so a link back to a parent folder cannot make the walk endless.
    if (recursive) {
        for (const std::string& n : names) {
            if (n[0] == '.') continue;
            struct stat st;
            if (::fstatat(held.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            // The subfolder is held relative to its parent's descriptor, not by its full path. The
            // path text grows alongside just for the callback.
            const HeldFolder sub = qor::platform::holdFolderIn(held, n);
            if (sub.held()) count += forEachIn(sub, folder + n + "/", mask, attr, recursive, callBack);
        }
    }
    return count;
}

std::vector<std::string> splitList(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t i = 0;
    // The "<=" gives the piece after a last separator too: "a;" yields "a" and "", and an empty
    // text yields one empty piece. Callers drop blank pieces themselves.
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string::npos) j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// The first n characters (code points) of a UTF-8 text.
std::string firstChars(const std::string& s, int n)
{
    size_t i = 0;
    // Each round takes a lead byte and then its continuation bytes, those of the form 10xxxxxx, so
    // a character is not cut in the middle. A text shorter than n characters comes back whole.
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return s.substr(0, i);
}

std::string programName()
{
    char buf[4096];
    // readlink writes no ending zero, so the text is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "qor";
    return nameOf(std::string(buf, size_t(n)));
}

// The whole of the file at the name, read through the door (the file read described in *seen
// when given); raises the file stream's open error with the door's words when it cannot be.
std::string readWholeFile(const HeldName& at, const std::string& name, struct stat* seen = nullptr)
{
    std::string why;
    const int fd = qor::platform::openLeaf(at, O_RDONLY, nullptr, &why);
    if (fd < 0) throw EFOpenError("The file " + qor::platform::quotedName(name) + " " + why);
    std::string s;
    char buf[65536];
    // A failed fstat sets the error before the loop, so nothing is read and the descriptor is
    // still closed below before the exception is raised. *seen is taken from the open descriptor,
    // so it describes the very file whose bytes are returned.
    int error = seen && ::fstat(fd, seen) != 0 ? errno : 0;
    while (!error) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n > 0)
            s.append(buf, size_t(n));
        else if (errno != EINTR)
            error = errno;
    }
    ::close(fd);
    if (error)
        throw EFOpenError("The file " + qor::platform::quotedName(name) +
                          " cannot be read: " + std::strerror(error));
    return s;
}

std::string readWholeFile(const std::string& name)
{
    return readWholeFile(qor::platform::holdName(name), name);
}

// The whole of the file written at the name through the door. A file that stands there (the
// one described by `expected`, when given) is written in place, keeping its mode, owner and
// other names; else a new file is made whole and renamed in at the held folder, never written
// through a link. Raises the file stream's create error with the door's words when it cannot be.
void writeWholeFile(const HeldName& at, const std::string& name, const std::string& bytes,
                    const struct stat* expected = nullptr)
{
    std::string why;
    struct stat st;
    // Without a description from the caller, a regular file found at the name is taken as the one
    // to write in place. If there is nothing there, or something other than a regular file,
    // expected stays null and the new-file path below is used.
    if (!expected && at.ok() && qor::platform::statLeaf(at, &st) && S_ISREG(st.st_mode)) expected = &st;
    if (!expected) {
        if (!qor::platform::writeWholeAt(at, bytes, 0666, &why))
            throw EFCreateError("The file " + qor::platform::quotedName(name) + " " + why);
        return;
    }
    const int fd = qor::platform::openLeaf(at, O_WRONLY, expected, &why);
    if (fd < 0) throw EFCreateError("The file " + qor::platform::quotedName(name) + " " + why);
    int error = ::ftruncate(fd, 0) != 0 ? errno : 0;
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // simply repeated. A result of 0 becomes EIO, as the loop would otherwise spin without
    // progress.
    for (size_t done = 0; !error && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n == 0 || errno != EINTR)
            error = n == 0 ? EIO : errno;
    }
    // Some file systems report a failed write only at close, so its result counts too, unless an
    // earlier error is already kept.
    if (::close(fd) != 0 && !error) error = errno;
    if (error)
        throw EFCreateError("The file " + qor::platform::quotedName(name) +
                            " cannot be written: " + std::strerror(error));
}

// Runs a registry operation; a failure of the store comes back as the class library's
// registry error.
template <class F>
void withRegistry(F f)
{
    // The platform's exception type differs from the one callers of this library catch, so it is
    // translated here with its message. Other exceptions pass through unchanged.
    try {
        f();
    } catch (const qor::platform::ERegistryException& e) {
        throw ERegistryException(e.what());
    }
}

void writeStdout(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void writeToStdout(const Variant& Value) { writeStdout(VarToStr(Value)); }

}  // namespace

// Path is the folder as written in the mask plus the subfolders walked, so a relative mask gives
// relative names. Continue is left alone, so the enumeration runs to its end.
void TFindFilesClass::FileFound(const std::string& Path, const TSearchRec& SR, bool& Continue)
{
    (void)Continue;
    if (Strings) Strings->Add(Path + SR.Name);
}

// ---- backups and names ---------------------------------------------------------------------

std::string FileBakName(const std::string& FileName)
{
    // The whole extension stays behind the "~", so two files never share a backup name
    // (cutting it to two characters made index.htm and index.html share one).
    const std::string ext = extOf(FileName);
    // A name without an extension and a name with just a last dot need results of their own:
    // "readme" becomes "readme.~" and "readme." becomes "readme.~.".
    std::string bak;
    if (ext.empty())
        bak = ".~";
    else if (ext == ".")
        bak = ".~.";
    else
        bak = ".~" + ext.substr(1);
    return folderOf(FileName) + changeExt(nameOf(FileName), bak);
}

void RenameToBak(const std::string& FileName)
{
    // The entry itself is put aside in its held folder (a link as a link), never a file a
    // link put on the way leads to.
    const HeldName at = HoldFileEntry(FileName);
    struct stat st;
    // The target is looked at through a link, so a link to a folder or to nothing is left where it
    // is, although the rename below moves the link itself.
    if (!at.ok() || ::fstatat(at.folder.fd(), at.leaf.c_str(), &st, 0) != 0 || S_ISDIR(st.st_mode)) return;
    // Built from the name within the folder, so that old and new name both resolve at the same
    // held descriptor.
    const std::string bak = FileBakName(at.leaf);
    ::unlinkat(at.folder.fd(), bak.c_str(), 0);
    (void)::renameat(at.folder.fd(), at.leaf.c_str(), at.folder.fd(), bak.c_str());
}

std::string TempFileName(const std::string& Template)
{
    // For "/tmp/report.doc" the new name begins with "rep" in "/tmp/". The file exists when the
    // name is returned, and removing it is up to the caller.
    const std::string name = NewFileIn(folderOf(Template), firstChars(nameOf(Template), 3), ".tmp");
    if (name.empty()) throw Exception("Can't create temporary filename");
    return name;
}

std::string AppFolder() { return AddSlash(qor::platform::installDir()); }

// Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
std::string ExtractOnlyName(const std::string& FileName)
{
    const std::string n = nameOf(FileName);
    return n.substr(0, n.size() - extOf(n).size());
}

std::string ChangeFileName(const std::string& FileName, const std::string& NewName)
{
    return folderOf(FileName) + NewName;
}

std::string ZcChangeFilePath(const std::string& FileName, const std::string& NewPath)
{
    return AddSlash(NewPath) + nameOf(FileName);
}

void ZcChangeFilePathInStrings(TStrings* Strings, const std::string& NewPath)
{
    // The loop addresses lines by index while replacing them, so they must not move.
    // OperateStrings lifts the sorting for that time.
    OperateStrings(Strings, [&](TStrings* s) {
        for (int i = 0; i < s->Count(); ++i) s->Put(i, ZcChangeFilePath(s->Get(i), NewPath));
    });
}

void ZcChangeFileExtInStrings(TStrings* Strings, const std::string& NewExt)
{
    OperateStrings(Strings, [&](TStrings* s) {
        for (int i = 0; i < s->Count(); ++i) s->Put(i, changeExt(s->Get(i), NewExt));
    });
}

void ExtractFilePaths(TStrings* Source, TStrings* Dest)
{
    if (!Source || !Dest) return;
    // Folder names differ by case on this system, so duplicates are exact copies only.
    TStringList folders;
    // Sorting has to be on for dupIgnore to take effect. The separate list also lets Source and
    // Dest be the same object, since Source is read completely before Dest is replaced. Lines
    // without a folder contribute one empty line.
    folders.SetCaseSensitive(true);
    folders.SetSorted(true);
    folders.SetDuplicates(dupIgnore);
    for (int i = 0; i < Source->Count(); ++i) folders.Add(folderOf(Source->Get(i)));
    Dest->Assign(&folders);
}

std::string RemoveExtraSlash(const std::string& Path)
{
    std::string r;
    r.reserve(Path.size());
    for (size_t i = 0; i < Path.size(); ++i) {
        r += Path[i];
        // Skips the second slash of a pair and goes on behind it, so longer runs are halved rather
        // than reduced to one: "a///b" gives "a//b".
        if (Path[i] == '/' && i + 1 < Path.size() && Path[i + 1] == '/') ++i;
    }
    return r;
}

// ---- relative paths ------------------------------------------------------------------------

std::string ZcExpandRelativePathEx(const std::string& Dir, const std::string& RelPath)
{
    // Dir comes back as it was given here, so a relative Dir stays relative, while the other
    // branch returns an absolute path.
    if (RelPath.empty()) return AddSlash(Dir);
    return expandPath(Dir, RelPath);
}

std::string ZcExpandRelativeFileEx(const std::string& Dir, const std::string& FileName)
{
    // With Dir "/x/y" and FileName "../a.pas", the folder "../" expands to "/x/" and the result is
    // "/x/a.pas". An absolute FileName ignores Dir.
    return AddSlash(ZcExpandRelativePathEx(Dir, folderOf(FileName))) + nameOf(FileName);
}

std::string ZcRelativeFileSearch(const std::string& FileName, const std::string& SearchPath)
{
    // The name as given goes first, and a relative one is then looked up from the current folder.
    // The search path is tried only after that, from left to right, and the first hit wins.
    if (fileExists(FileName)) return FileName;
    for (const std::string& folder : splitList(SearchPath, ';')) {
        if (Trim(folder).empty()) continue;
        const std::string candidate = ZcExpandRelativeFileEx(folder, FileName);
        if (fileExists(candidate)) return candidate;
    }
    return std::string();
}

bool ZcGetUnitSource(std::string& FileName, const std::string& SearchPath, TStrings* Lines)
{
    if (!Lines) return false;
    // Lines is emptied before the search, so a file that is not found leaves it empty. FileName
    // changes only after loading has succeeded; a file that is found but cannot be read raises
    // EFOpenError and leaves FileName as it was.
    Lines->Clear();
    const std::string found = ZcRelativeFileSearch(FileName, SearchPath);
    if (found.empty()) return false;
    TStringStream bytes(readWholeFile(found));
    Lines->LoadFromStream(&bytes);
    FileName = found;
    return true;
}

std::string ExpandRelativePath(const std::string& BaseDir, const std::string& RelName,
                               const std::string& FileSystemName)
{
    // Only the disk has folders to resolve against; every file system's names are expanded
    // the same way, by the text.
    (void)FileSystemName;
    return expandPath(BaseDir, RelName);
}

std::string ExpandRelativeFileName(const std::string& FileName, const std::string& RelName,
                                   const std::string& FileSystemName)
{
    if (RelName.empty()) return std::string();
    // The folder of FileName is the base: "/web/index.html" with "img/a.png" gives
    // "/web/img/a.png". Without a folder in FileName the current folder serves as base.
    return ExpandRelativePath(folderOf(FileName), RelName, FileSystemName);
}

// ---- searching files -----------------------------------------------------------------------

int ForEachFile(const std::string& Mask, int32_t Attr, bool Recursive, const TFileFoundCallBack& CallBack)
{
    if (!CallBack) return 0;
    const std::string folder = folderOf(Mask);
    // A mask without a folder searches ".", but the callback still gets the empty folder text, so
    // names come out as "a.txt" and not "./a.txt". A mask that ends in a slash has an empty name
    // part and matches nothing.
    return forEachIn(qor::platform::holdFolder(folder.empty() ? std::string(".") : folder), folder,
                     nameOf(Mask), Attr, Recursive, CallBack);
}

void FindFiles(const std::string& Mask, int32_t Attr, bool Recursive, TStrings* Strings)
{
    if (!Strings) return;
    TFindFilesClass collector(Strings);
    // BeginUpdate needs its EndUpdate on the failing path as well, or the list would stay in its
    // updating state; hence the catch that rethrows. The collector lives on the stack and is used
    // only during this call.
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        ForEachFile(Mask, Attr, Recursive, TFileFoundCallBack(&collector, &TFindFilesClass::FileFound));
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void FindFilesEx(const std::string& Dir, const std::string& Masks, int32_t Attr, bool Recursive,
                 TStrings* Strings)
{
    if (!Strings) return;
    std::vector<std::string> masks;
    for (const std::string& m : splitList(Masks, ';'))
        if (!Trim(m).empty()) masks.push_back(Trim(m));
    if (masks.empty()) masks.push_back("*.*");
    // File names differ by case on this system: they are kept as found and merged exactly.
    TStringList merged;
    merged.SetCaseSensitive(true);
    merged.SetSorted(true);
    merged.SetDuplicates(dupIgnore);
    TStringList found;
    // FindFiles clears its list on each call, so the results are gathered in merged. A file hit by
    // two masks, such as index.htm by "*.htm;index.*", is kept once. Strings is replaced at the
    // end, after all searches have succeeded.
    for (const std::string& m : masks) {
        FindFiles(AddSlash(Dir) + m, Attr, Recursive, &found);
        merged.AddStrings(&found);
    }
    Strings->Assign(&merged);
}

// ---- attributes ----------------------------------------------------------------------------

void ModifyFileAttr(const std::string& FileName, int32_t RemoveAttr, int32_t AddAttr)
{
    // The person's own link is followed to the file; the mode is changed at the held folder and
    // never through a link (another user's at the name, or one put there after the look).
    const HeldName at = qor::platform::holdName(FileName);
    struct stat st;
    if (at.ok() && qor::platform::statLeaf(at, &st) && !S_ISLNK(st.st_mode)) {
        const int32_t now = attributesOf(nameOf(FileName), st);
        // AddAttr is applied last and wins over RemoveAttr for the same bit. Only a change of
        // faReadOnly reaches the mode: 0664 made read-only becomes 0444, and clearing the bit
        // gives 0644, since write permission returns to the owner alone.
        const int32_t wanted = (now & ~RemoveAttr) | AddAttr;
        if ((now ^ wanted) & faReadOnly) {
            mode_t mode = st.st_mode & 07777;
            if (wanted & faReadOnly)
                mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
            else
                mode |= S_IWUSR;
            (void)::fchmodat(at.folder.fd(), at.leaf.c_str(), mode, AT_SYMLINK_NOFOLLOW);
        }
    }
    WriteToLog(Variant("Setting file attr to " + FileName));
}

void ModifyFilesAttr(TStrings* Strings, int32_t RemoveAttr, int32_t AddAttr)
{
    if (!Strings) return;
    for (int i = 0; i < Strings->Count(); ++i) ModifyFileAttr(Strings->Get(i), RemoveAttr, AddAttr);
}

void ModifyFilesAttrInFolder(const std::string& Mask, int32_t RemoveAttr, int32_t AddAttr, bool Recursive)
{
    TStringList files;
    // 0x2F lacks faDirectory, so folders are left out while hidden and read-only files are
    // included. The list is complete before the first mode is changed.
    FindFiles(Mask, 0x2F, Recursive, &files);
    ModifyFilesAttr(&files, RemoveAttr, AddAttr);
}

// ---- writing and substitution --------------------------------------------------------------

void SaveStringToFile(const std::string& FileName, const std::string& Text)
{
    const std::string folder = folderOf(FileName).empty() ? std::string(".") : folderOf(FileName);
    std::string why;
    HeldName at;
    // The missing folders are made first, and the file is then written through the same held
    // folder instead of looking up the path again. Folders made here remain if writing the file
    // fails.
    at.folder = HoldAllDirectories(folder, nullptr, &why);
    if (!at.folder.held()) throw EFCreateError("The folder " + qor::platform::quotedName(folder) + " " + why);
    TStringList lines;
    lines.SetText(Text);
    writeWholeFile(qor::platform::besideName(at, nameOf(FileName)), FileName, lines.Text());
}

std::string ChangeParamsEx(const std::string& Text, TStrings* Params, const std::string& Delim)
{
    std::string r = Text;
    if (r.empty() || !Params) return r;
    // Each replacement works on the result of the one before, so the order of Params matters. With
    // "A=%B%" followed by "B=x", "%A%" becomes "%B%" and then "x"; with the two lines swapped it
    // stays "%B%".
    for (int i = 0; i < Params->Count(); ++i) {
        const std::string line = Params->Get(i);
        const size_t eq = line.find('=');
        // The first "=" splits the line, so "url=a=b" has the value "a=b". A line without "=" gets
        // an empty name and is skipped.
        const std::string name = Trim(eq == std::string::npos ? std::string() : line.substr(0, eq));
        if (name.empty()) continue;  // "%%" is no placeholder
        const std::string value = Trim(line.substr(eq + 1));
        ReplaceAllOccurEx(r, Delim + name + Delim, value, true);
    }
    return r;
}

void ChangeParamsInStringsEx(TStrings* Strings, TStrings* Params, const std::string& Delim)
{
    OperateStrings(Strings, [&](TStrings* s) {
        for (int i = 0; i < s->Count(); ++i) {
            const std::string line = s->Get(i);
            const std::string changed = ChangeParamsEx(line, Params, Delim);
            if (changed != line) s->Put(i, changed);
        }
    });
}

void ChangeParamsInStrings(TStrings* Strings, TStrings* Params)
{
    ChangeParamsInStringsEx(Strings, Params, "%");
}

void ChangeParamsInFile(const std::string& FileName, TStrings* Params)
{
    // A placeholder never spans a line end, so the whole text is substituted at once and
    // the file keeps its line ends, byte-order mark and final line end.
    const HeldName at = qor::platform::holdName(FileName);
    struct stat was;
    // Reading fills was from the opened file, and the write below gets it as the expected file, so
    // the text goes back into the file it came from and the new-file path is not taken.
    const std::string text = readWholeFile(at, FileName, &was);
    const std::string changed = ChangeParamsEx(text, Params, "%");
    // A file without a matching placeholder is not written, so its time of last change stays.
    if (changed == text) return;
    writeWholeFile(at, FileName, changed, &was);
}

void ChangeParamsInFiles(const std::string& Dir, const std::string& Masks, int32_t Attr, TStrings* Params,
                         bool Recursive)
{
    TStringList files;
    // Attr should not hold faDirectory, as folder names would then be opened as files too. An
    // exception from one file ends the loop; files handled before it keep their changes.
    FindFilesEx(Dir, Masks, Attr, Recursive, &files);
    for (int i = 0; i < files.Count(); ++i) ChangeParamsInFile(files.Get(i), Params);
}

// ---- log -----------------------------------------------------------------------------------

TWriteLogEvent WriteLogEvent = nullptr;
bool ZcLogFileShowGUID = false;
bool ZcLogFileShowTime = false;
bool ZcLogFileWriteln = false;
// Above 0, DoWriteToLog returns before it builds the line, so its copy to the standard output is
// suspended too. Other handlers in WriteLogEvent do not look at it.
int32_t ZcLogSuspend = 0;

const std::string& RunGUIDText()
{
    // Made on the first call and kept to the end of the program, so all lines of one run carry the
    // same GUID and the returned reference stays valid.
    static const std::string text = GUIDToString(CreateNewGUID());
    return text;
}

void WriteToLog(const Variant& Value)
{
    if (WriteLogEvent) WriteLogEvent(Value);
}

// Replaces the handler set before. The ZcLog flags play no part in this one: it writes just the
// value.
void MapLogFileToWriteln() { WriteLogEvent = &writeToStdout; }

void DoWriteToLog(const Variant& Value)
{
    try {
        if (ZcLogSuspend > 0) return;
        std::string line;
        if (ZcLogFileShowGUID) line += RunGUIDText() + " ";
        if (ZcLogFileShowTime) {
            SYSTEMTIME t;
            qor::platform::getLocalTime(t);
            std::string date, time;
            qor::platform::formatDate(t, qor::platform::kShortDatePicture, date);
            qor::platform::formatTime(t, qor::platform::kTimePicture, time);
            line += date + " " + time + "  ";
        }
        line += VarToStr(Value);
        const std::string dir = qor::platform::userDataDir();
        // Without a per-user folder the file is skipped, but the line can still go to the standard
        // output below.
        if (!dir.empty()) {
            const std::string file = dir + "/" + programName() + ".LOG";
            // The line end is joined on beforehand so that the record goes out in one write. With
            // O_APPEND that write lands at the current end of the file, even when another process
            // has added lines since it was opened.
            const std::string record = line + "\n";
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::write(fd, record.data(), record.size());
                ::close(fd);
            }
        }
        if (ZcLogFileWriteln) writeStdout(line);
    } catch (...) {
        // Logging never disturbs the caller.
    }
}

std::string GetLogDataFileName()
{
    std::string dir = qor::platform::userDataDir();
    if (dir.empty()) dir = qor::platform::tempDir();
    dir += "/LOGS";
    qor::platform::makeFolders(dir, 0755);
    // Only the folder is made, not the file. Each call takes a new GUID, unlike RunGUIDText, so
    // two calls give two names.
    return dir + "/" + GUIDToString(CreateNewGUID()) + ".log";
}

// ---- shell file types ----------------------------------------------------------------------

void AssociateFileExt(const std::string& Ext, const std::string& FileType, const std::string& OpenCommand,
                      const std::string& IconFile, int IconIndex)
{
    if (Ext.empty() || FileType.empty()) return;
    withRegistry([&] {
        qor::platform::TRegistry reg;
        reg.SetRootKey(qor::platform::HKEY_CLASSES_ROOT);
        // The key of the previous call is closed first, and the leading backslash makes the path
        // start at the root key. An empty value name writes the key's default value. A key that
        // cannot be opened or created is passed over.
        const auto put = [&](const std::string& key, const std::string& value) {
            reg.CloseKey();
            if (reg.OpenKey("\\" + key, true)) reg.WriteString("", value);
            reg.CloseKey();
        };
        put(Ext, FileType);
        put(FileType + "\\DefaultIcon", IconFile + "," + IntToStr(IconIndex));
        // The quotes around %1 keep a file name with blanks together as one argument.
        put(FileType + "\\Shell\\Open\\Command", OpenCommand + " \"%1\"");
    });
}

void UnAssociateFileExt(const std::string& Ext, const std::string& FileType)
{
    withRegistry([&] {
        qor::platform::TRegistry reg;
        reg.SetRootKey(qor::platform::HKEY_CLASSES_ROOT);
        if (!Ext.empty()) reg.DeleteKey("\\" + Ext);
        // Leaves the lambda after Ext alone. With an empty FileType the paths below would name
        // keys such as "\Shell" directly under the root.
        if (FileType.empty()) return;
        // Deepest keys go first, so that by the time FileType itself is deleted, the subkeys made
        // by AssociateFileExt are already gone.
        for (const char* sub : {"\\DefaultIcon", "\\Shell\\Open\\Command", "\\Shell\\Open", "\\Shell", ""})
            reg.DeleteKey("\\" + FileType + sub);
    });
}
