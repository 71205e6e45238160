// The drag-and-drop window: a tiny always-on-top window onto which files are dropped from the
// desktop; each is validated by name and/or processed by name with the default tool, one after
// the other. Also the dialog that chooses that default tool.
#pragma once

#include "platform/visual/forms.h"

#include <functional>
#include <string>
#include <vector>

class TBarPopupMenu;
class TBarCustomItem;
class TCheckBox;
class TGroupBox;
class TRadioButton;
class TButton;
class TStatusBar;
class toolsclass;

// What the window asks of the main window (set by it; each may be empty).
struct DragDropHooks {
    std::function<TCustomForm*()> mainForm;
    std::function<TStatusBar*()> statusBar;
    std::function<void()> hideWindow;           // the popup's "Hide Window"
    std::function<void()> toggleUseTool;        // "Use Selected Tool on Dropped Files"
    std::function<void()> toggleUseValidator;   // "Use Validator on Dropped Files"
    std::function<void()> validatorOptions;     // the engine's options dialog
    std::function<void()> configurationEditor;  // the engine's configuration editor
    std::function<void()> checkCurrentDocumentOnDisk;
};
extern DragDropHooks dragdrophooks;

// The wait between two validated dropped files (unless the engine's General word says
// otherwise), and how it is waited (an event loop that keeps the windows painted; a test may
// record instead).
extern int DragDropWaitMilliseconds;
extern std::function<void(int milliseconds)> DragDropWait;

// The picture filling the window (drawn by us).
class TDragDropPicture : public TCustomControl {
public:
    explicit TDragDropPicture(TComponent* AOwner) : TCustomControl(AOwner) {}

protected:
    void Paint() override;
};

class TDragDropForm : public TForm {
    QOR_CLASS(TDragDropForm)
public:
    explicit TDragDropForm(TComponent* AOwner);
    ~TDragDropForm() override;

    TDragDropPicture* Image1 = nullptr;
    TBarPopupMenu* DragDropPopupMenu = nullptr;
    TBarCustomItem* RevalidateLastDocumentPopup = nullptr;
    TBarCustomItem* HideDragDropWindowPopup = nullptr;
    TBarCustomItem* DragDropUseToolPopup = nullptr;
    TBarCustomItem* DragDropUseValidatorPopup = nullptr;
    TBarCustomItem* DragDropOptionsPopup = nullptr;
    TBarCustomItem* DragDropValidatorEngineOptions = nullptr;
    TBarCustomItem* DragDropHTMLConfigurationEditor = nullptr;

    // The dropped files in drop order: validated and/or given to the default tool one after
    // the other. Names that are not regular files (folders, missing names, pipes, devices) are
    // skipped and listed in one box at the end.
    void ProcessDroppedFiles(const std::vector<std::string>& Names);
    void UpdatePopupChecks();

    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void DragPopupMenuPopup(TObject* Sender);
    void RevalidateLastDocumentClick(TObject* Sender);
    void HideWindowClick(TObject* Sender);
    void UseToolClick(TObject* Sender);
    void UseValidatorClick(TObject* Sender);
    void OptionsClick(TObject* Sender);
    void ValidatorEngineOptionsClick(TObject* Sender);
    void ConfigurationEditorClick(TObject* Sender);

protected:
    void WndProc(TMessage& Message) override;
    void UpdateWindowFlags() override;
};

// The default-tool dialog; it edits a copy of the tool settings and writes it back on OK.
class TDragDropToolForm : public TForm {
    QOR_CLASS(TDragDropToolForm)
public:
    explicit TDragDropToolForm(TComponent* AOwner);
    ~TDragDropToolForm() override;

    TGroupBox* ToolSelectRadioGroup = nullptr;
    TRadioButton* ToolButtons[5] = {};
    TGroupBox* DragDropToolOptionsGroupBox = nullptr;
    TCheckBox* ShowDragDropToolDialogCheckBox = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* HelpBtn = nullptr;

    void FormShow(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void ShowDragDropToolDialogCheckBoxClick(TObject* Sender);
    // The entry selected: 0 to 4, -1 none.
    int SelectedEntry() const;

private:
    toolsclass* copy_;
};

// The process-wide drag-and-drop window (none before the main window made it).
extern TDragDropForm* DragDropForm;

// Shows the default-tool dialog modally: 1 OK, 2 Cancel, -1 when it cannot be made. Its owner:
// none with flag 1, the drag-and-drop window with flag 2, else the main window.
int ShowDragDropToolDialog(int Flags);
