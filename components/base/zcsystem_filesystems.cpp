// File systems: the disk, the compiled-in resources, and file systems named by their filer ID.
#include "components/base/zcsystem_filesystems.h"

#include "components/base/zcapi.h"
#include "components/base/zcsystem_classreg.h"
#include "components/base/zcsystem_files.h"
#include "platform/classes/filer.h"
#include "platform/classes/sysutils.h"
#include "platform/heldfolder.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

// Opens, tests, renames and deletes files through one abstract interface, with the disk or the
// program's compiled-in resources behind it. The disk class works by POSIX calls; its renames and
// folder changes act on folders held open first. The resource class splits a name into type and
// name, makes a Qt resource path of them and reads the bytes whole into a read-only memory stream.
// A component image in bytes identifies a file system: GetFileSystem builds one object per image
// and counts its users, so each such call needs one ReleaseFileSystem.
QOR_IMPLEMENT_CLASS(TFileSystem, TComponent, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TWin32FileSystem, TFileSystem, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TResWriteStream, TMemoryStream, "Zcsystem") {}
QOR_IMPLEMENT_CLASS(TResFileSystem, TFileSystem, "Zcsystem")
{
    b.Str("FileName", &TResFileSystem::GetFileName, &TResFileSystem::SetFileName);
}

// ---- TFileSystem ---------------------------------------------------------------------------

void TFileSystem::RenameFileExcept(const std::string& OldName, const std::string& NewName)
{
    if (!RenameFile(OldName, NewName))
        throw Exception("Can't rename file " + OldName + " to file " + NewName);
}

void TFileSystem::DeleteFileExcept(const std::string& FileName)
{
    // A missing file is no error: DeleteFile is tried only when FileExists finds something to
    // delete.
    if (FileExists(FileName) && !DeleteFile(FileName)) throw Exception("Can't delete file " + FileName);
}

std::string TFileSystem::GetBackupFileName(const std::string& FileName) { return FileBakName(FileName); }

std::string TFileSystem::ChangeFileExt(const std::string& FileName, const std::string& Ext)
{
    const size_t slash = FileName.rfind('/');
    const size_t dot = FileName.rfind('.');
    // A dot counts only behind the last slash. With Ext ".bak", "/a.b/c" has its dot in the folder
    // part and becomes "/a.b/c.bak", while "/a/c.pas" becomes "/a/c.bak".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return FileName + Ext;
    return FileName.substr(0, dot) + Ext;
}

// ---- TWin32FileSystem ----------------------------------------------------------------------

std::string TWin32FileSystem::GetCurrentDir()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

void TWin32FileSystem::SetCurrentDir(const std::string& Dir)
{
    // The folder is held first: another user's link on the way leaves the process where it is.
    if (Dir.empty()) return;
    const qor::platform::HeldFolder held = qor::platform::holdFolder(Dir);
    // Goes by the open descriptor, so the name is not looked up a second time. A failure of either
    // step is silent and keeps the current folder.
    if (held.held()) (void)::fchdir(held.fd());
}

TStream* TWin32FileSystem::GetFileStream(const std::string& FileName, uint16_t Mode)
{
    return new TFileStream(FileName, Mode);
}

int64_t TWin32FileSystem::FileAge(const std::string& FileName)
{
    struct stat st;
    // A folder gives 0 just as a missing file does. stat follows links, so a link reports the time
    // of its target.
    return ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? int64_t(st.st_mtime) : 0;
}

