// A non-visual component that copies, moves, renames or deletes a list of files and folders
// in one call, and the folder and path helpers built on it.
//
// The operation runs on the shell's file-operation engine: a source is
// a file or a folder (copied, moved or deleted with everything in it) or a name pattern with
// "*" and "?" in its last part. With ffAllowUndo a delete moves the items into the desktop's
// trash (so the file manager can put them back) instead of removing them. Nothing asks the
// user: the component answers every question itself (existing targets are replaced unless
// ffRenameCollision gives the copy a new name).
#pragma once

#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"

#include <cstdint>
#include <memory>
#include <string>

enum TFileOperationType { foCopy, foDelete, foMove, foRename };
enum TFileOperationFlag {
    ffAllowUndo,
    ffFilesOnly,
    ffNoConfirmation,
    ffNoConfirmMkDir,
    ffNoErrorUI,
    ffRenameCollision,
    ffSilent,
    ffSimpleProgress,
};
using TFileOperationFlags = uint32_t;  // bit (1 << TFileOperationFlag)
constexpr TFileOperationFlags FileOpFlag(TFileOperationFlag f) { return 1u << f; }

extern const TTypeInfo TypeInfoTFileOperationType;
extern const TTypeInfo TypeInfoTFileOperationFlag;
extern const TTypeInfo TypeInfoTFileOperationFlags;

using TFileProcessEvent = TEvent<void(TObject* Sender, const std::string& Message, bool& Handled)>;
extern const TTypeInfo TypeInfoTFileProcessEvent;

// The result code of a pattern that matched nothing: a failure without an error event.
constexpr int kFileOpNoMoreFiles = 18;

class TZcFileOperation : public TComponent {
    QOR_CLASS(TZcFileOperation)
public:
    explicit TZcFileOperation(TComponent* AOwner);
    ~TZcFileOperation() override;

    // One name per line, or source=destination pairs.
    TStrings* GetSourceFiles() const { return sourceFiles_.get(); }
    void SetSourceFiles(TStrings* Value);
    std::string DestFolder;
    std::string ProgressTitle;
    TFileOperationType Operation = foCopy;
    TFileOperationFlags Options;
    TFileProcessEvent OnError;

    // Each answers true only when everything succeeded.
    bool Execute();
    bool Copy();
    bool Delete();
    bool Move();
    bool Rename();
    // The result code of the last run (0 for success).
    int LastResult() const { return lastResult_; }
    // The system's text for an error code; "" for 0.
    static std::string GetSystemError(int Code);

private:
    bool run(TFileOperationType Op);
    std::unique_ptr<TStringList> sourceFiles_;
    int lastResult_ = 0;
};

// Deletes a folder and everything in it, for good; true for an empty name or a name that is
// no folder. One trailing "/" is ignored.
bool DeleteFolder(const std::string& Name);
// Copies each source of the source=destination lines to its destination.
bool CopyFileList(TStrings* List);
// The path in double quotes when it holds a blank.
std::string ZcEnsureLongPathIsOk(const std::string& Path);
// ZcEnsureLongPathIsOk on each ";"-separated part.
std::string ZcEnsureLongPathsAreOk(const std::string& Paths);
