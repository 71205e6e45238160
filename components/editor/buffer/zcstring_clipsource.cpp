// The clipboard-watching buffer.
#include "components/editor/buffer/zcstring_clipsource.h"

// Appends new clipboard text to the end of the buffer, through a watch held from construction to
// destruction, with copyingOwn_ suppressing the buffer's own copies.
QOR_IMPLEMENT_CLASS(TClipBoardSource, TCustomMemoSource, "Zcstring") {}
QOR_IMPLEMENT_CLASS(TClipbrdMemoSource, TClipBoardSource, "Zcstring") {}

TClipBoardSource::TClipBoardSource(TComponent* AOwner) : TCustomMemoSource(AOwner)
{
    ObjectName = "Clipboard";
    watched_ = &MemoClipboard();
    watchId_ = watched_->Watch([this] { ClipboardChanged(); });
}

TClipBoardSource::~TClipBoardSource()
{
    if (watched_) watched_->Unwatch(watchId_);
}

bool TClipBoardSource::ChangeObjectName(const std::string& Name)
{
    (void)Name;
    return false;
}

void TClipBoardSource::CopyBlock()
{
    // Lets ClipboardChanged ignore a notification that arrives during this copy. The flag is also
    // cleared on an exception; left set, it would block later clipboard texts.
    copyingOwn_ = true;
    try {
        TCustomMemoSource::CopyBlock();
    } catch (...) {
        copyingOwn_ = false;
        throw;
    }
    copyingOwn_ = false;
}

void TClipBoardSource::ClipboardChanged()
{
    if (copyingOwn_ || !watched_ || !watched_->HasText()) return;
    const TMemoString text = Utf8ToMemo(watched_->GetText());
    BeginUpdate(5);
    try {
        JumpToFileEnd();
        // An empty buffer takes the text directly, without a blank line before it.
        if (GetStrCount() > 0) {
            BreakLine();
            JumpToFileEnd();
        }
        InsertString(text);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
