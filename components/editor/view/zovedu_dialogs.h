// The editor's dialogs: the history combo box, the modal find and replace dialogs, the
// modeless find/replace/go-to window, the input-line dialog and the reader-error dialog, and the
// buffer UI that makes them (installed by the view once a window system exists).
#pragma once

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zcstring_ui.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/placecontrol.h"
#include "platform/visual/stdctrls.h"
#include "platform/visual/stdctrls_qt.h"

#include <QImage>

#include <functional>
#include <string>
#include <vector>

class TReader;

// A dialog form: a fixed border, centred on the screen, the form font, a caption and the size
// of its client area.
void SetUpDialogForm(TForm* Form, const std::string& Name, const std::string& Caption, int ClientWidth,
                     int ClientHeight);
// A 75 x 25 button that ends its modal form with Result.
TButton* MakeDialogButton(TComponent* Owner, TWinControl* Parent, const std::string& Name, int Left, int Top,
                          const std::string& Caption, int Result);

// A modal dialog of the editor. Once shown it hands itself to the session's OnDialogShown, after
// its modal loop has started, so that a test can fill it in and press a button.
class TDialogForm : public TForm {
    QOR_CLASS(TDialogForm)
public:
    explicit TDialogForm(TComponent* AOwner) : TForm(AOwner) {}

protected:
    void DoShow() override;
};

// A combo box that remembers its earlier entries (most recent first, no duplicates) in the
// registry under "EditHistory\<name>".
class TZcHistoryEditor : public TComboBox {
    QOR_CLASS(TZcHistoryEditor)
public:
    explicit TZcHistoryEditor(TComponent* AOwner);
    ~TZcHistoryEditor() override;
    // The history keeps this many entries; older ones drop off the end.
    static constexpr int MaxHistory = 50;
    std::string RegName;
    std::string GetRegName() const;
    void SaveHistory();
    void LoadHistory();
    void EmptyHistory() { Items()->Clear(); }
    // The current text moves to the top of the history (an empty text is not added).
    void HistoryChanged();
    void Loaded() override;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;
    void KeyPress(char32_t& Key) override;
};

// A titled group of radio buttons, one of them chosen.
class TDlgRadioGroup : public TGroupBox {
    QOR_CLASS(TDlgRadioGroup)
public:
    explicit TDlgRadioGroup(TComponent* AOwner);
    void SetItems(const std::vector<std::string>& Captions);
    int GetItemIndex() const;
    void SetItemIndex(int Index);
    TRadioButton* Button(int Index) const { return buttons_.at(size_t(Index)); }

private:
    std::vector<TRadioButton*> buttons_;
};

// Controls both search dialogs share: text, options, direction, scope and origin.
class TSearchFormBase : public TDialogForm, public TMemoDialog {
    QOR_CLASS(TSearchFormBase)
public:
    explicit TSearchFormBase(TComponent* AOwner);
    ~TSearchFormBase() override;
    int ShowModal() override { return TDialogForm::ShowModal(); }
    TSearchOptions* Options() const { return options_; }

    TLabel* LTexttFind = nullptr;
    TZcHistoryEditor* SearText = nullptr;
    TGroupBox* OptionsGroup = nullptr;
    TCheckBox* CaseSens = nullptr;
    TCheckBox* WholeWord = nullptr;
    TCheckBox* RegExpr = nullptr;
    TGroupBox* DirectionGroup = nullptr;
    TRadioButton* dirForward = nullptr;
    TRadioButton* dirBackward = nullptr;
    TDlgRadioGroup* ScopeGroup = nullptr;
    TDlgRadioGroup* OriginGroup = nullptr;
    TButton* OKBut = nullptr;
    TButton* CancelBut = nullptr;
    TButton* HelpBut = nullptr;

protected:
    // Builds the shared controls on Parent: the text row at Top, the option groups at GroupTop
    // (room for a fourth option with FourOptions).
    void buildCommon(TWinControl* Parent, int Top, int GroupTop, bool FourOptions);
    void fillCommon();
    void saveCommon();
    TSearchOptions* options_;
};

// Whether the dialogs show their Help button (off unless a caller turns it on).
extern bool boolShowHelpButton;

class TSrchDialog : public TSearchFormBase {
    QOR_CLASS(TSrchDialog)
public:
    explicit TSrchDialog(TComponent* AOwner);
    TPageControl* PageControl = nullptr;
    TTabSheet* EditorFindPage = nullptr;
    TTabSheet* FileFindPage = nullptr;
    void OKButClick(TObject* Sender);
};

class TReplDialog : public TSearchFormBase {
    QOR_CLASS(TReplDialog)
public:
    explicit TReplDialog(TComponent* AOwner);
    TLabel* LReplWith = nullptr;
    TZcHistoryEditor* ReplText = nullptr;
    TCheckBox* PromptRepl = nullptr;
    TButton* ReplBut = nullptr;
    void SaveOptions(bool ReplaceAll);
    void OKButClick(TObject* Sender);
    void ReplButClick(TObject* Sender);
};

// The one modeless find / replace / go-to window of all buffers.
class TFrmSearRepl : public TForm, public TMemoDialog {
    QOR_CLASS(TFrmSearRepl)
public:
    explicit TFrmSearRepl(TComponent* AOwner);
    ~TFrmSearRepl() override;
    int ShowModal() override;

