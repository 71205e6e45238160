#pragma once

// The engine's options dialog: nine pages of check boxes, numbers and file names over copies
// of one configuration's option words. Each check box sets or clears one bit of one word of
// the copies; OK and "Save Now" hand the copies to the engine, Cancel drops them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine_api/windowsmodule.h"
#include "platform/visual/extctrls.h"
#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

class TValOptionsForm : public TForm {
    QOR_CLASS(TValOptionsForm)
public:
    // The option words the check boxes edit, in the order of the copies.
    enum Word {
        WordValidator,     // 1000
        WordOutput,        // 1001
        WordEntity,        // 1002
        WordGeneral,       // 1003
        WordNetwork,       // 1004
        WordTools,         // 1005
        WordLogging,       // 1006
        WordValidator250,  // 1021
        WordStyles,        // 1022
        WordCount
    };
    enum Page {
        PageGeneral,
        PageClassic,
        PageValidator1,
        PageValidator2,
        PageStyles,
        PageTagNameProgram,
        PageLogging,
        PageTools,
        PageNetwork,
        PageCount
    };

    // `session` is the engine's record of the dialog; the engine's calls come in `engine`.
    TValOptionsForm(const QorEngineCallbacks* engine, void* session);
    ~TValOptionsForm() override;

    void LoadOptions(const QorOptionValues& values, int flags);
    // Reads the controls back and hands everything to the engine: bit 1 also writes the
    // registry, bit 2 with the confirmation box.
    void ApplyOptions(int flags);
    static int ClampValue(int value, int minimum, int maximum);
    void UpdateViewerOptions();
    void HideSpellOptions(int flags);
    // The help page of the active page; flag 1: the "Help with Flags" button.
    void ShowHelpPage(int flags);
    // The help file of a page, or null when the page has none.
    static const char* HelpFileOfPage(int page, int flags);

    // The engine's record went away (its configuration was freed): nothing reaches it any more.
    void DetachSession() { session_ = nullptr; }

    uint32_t OptionWord(Word w) const { return words_[w]; }
    TCheckBox* CheckBoxNamed(const std::string& name) const;

    TPageControl* PageControl1;
    TTabSheet* Pages[PageCount];
    TButton* OKBtn;
    TButton* CancelBtn;
    TButton* HelpBtn;
    TButton* SaveBtn;
    TEdit* OutputViewerEdit;
    TEdit* OutputFileEdit;
    TEdit* MaxLineLengthEdit;
    TEdit* MaxErrorsEdit;
    TEdit* MaxWarningsEdit;
    TEdit* LogFileNameEdit;
    TEdit* DateFormatEdit;
    TEdit* TimeFormatEdit;
    TEdit* DefaultHTMLConfigEdit;
    TEdit* ProxyNameEdit;
    TEdit* ProxyPortEdit;
    TEdit* ProxyUsernameEdit;
    TEdit* ProxyPasswordEdit;
    TEdit* HTTPTimeoutEdit;
    TEdit* MaxLinkChecksEdit;
    TLabel* ProxyLabel;
    TLabel* ProxyPortLabel;
    TLabel* ProxyUsernameLabel;
    TLabel* ProxyPasswordLabel;
    TGroupBox* ConvertToToolRadioGroup;
    TRadioButton* ConvertToToolItems[3];
    TGroupBox* SpellGroup;
    TGroupBox* LinkCacheGroup;
    TCheckBox* ShowProgressBarNow;

protected:
    void DoShow() override;

private:
    struct Box {
        TCheckBox* control;
        Word word;
        uint32_t bit;
        bool loaded;
    };

    void build();
    TEdit* addEdit(TWinControl* parent, const char* name, const char* label, int x, int y, int labelWidth,
                   int editWidth);
    void addBrowse(TWinControl* parent, const char* name, TEdit* edit, int y, TNotifyEvent handler);
    // A chooser that opens at the file the edit names (in its folder), or at `emptyStart` when
    // the edit is empty or names a folder that is gone.
    void browse(TEdit* edit, const char* filter, const char* title, std::string& value,
                const std::string& emptyStart = "");
    int messageBox(const char* caption, const char* text, unsigned flags);
    std::string readText(TEdit* edit) const;

    // Handlers.
    void CheckBoxClick(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void SaveBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void ConvertToToolRadioGroupClick(TObject* Sender);
    void BrowseOutputFileSpeedBtnClick(TObject* Sender);
    void BrowseOutputViewerSpeedBtnClick(TObject* Sender);
    void BrowseLogFileNameSpeedBtnClick(TObject* Sender);
    void BrowseDefaultHTMLConfigSpeedBtnClick(TObject* Sender);
    void ShowProgressBarNowClick(TObject* Sender);
    void ResetLinkCacheBtnClick(TObject*) {}
    void MoreSpellingOptionsBitBtnClick(TObject* Sender);

    const QorEngineCallbacks* engine_;
    void* session_;
    std::vector<Box> boxes_;
    uint32_t words_[WordCount] = {};
    int lineLength_ = 0, maximumErrors_ = 0, maximumWarnings_ = 0, lineEndKind_ = 0;
    std::string outputViewer_, outputFile_, logFile_, defaultConfig_, dateFormat_, timeFormat_;
    // Set while the load routine fills the controls: their click handlers then only mirror
    // the words they were set from, and show no notices.
    bool loading_ = false;
};
