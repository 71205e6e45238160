// The component that copies, moves, renames or deletes a list of files and folders in one
// call, and the folder and path helpers built on it.
#include "components/design/zcfileop.h"

#include "components/base/vovadeviru_funcs.h"
#include "components/base/zcapi.h"
#include "components/base/zcsystem_strings.h"
#include "platform/heldfolder.h"
#include "shell/sxfileops.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

const TTypeInfo TypeInfoTFileOperationType =
    MakeEnumType("TFileOperationType", {"foCopy", "foDelete", "foMove", "foRename"});
const TTypeInfo TypeInfoTFileOperationFlag =
    MakeEnumType("TFileOperationFlag", {"ffAllowUndo", "ffFilesOnly", "ffNoConfirmation", "ffNoConfirmMkDir",
                                        "ffNoErrorUI", "ffRenameCollision", "ffSilent", "ffSimpleProgress"});
const TTypeInfo TypeInfoTFileOperationFlags = MakeSetType("TFileOperationFlags", &TypeInfoTFileOperationFlag);
const TTypeInfo TypeInfoTFileProcessEvent = MakeMethodType("TFileProcessEvent");

QOR_IMPLEMENT_CLASS(TZcFileOperation, TComponent, "Zcgen")
{
    b.Obj(
        "SourceFiles", &TZcFileOperation::GetSourceFiles,
        [](TZcFileOperation* o, TStrings* v) { o->SetSourceFiles(v); }, &TStrings::StaticClass);
    b.Str("DestFolder", &TZcFileOperation::DestFolder, &TZcFileOperation::DestFolder);
    b.Str("ProgressTitle", &TZcFileOperation::ProgressTitle, &TZcFileOperation::ProgressTitle);
    b.Enum("Operation", &TypeInfoTFileOperationType, &TZcFileOperation::Operation, &TZcFileOperation::Operation)
        .Default(foCopy);
    b.Set("Options", &TypeInfoTFileOperationFlags, &TZcFileOperation::Options, &TZcFileOperation::Options);
    b.Event("OnError", &TZcFileOperation::OnError, &TZcFileOperation::OnError, &TypeInfoTFileProcessEvent);
}

namespace {

using qor::platform::HeldFolder;
using qor::platform::HeldName;

// One step of an operation: the source and, for copy, move and rename, its target.
struct Job {
    std::string source;
    std::string target;  // empty: into the destination folder under the source's name
};

bool hasPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The last name of a path ("b" of "a/b" and of "a/b/").
std::string leafOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.substr(path.rfind('/') + 1);
}

// The folder part of a path: "" for a bare name, "/" for a name in the root.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// What stands at the entry (a link being the entry), its folder held through the door; false
// with errno when nothing does or the road to it is refused.
bool entryStat(const std::string& path, struct stat* st)
{
    const HeldName entry = qor::platform::holdEntry(path);
    if (!entry.ok()) {
        errno = entry.error ? entry.error : ENOENT;
        return false;
    }
    return qor::platform::statLeaf(entry, st);
}

