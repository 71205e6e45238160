// The editor options dialog "Qor ZEVE Rezevazev Integrated Editor Options". It works on
// copies: showing it copies the editor options and the three interface option words; every
// check box sets or clears its bit of a copy at once; OK reads the text fields into the copy
// and writes the copies back; Cancel drops them. Saving and applying the options is left to
// the command that showed it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

class prgconfigclass;
class TFont;

class TEditorOptionsForm : public TForm {
    QOR_CLASS(TEditorOptionsForm)
public:
    // The option word a check box edits.
    enum Word { WordOptions, WordInterface, WordInterface2, WordInterface3 };
    enum Page { PageGeneral1, PageEditor1, PageEditor2, PageHTMLResults, PageFileTypes, PageCount };

    explicit TEditorOptionsForm(TComponent* AOwner);
    ~TEditorOptionsForm() override;

    TPageControl* PageControl1 = nullptr;
    TTabSheet* Pages[PageCount] = {};
    TEdit* RightMarginEdit = nullptr;
    TEdit* TabStopsEdit = nullptr;
    TEdit* DelimitersEdit = nullptr;
    TLabel* FontNameLabel = nullptr;
    TLabel* FontSizeLabel = nullptr;
    TLabel* FontExampleLabel = nullptr;
    TButton* ChangeFontBtn = nullptr;
    TButton* ChangeColorBtn = nullptr;
    TButton* BackgroundColorBtn = nullptr;
    TButton* LineNumberColorBtn = nullptr;
    TEdit* HTMLExtensionsEdit = nullptr;
    TEdit* CExtensionsEdit = nullptr;
    TEdit* DelphiExtensionsEdit = nullptr;
    TEdit* PerlExtensionsEdit = nullptr;
    TEdit* JavaExtensionsEdit = nullptr;
    TEdit* VBScriptExtensionsEdit = nullptr;
    TEdit* TextExtensionsEdit = nullptr;
    TEdit* SQLExtensionsEdit = nullptr;
    TEdit* CSSExtensionsEdit = nullptr;
    TComboBox* NoExtensionFileTypeComboBox = nullptr;
    TEdit* DefaultExtEdit = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TButton* HelpBtn = nullptr;

    // A check box by its name ("OpenLastCheckBox", "InsertHTMLUppercase"...), null when none.
    TCheckBox* CheckBoxNamed(const std::string& Name) const;
    // The word and bit a check box edits; false for a control that is not one of them.
    bool BoxBit(const TCheckBox* CheckBox, Word& BoxWord, int& Bit) const;

    // The working copies (valid from the first showing on).
    prgconfigclass& WorkingConfig() { return *config_; }
    int WorkingWord(Word Which) const;

    // Fills the copies from the live options and the controls from the copies.
    void FormShow(TObject* Sender);
    // What OK does: the text fields into the copy, the copies back into the live options (a
    // tab-stop list the editor would refuse keeps the stops in force).
    void ApplyDialog();
    void UpdateFontLabels();
    // Sets Bit in Value when On, else clears it.
    static void SetOptionBit(int& Value, int Bit, bool On);

    void ChangeFontBtnClick(TObject* Sender);
    void ChangeColorBtnClick(TObject* Sender);
    void BackgroundColorBtnClick(TObject* Sender);
    void LineNumberColorBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void OKBtnClick(TObject* Sender);

    // Whether the tab-stop list may be stored: empty, or stops the editor takes (rising whole
    // numbers up to the farthest stop it allows).
    static bool TabStopsAccepted(const std::string& Stops);
    // Whether the right margin may be stored: a whole number the editor's margin takes.
    static bool RightMarginAccepted(const std::string& Margin);

    // The help page of a page of the dialog, null for none.
    static const char* HelpPageOf(int PageIndex);

protected:
    void DoShow() override;

private:
    struct Box {
        TCheckBox* control;
        Word word;
        int bit;
        bool alwaysClear;  // shown unchecked and disabled; its click does nothing
    };
    void build();
    // On a screen too small for the dialog (it was made smaller as it was placed): the pages
    // take the room above the buttons and scroll, the buttons stay in sight at the foot.
    void fitToRoom();
    TEdit* addEdit(TWinControl* Parent, const char* Name, const char* Label, int X, int Y, int LabelWidth,
                   int EditWidth);
    TGroupBox* addGroup(TWinControl* Parent, const char* Name, const char* Caption, int X, int Y, int Width,
                        int Height);
    TWinControl* addLabelHost(TGroupBox* Group);
    TButton* addButton(TWinControl* Parent, const char* Name, const char* Caption, int X, int Y, int Width);
    void CheckBoxClick(TObject* Sender);
    int& word(Word Which);
    bool chooseColor(int& Color);

    std::vector<Box> boxes_;
    std::unique_ptr<prgconfigclass> config_;
    int flags40_ = 0;
    int flags2V45_ = 0;
    int flags3_ = 0;
    bool filling_ = false;
};

// The one dialog of the program (null while none exists).
extern TEditorOptionsForm* EditorOptionsForm;

// The font and colour choosers of the dialog: the platform's dialogs unless a test sets its
// own. The font chooser gets the font to preset and, on true, holds the chosen one; it offers
// fixed-pitch faces only. The colour chooser likewise with a colour (0x00BBGGRR).
struct EditorOptionsChoosers {
    std::function<bool(TFont& Font)> font;
    std::function<bool(int& Color)> color;
};
EditorOptionsChoosers& EditorOptionsDialogs();
