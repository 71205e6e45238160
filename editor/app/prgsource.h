// The editor's own text buffer: every document, the message view, the structure view and the
// scratch pads hold one. Its find and replace dialogs offer their Help button, which opens
// the page about them.
#pragma once

#include "components/editor/buffer/zcstring.h"

class TMySource : public TCustomMemoSource {
    QOR_CLASS(TMySource)
public:
    explicit TMySource(TComponent* AOwner) : TCustomMemoSource(AOwner) {}

    TMemoDialog* CreateSearchDialog() override;
    TMemoDialog* CreateReplaceDialog() override;
    void HelpButClick(TObject* Sender);
};

// The documentation page of the find and replace dialogs.
inline constexpr char FindReplaceHelpPage[] = "findreplacedialog.html";
