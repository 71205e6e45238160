// The file choosers of the buffer UI as the desktop's file dialog: the open chooser takes an
// existing file, the save chooser any name (asking before it replaces a file).
#pragma once

#include "components/editor/buffer/zcstring_ui.h"

class TZoveduFileDialog : public TMemoFileDialog {
public:
    explicit TZoveduFileDialog(bool ForSaving) : forSaving_(ForSaving) {}
    bool Execute() override;

private:
    bool forSaving_;
};
