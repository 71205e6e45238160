// The file choosers of the buffer UI as the desktop's file dialog: the open chooser takes an
// existing file, the save chooser any name (asking before it replaces a file).
#pragma once

#include "components/editor/zcstring_ui.h"

#include <functional>

class QFileDialog;

class TZoveduFileDialog : public TMemoFileDialog {
public:
    explicit TZoveduFileDialog(bool ForSaving) : forSaving_(ForSaving) {}
    bool Execute() override;

private:
    bool forSaving_;
};

// Test hook: called with each chooser once it is shown (to look at it, fill it in and accept
// or reject it); null in the program.
extern std::function<void(QFileDialog*)> OnFileDialogShown;