    TPageControl* PageControl = nullptr;
    TTabSheet* EditorFindPage = nullptr;
    TTabSheet* EditorReplacePage = nullptr;
    TTabSheet* GotoTab = nullptr;
    TLabel* LTexttFind = nullptr;
    TLabel* InfoLbl = nullptr;
    TZcHistoryEditor* SearText = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* LReplWith = nullptr;
    TLabel* InfoLbl1 = nullptr;
    TZcHistoryEditor* SearText1 = nullptr;
    TZcHistoryEditor* ReplText = nullptr;
    TLabel* InputLabel = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* InfoLbl2 = nullptr;
    TEdit* LineEd = nullptr;
    TListBox* GotoBox = nullptr;
    TPanel* ExPanel = nullptr;
    TGroupBox* gbxDirection = nullptr;
    TRadioButton* dirBackward = nullptr;
    TRadioButton* dirForward = nullptr;
    TGroupBox* gbxOptions = nullptr;
    TCheckBox* RegExpr = nullptr;
    TCheckBox* WholeWord = nullptr;
    TCheckBox* CaseSens = nullptr;
    TGroupBox* gbxScope = nullptr;
    TRadioButton* ScopeGlobal = nullptr;
    TRadioButton* ScopeSelected = nullptr;
    TButton* ExBtn = nullptr;
    TButton* FindBtn = nullptr;
    TButton* ReplBtn = nullptr;
    TButton* ReplAllBtn = nullptr;
    TButton* CloseBtn = nullptr;
    TButton* GoToBtn = nullptr;

    void ExBtnClick(TObject* Sender);
    void SetActiveIndex(int Index);
    void PageControlChange(TObject* Sender);
    void ShowInfo(const std::string& S);
    void AssignOptions();
    void FindBtnClick(TObject* Sender);
    void ReplBtnClick(TObject* Sender);
    void GoToBtnClick(TObject* Sender);
    void CloseBtnClick(TObject* Sender);
    // Moves the window off a screen rectangle it covers (below it, or above near the bottom).
    void MakeSearchVisible(const TRect& R);
    bool PanelShown() const { return panelShown_; }
    // The option button's picture as made with the window: its left half shows while the
    // panel is hidden, its right half while it is shown.
    const QImage& ExImage() const { return exImage_; }

protected:
    void DoClose(TCloseAction& Action) override;

private:
    void setPanel(bool Shown);
    TSearchOptions* options_;
    QImage exImage_;
    int panelHeight_ = 0;
    bool panelShown_ = true;
};

class TInputLineForm : public TDialogForm {
    QOR_CLASS(TInputLineForm)
public:
    explicit TInputLineForm(TComponent* AOwner);
    TLabel* InputLabel = nullptr;
    TEdit* PropEdit = nullptr;
    TButton* OkBut = nullptr;
    TButton* CancelBut = nullptr;
    TButton* HelpBut = nullptr;
    int HelpContext = 0;
};

TInputLineForm* CreateInputForm(const std::string& Caption, const std::string& Prompt, int HelpContext);
bool ReadString(const std::string& Caption, const std::string& Prompt, int HelpContext, std::string& S);
// A text that is not an integer raises EConvertError (N keeps its value).
bool ReadInteger(const std::string& Caption, const std::string& Prompt, int HelpContext, int32_t& N);
bool ReadScaleFactor(long double& F);

class TReaderErrorDlg : public TDialogForm {
    QOR_CLASS(TReaderErrorDlg)
public:
    explicit TReaderErrorDlg(TComponent* AOwner);
    TLabel* LerrMess = nullptr;
    TButton* IgnoreButton = nullptr;
    TButton* CancelButton = nullptr;
    TButton* IgnoreAllButton = nullptr;
    std::string MessageFormat;
};

// Asks whether a reading error is ignored: OK handles it, Cancel does not, "Ignore All" handles
// it and every later one of the same read.
void ReaderErrorDialog(const std::string& Message, bool& Handled, bool& IgnoreAll);
// Lets a reader ask the person about its errors, answering the rest of that read itself after
// "Ignore All". The handler must outlive the read.
class TReaderErrorHandler : public TObject {
    QOR_CLASS(TReaderErrorHandler)
public:
    void Install(TReader* Reader);
    void HandleError(TReader* Reader, const std::string& Message, bool& Handled);
    bool IgnoreAll = false;
};

// The question before each replacement: Yes, No, Cancel or All (replace the rest without asking).
class TReplaceQuestion : public TDialogForm {
    QOR_CLASS(TReplaceQuestion)
public:
    explicit TReplaceQuestion(TComponent* AOwner);
    TLabel* Question = nullptr;
    TButton* YesBut = nullptr;
    TButton* NoBut = nullptr;
    TButton* CancelBut = nullptr;
    TButton* AllBut = nullptr;
};

// The buffer UI of a windowed program: the dialogs above. InstallMemoDialogs installs one
// (unless the program installed its own).
class TZoveduSourceUI : public TMemoSourceUI {
public:
    int AskReplace(const std::string& Text) override;
    int AskSaveChanges(const std::string& Text) override;
    void BeginWait() override;
    void EndWait() override;
    TMemoDialog* CreateSearchDialog(TCustomMemoSource* Source) override;
    TMemoDialog* CreateReplaceDialog(TCustomMemoSource* Source) override;
    TMemoDialog* CreateNotModalSearchDialog(TCustomMemoSource* Source) override;
    void ShowNotModalSearchDialog(TMemoDialog* Dialog, TCustomMemoSource* Source, int Page,
                                  int32_t Line) override;
    void SourceDestroyed(TCustomMemoSource* Source) override;
    bool ReadInteger(const std::string& Caption, const std::string& Prompt, int32_t& Value) override;
    bool ReadIntegerDialog(const std::string& Caption, const std::string& Prompt,
                           const std::function<void(TObject* Form)>& OnCreate, int32_t& Value) override;
    std::unique_ptr<TMemoFileDialog> CreateOpenFileDialog() override;
    std::unique_ptr<TMemoFileDialog> CreateSaveFileDialog() override;

private:
    int waiting_ = 0;
};
void InstallMemoDialogs();
