// The component that copies, moves, renames or deletes a list of files and folders in one
// call, and the folder and path helpers built on it.
#include "components/design/zcfileop.h"

#include "components/base/vovadeviru_funcs.h"
#include "components/base/zcapi.h"
#include "components/base/zcsystem_strings.h"
#include "shell/sxfileops.h"

#include <fnmatch.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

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

// One step of an operation: the source and, for copy, move and rename, its target.
struct Job {
    fs::path source;
    fs::path target;  // empty: into the destination folder under the source's name
};

bool hasPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The sources a line names: itself, or the entries of its folder that match its pattern.
std::vector<fs::path> expand(const std::string& line, bool filesOnly, int& code)
{
    fs::path p(line);
    std::string last = p.filename().string();
    if (!hasPattern(last)) return {p};
    std::vector<fs::path> out;
    std::error_code ec;
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (fnmatch(last.c_str(), it->path().filename().c_str(), FNM_PERIOD) != 0) continue;
        if (filesOnly && it->is_directory(ec)) continue;
        out.push_back(it->path());
    }
    if (out.empty() && !code) code = kFileOpNoMoreFiles;
    return out;
}

// A name beside Target that does not exist yet: "Copy of <name>", "Copy (2) of <name>", ...
fs::path collisionName(const fs::path& Target)
{
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string prefix = n == 1 ? "Copy of " : "Copy (" + std::to_string(n) + ") of ";
        fs::path candidate = Target.parent_path() / (prefix + Target.filename().string());
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

int errorOf(const std::error_code& ec) { return ec ? (ec.value() ? ec.value() : EIO) : 0; }

// The steps run on the shell's file-operation engine; an existing target is replaced only
// once the new item is whole.
int copyItem(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return errorOf(ec);
    return SxCopyItem(from.string(), to.string(), true);
}

int removeItem(const fs::path& p)
{
    int code = SxRemoveItem(p.string());
    return code == ENOENT ? 0 : code;
}

int moveItem(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return errorOf(ec);
    return SxMoveItem(from.string(), to.string(), true);
}

int trashItem(const fs::path& p) { return SxTrashItem(p.string()); }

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
            for (const fs::path& s : expand(line.substr(0, eq), filesOnly, code)) jobs.push_back({s, fs::path(dest)});
        } else {
            if (line.empty()) continue;
            for (const fs::path& s : expand(line, filesOnly, code)) jobs.push_back({s, fs::path()});
        }
    }

    std::error_code ec;
    for (const Job& job : jobs) {
        int step = 0;
        if (!fs::exists(fs::symlink_status(job.source, ec))) {
            step = ENOENT;
        } else if (Op == foDelete) {
            step = (Options & FileOpFlag(ffAllowUndo)) ? trashItem(job.source) : removeItem(job.source);
        } else {
            fs::path target = job.target;
            if (target.empty()) {
                if (DestFolder.empty()) {
                    step = EINVAL;
                } else if (Op == foRename) {
                    target = fs::path(DestFolder);
                    if (target.is_relative()) target = job.source.parent_path() / target;
                } else {
                    target = fs::path(DestFolder) / job.source.filename();
                }
            } else if (Op == foRename && target.is_relative()) {
                target = job.source.parent_path() / target;
            }
            if (!step) {
                bool same = fs::exists(target, ec) && fs::equivalent(job.source, target, ec);
                if (same && Op != foCopy) {
                    step = 0;  // already where it should be
                } else {
                    if ((rename && fs::exists(fs::symlink_status(target, ec))) || same)
                        target = collisionName(target);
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