bool TWin32FileSystem::RenameFile(const std::string& OldName, const std::string& NewName)
{
    // Both entries at their held folders; like the other platforms, an existing target is not
    // replaced, and the rename itself says so, with no moment between a look and the act.
    const qor::platform::HeldName from = HoldFileEntry(OldName);
    const qor::platform::HeldName to = HoldFileEntry(NewName);
    if (!from.ok() || !to.ok()) return false;
    const int oldFd = from.folder.fd(), newFd = to.folder.fd();
    if (::renameat2(oldFd, from.leaf.c_str(), newFd, to.leaf.c_str(), RENAME_NOREPLACE) == 0) return true;
    // An existing target fails with EEXIST and ends here. Only EINVAL (the file system does not
    // know the flag) and ENOSYS (the kernel does not know the call) lead to the fallback.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot rename without replacing: the look just before.
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link at the new name count as existing even when its target is
    // gone. Only ENOENT shows the name to be free; another error refuses the rename.
    if (::fstatat(newFd, to.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    return ::renameat(oldFd, from.leaf.c_str(), newFd, to.leaf.c_str()) == 0;
}

bool TWin32FileSystem::IsReadonly(const std::string& FileName)
{
    struct stat st;
    // Tests the owner's write bit alone, whoever runs the program. A file that cannot be examined
    // counts as not read-only.
    return ::stat(FileName.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

bool TWin32FileSystem::DeleteFile(const std::string& FileName) { return RemoveFile(FileName); }

bool TWin32FileSystem::FileExists(const std::string& FileName)
{
    struct stat st;
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string TWin32FileSystem::GetTempFileName(const std::string& Template) { return TempFileName(Template); }

// ---- resources -----------------------------------------------------------------------------

const char* const PredefinedResourcesTypesNames[22] = {
    "CURSOR",      "BITMAP", "ICON",         "MENU",         "DIALOG",    "STRING",     "FONTDIR", "FONT",
    "ACCELERATOR", "RCDATA", "MESSAGETABLE", "GROUP_CURSOR", "",          "GROUP_ICON", "",        "VERSION",
    "DLGINCLUDE",  "",       "PLUGPLAY",     "VXD",          "ANICURSOR", "ANIICON"};

std::string StringFromRType(const TResId& Type)
{
    if (const auto* text = std::get_if<std::string>(&Type)) return *text;
    const int n = std::get<int>(Type);
    // Positions are one-based: 10 reads element 9, "RCDATA". The empty places in the table give an
    // empty text, for which ResourcePath returns no path.
    if (n >= 1 && n <= 22) return PredefinedResourcesTypesNames[n - 1];
    return std::to_string(n);
}

std::string StringFromRName(const TResId& Name)
{
    if (const auto* text = std::get_if<std::string>(&Name)) return *text;
    return std::to_string(std::get<int>(Name));
}

TResName SplitResFileName(const std::string& FileName)
{
    TResName r;
    std::string name = FileName;
    const size_t dot = name.rfind('.');
    const size_t sep = name.find('\\');
    // With a backslash present, only a dot behind it starts an extension, so a dot in the type
    // part stays.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.erase(dot);
    if (sep == std::string::npos || sep >= name.size()) return r;
    const std::string type = name.substr(0, sep);
    r.Name = name.substr(sep + 1);
    // "RT_RCDATA\TFORM1.dfm" ends with Type 10 and Name "TFORM1". The length test keeps a bare
    // "RT_" out of the search, and a type not in the table, such as "RT_FOO", is kept whole as a
    // type name.
    if (type.size() > 3 && SameText(type.substr(0, 3), "RT_")) {
        for (int i = 0; i < 22; ++i)
            if (*PredefinedResourcesTypesNames[i] &&
                SameText(type.substr(3), PredefinedResourcesTypesNames[i])) {
                r.Type = i + 1;
                return r;
            }
    }
    r.TypeName = type;
    return r;
}

namespace {

std::string typeText(const TResName& Res)
{
    return StringFromRType(Res.Type > 0 ? TResId(Res.Type) : TResId(Res.TypeName));
}

}  // namespace

std::string ResourcePath(const TResName& Res)
{
    const std::string type = typeText(Res);
    if (type.empty() || Res.Name.empty()) return {};
    // Only the type is put in lower case. The name keeps its case, and Qt resource paths are
    // case-sensitive.
    return ":/" + LowerCase(type) + "/" + Res.Name;
}

namespace {

// Only the running program's own resources can be read.
bool isThisProgram(const std::string& module)
{
    if (module.empty()) return true;
    char self[PATH_MAX], other[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    // readlink adds no terminating zero; the size passed to it was one byte short to leave room
    // for this one.
    self[n] = 0;
    // realpath resolves links and relative parts, so another spelling of the executable's path
    // still matches. A module that does not exist fails here.
    return ::realpath(module.c_str(), other) && std::string(self) == other;
}

bool readResource(const std::string& module, const TResName& res, std::string* data)
{
    const std::string path = ResourcePath(res);
    if (path.empty() || !isThisProgram(module)) return false;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Without a buffer the call only tests that the resource opens, which is how FileExists uses
    // it.
    if (data) {
        const QByteArray bytes = f.readAll();
        data->assign(bytes.constData(), size_t(bytes.size()));
    }
    return true;
}

}  // namespace

TStream* TResFileSystem::GetFileStream(const std::string& FileName, uint16_t Mode)
{
    return new TResWriteStream(fileName_, Mode, SplitResFileName(FileName));
}

bool TResFileSystem::FileExists(const std::string& FileName)
{
    return readResource(fileName_, SplitResFileName(FileName), nullptr);
}

// ---- TResWriteStream, TResourceWriter -------------------------------------------------------

TResWriteStream::TResWriteStream(const std::string& FileName, uint16_t Mode, const TResName& Res)
    : resName_(typeText(Res) + "\\" + Res.Name), fileName_(FileName)
{
    if (Mode == fmCreate || (Mode & 3) != fmOpenRead)
        throw EFCreateError("Cannot write resource " + describe() +
                            ": the program's resources are compiled in and read-only");
    std::string bytes;
    if (!readResource(FileName, Res, &bytes)) throw EFOpenError("Cannot open resource " + describe());
    // Filled directly, since this class's own Write raises for a positive count.
    data_.assign(bytes.begin(), bytes.end());
    initSize_ = int64_t(data_.size());
}

std::string TResWriteStream::describe() const
{
    return fileName_.empty() ? resName_ : resName_ + " of " + fileName_;
}

int64_t TResWriteStream::Write(const void*, int64_t Count)
{
    if (Count <= 0) return 0;
    throw EStreamError("Cannot change resource " + describe() + ": resources are read-only");
}

void TResWriteStream::SetSize(int64_t NewSize)
{
    if (NewSize == Size()) return;
    throw EStreamError("Cannot change resource " + describe() + ": resources are read-only");
}

TResourceWriter::TResourceWriter(const std::string& FileName, const std::string&, const void*, int)
{
    throw Exception("Cannot patch the resources of " + FileName +
                    ": programs here carry their resources compiled in");
}

bool ResourceUpdate(const std::string&, const TResName&, const void*, int, int) { return false; }

bool AddResFromFile(const std::string&, const std::string&, const std::string&) { return false; }

bool IsFormInResource(const std::string& ModuleName, const std::string& ResName, int ResType)
{
    if (!isThisProgram(ModuleName)) throw Exception("Can't open module " + ModuleName + "\r\nError code : 2");
    TResName res;
    res.Type = ResType;
    res.Name = ResName;
    std::string data;
    // Fewer than four bytes cannot equal the signature, so short or empty data gives false.
    return readResource(ModuleName, res, &data) && data.compare(0, 4, FilerSignature, 4) == 0;
}

// ---- shared file systems -------------------------------------------------------------------

namespace {

// Owns the file system, so erasing the map entry frees it. count is the number of GetFileSystem
// calls not yet released.
struct SharedEntry {
    std::unique_ptr<TFileSystem> fs;
    int count = 0;
};

std::map<std::string, SharedEntry>& shared()
{
    static std::map<std::string, SharedEntry> m;
    return m;
}

}  // namespace

TFileSystem* Win32FileSystem()
{
    // Has no owner and lives until program end. ReleaseFileSystem knows it by this address and
    // leaves it alone.
    static TWin32FileSystem disk(nullptr);
    return &disk;
}

std::string GetFilerID(TFileSystem* FileSystem)
{
    TStringStream s;
    // The image carries the class and its published FileName, so two resource file systems with
    // the same FileName get the same ID and share one object in GetFileSystem.
    s.WriteComponent(FileSystem);
    return s.DataString();
}

std::string GetResFileSystemFilerID(const std::string& FileName)
{
    TResFileSystem fs(nullptr);
    fs.SetFileName(FileName);
    return GetFilerID(&fs);
}

TFileSystem* GetFileSystem(const std::string& FilerID)
{
    if (FilerID.empty()) return Win32FileSystem();
    auto& m = shared();
    const auto it = m.find(FilerID);
    if (it != m.end()) {
        ++it->second.count;
        return it->second.fs.get();
    }
    // ReadComponent finds the class by the name in the image, so both classes must be registered
    // before it runs.
    SafeRegisterClasses({TWin32FileSystem::StaticClass(), TResFileSystem::StaticClass()});
    TStringStream s(FilerID);
    std::unique_ptr<TComponent> c(s.ReadComponent(nullptr));
    auto* fs = dynamic_cast<TFileSystem*>(c.get());
    if (!fs) throw EReadError("The file system image names no file system");
    // The map entry takes ownership below; without this release, c would free the object as well.
    c.release();
    SharedEntry& e = m[FilerID];
    e.fs.reset(fs);
    e.count = 1;
    return fs;
}

void ReleaseFileSystem(TFileSystem* FileSystem)
{
    // An empty ID gives the uncounted disk, so callers can release whatever GetFileSystem returned
    // without checking which it is.
    if (!FileSystem || FileSystem == Win32FileSystem()) return;
    auto& m = shared();
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it->second.fs.get() == FileSystem) {
            // After two gets, one release leaves count 1 and the object alive; the second frees
            // it. The loop is left at once because erase makes the iterator unusable.
            if (--it->second.count <= 0) m.erase(it);
            return;
        }
}
