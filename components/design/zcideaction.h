// An action bound by name to a registered verb: the verb's procedures update and execute it.
#pragma once

#include "components/base/zcsystem_classreg.h"
#include "platform/classes/persistent.h"
#include "platform/visual/controls.h"

#include <string>

class TZcIDEAction : public TComponent {
    QOR_CLASS(TZcIDEAction)
public:
    explicit TZcIDEAction(TComponent* AOwner) : TComponent(AOwner) {}

    const std::string& GetVerbName() const { return verbName_; }
    // Trimmed; a new name looks the verb up (not while designing) and updates the action.
    void SetVerbName(const std::string& Value);
    std::string Caption;
    bool Checked = false;
    bool Enabled = true;
    int HelpContext = 0;
    std::string Hint;
    int ImageIndex = -1;
    TShortCut ShortCut = 0;
    bool Visible = true;
    TNotifyEvent OnExecute;

    // Runs the verb inside one design-update bracket (closed also when it raises), else
    // OnExecute; false when there is neither.
    bool Execute();
    // Visible, Enabled and Checked from the verb's state (visible and enabled unless it says
    // otherwise).
    bool Update();

private:
    std::string verbName_;
    TGetVerbStateProc update_ = nullptr;
    TExecuteVerbProc execute_ = nullptr;
};
