// A text buffer that collects clipboard history: every new clipboard text is appended at its
// end on a line of its own. It watches the clipboard in force when it is made
// (TMemoClipboard::Watch) and ignores the copies it makes itself.
#pragma once

#include "components/editor/buffer/zcstring.h"

class TClipBoardSource : public TCustomMemoSource {
    QOR_CLASS(TClipBoardSource)
public:
    explicit TClipBoardSource(TComponent* AOwner);
    ~TClipBoardSource() override;
    // The name stays "Clipboard".
    bool ChangeObjectName(const std::string& Name) override;
    void CopyBlock() override;
    // The clipboard changed.
    void ClipboardChanged();

private:
    TMemoClipboard* watched_ = nullptr;
    int watchId_ = 0;
    bool copyingOwn_ = false;
};

// The class the component palette offers; no behaviour of its own.
class TClipbrdMemoSource : public TClipBoardSource {
    QOR_CLASS(TClipbrdMemoSource)
public:
    explicit TClipbrdMemoSource(TComponent* AOwner) : TClipBoardSource(AOwner) {}
};