// The sources a line names: itself, or the entries of its folder that match its pattern (a
// folder left out with filesOnly; the person's own links are looked through, another user's
// link is an entry of its own).
std::vector<std::string> expand(const std::string& line, bool filesOnly, int& code)
{
    const std::string last = leafOf(line);
    if (!hasPattern(last)) return {line};
    const std::string folder = parentOf(line).empty() ? std::string(".") : parentOf(line);
    std::vector<std::string> names;
    HeldName in;
    in.folder = qor::platform::holdFolder(folder);
    qor::platform::entryNames(in.folder, names);
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& name : names) {
        if (fnmatch(last.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat st;
        const HeldName entry = qor::platform::besideName(in, name);
        if (filesOnly && entry.ok() && !entry.link.foreign && qor::platform::statLeaf(entry, &st) &&
            S_ISDIR(st.st_mode))
            continue;
        out.push_back(joined(folder, name));
    }
    if (out.empty() && !code) code = kFileOpNoMoreFiles;
    return out;
}

// Whether the two names lead to one file (the person's own links followed).
bool sameFile(const std::string& a, const std::string& b)
{
    const HeldName x = qor::platform::holdName(a), y = qor::platform::holdName(b);
    struct stat sx, sy;
    return x.ok() && y.ok() && qor::platform::statLeaf(x, &sx) && qor::platform::statLeaf(y, &sy) &&
           sx.st_dev == sy.st_dev && sx.st_ino == sy.st_ino;
}

// A name beside Target that does not exist yet: "Copy of <name>", "Copy (2) of <name>", ...
std::string collisionName(const std::string& Target)
{
    const std::string folder = parentOf(Target);
    const HeldFolder held = qor::platform::holdFolder(folder.empty() ? "." : folder);
    for (int n = 1;; ++n) {
        const std::string name =
            (n == 1 ? std::string("Copy of ") : "Copy (" + std::to_string(n) + ") of ") + leafOf(Target);
        struct stat st;
        if (!held.held() || ::fstatat(held.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return joined(folder, name);
    }
}

// The folder a step's target goes into, made where missing through the door; 0 or errno.
int makeParent(const std::string& to)
{
    const std::string folder = parentOf(to);
    if (folder.empty()) return 0;
    return qor::platform::holdFolderMade(folder, 0777).held() ? 0 : (errno ? errno : EIO);
}

// The steps run on the shell's file-operation engine; an existing target is replaced only
// once the new item is whole.
int copyItem(const std::string& from, const std::string& to)
{
    const int made = makeParent(to);
    return made ? made : SxCopyItem(from, to, true);
}

int removeItem(const std::string& p)
{
    int code = SxRemoveItem(p);
    return code == ENOENT ? 0 : code;
}

int moveItem(const std::string& from, const std::string& to)
{
    const int made = makeParent(to);
    return made ? made : SxMoveItem(from, to, true);
}

}  // namespace

TZcFileOperation::TZcFileOperation(TComponent* AOwner)
    : TComponent(AOwner),
      Options(FileOpFlag(ffAllowUndo) | FileOpFlag(ffFilesOnly) | FileOpFlag(ffRenameCollision)),
      sourceFiles_(std::make_unique<TStringList>())
{
}

TZcFileOperation::~TZcFileOperation() = default;

void TZcFileOperation::SetSourceFiles(TStrings* Value)
{
    if (Value)
        sourceFiles_->Assign(Value);
    else
        sourceFiles_->Clear();
}

bool TZcFileOperation::Execute() { return run(Operation); }
bool TZcFileOperation::Copy() { return run(foCopy); }
bool TZcFileOperation::Delete() { return run(foDelete); }
bool TZcFileOperation::Move() { return run(foMove); }
bool TZcFileOperation::Rename() { return run(foRename); }

std::string TZcFileOperation::GetSystemError(int Code)
{
    if (Code == 0) return std::string();
    if (Code == kFileOpNoMoreFiles) return "There are no more files.";
    return std::strerror(Code);
}

bool TZcFileOperation::run(TFileOperationType Op)
{
    int code = 0;
    const bool filesOnly = Options & FileOpFlag(ffFilesOnly);
    const bool rename = Options & FileOpFlag(ffRenameCollision);
    const std::string text = sourceFiles_->GetTextStr();
    const bool pairs = text.find('=') != std::string::npos;

    // The steps: in pair mode only the lines with "=", each to its own destination (inside
    // DestFolder when one is given); otherwise every line into DestFolder.
    std::vector<Job> jobs;
    for (int i = 0; i < sourceFiles_->Count(); ++i) {
        const std::string line = sourceFiles_->Get(i);
        if (pairs) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string dest = line.substr(eq + 1);
            if (!DestFolder.empty()) dest = AddSlash(DestFolder) + dest;
            for (const std::string& s : expand(line.substr(0, eq), filesOnly, code)) jobs.push_back({s, dest});
        } else {
            if (line.empty()) continue;
            for (const std::string& s : expand(line, filesOnly, code)) jobs.push_back({s, std::string()});
        }
    }

    for (const Job& job : jobs) {
        int step = 0;
        struct stat st;
        if (!entryStat(job.source, &st)) {
            step = errno ? errno : ENOENT;
        } else if (Op == foDelete) {
            step = (Options & FileOpFlag(ffAllowUndo)) ? SxTrashItem(job.source) : removeItem(job.source);
        } else {
            std::string target = job.target;
            if (target.empty()) {
                if (DestFolder.empty()) {
                    step = EINVAL;
                } else if (Op == foRename) {
                    target = DestFolder;
                    if (target[0] != '/') target = joined(parentOf(job.source), target);
                } else {
                    target = joined(DestFolder, leafOf(job.source));
                }
            } else if (Op == foRename && target[0] != '/') {
                target = joined(parentOf(job.source), target);
            }
            if (!step) {
                const bool same = sameFile(job.source, target);
                if (same && Op != foCopy) {
                    step = 0;  // already where it should be
                } else {
                    if ((rename && entryStat(target, &st)) || same) target = collisionName(target);
                    step = Op == foCopy ? copyItem(job.source, target) : moveItem(job.source, target);
                }
            }
        }
        if (step && !code) code = step;
    }

    lastResult_ = code;
    if (code != 0 && code != kFileOpNoMoreFiles && OnError) {
        bool handled = false;
        OnError(this, GetSystemError(code), handled);
    }
    return code == 0;
}

bool DeleteFolder(const std::string& Name)
{
    if (Name.empty() || !DirectoryExists(Name)) return true;
    std::string folder = Name;
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    TZcFileOperation op(nullptr);
    op.Operation = foDelete;
    op.GetSourceFiles()->Add(folder);
    op.Options &= ~(FileOpFlag(ffAllowUndo) | FileOpFlag(ffFilesOnly) | FileOpFlag(ffNoConfirmation));
    op.Options |= FileOpFlag(ffNoConfirmation);
    return op.Execute();
}

bool CopyFileList(TStrings* List)
{
    TZcFileOperation op(nullptr);
    op.Operation = foCopy;
    op.SetSourceFiles(List);
    return op.Execute();
}

std::string ZcEnsureLongPathIsOk(const std::string& Path)
{
    return Path.find(' ') != std::string::npos ? "\"" + Path + "\"" : Path;
}

std::string ZcEnsureLongPathsAreOk(const std::string& Paths)
{
    TStringList parts;
    ParseString(Paths, ';', &parts);
    for (int i = 0; i < parts.Count(); ++i) parts.Put(i, ZcEnsureLongPathIsOk(parts.Get(i)));
    return StringsToString(&parts, ';');
}
