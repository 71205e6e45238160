// The font, colour, print and printer-setup dialogs, and the Qt backend of the UI service
// (message boxes with the given caption, text, buttons and default answer; the open-file
// chooser).
#pragma once

#include "platform/uiservice.h"
#include "platform/visual/graphics.h"

#include <functional>

class QPrinter;

class TFontDialog : public TComponent {
    QOR_CLASS(TFontDialog)
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    TFont* GetFont() const { return font_; }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    // Offers fixed-pitch faces only.
    bool FixedPitchOnly = false;
    // Shows the dialog; true when a font was chosen (Font then holds it).
    bool Execute();

private:
    TFont* font_;
};

class TColorDialog : public TComponent {
    QOR_CLASS(TColorDialog)
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
    TColor Color = clBlack;
    bool Execute();
};

class TPrintDialog : public TComponent {
    QOR_CLASS(TPrintDialog)
public:
    explicit TPrintDialog(TComponent* AOwner) : TComponent(AOwner) {}
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
    bool Execute();
};

// The process's printer: the printer set-up dialog changes it and printing without a printer of
// its own uses it, so the person's choice of printer, paper or output file holds for the next print.
// With no printer installed it writes PDF files.
QPrinter& ProcessPrinter();

// Chooses the printer of ProcessPrinter (or a PDF file to print to) and its paper.
class TPrinterSetupDialog : public TComponent {
    QOR_CLASS(TPrinterSetupDialog)
public:
    explicit TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}
    bool Execute();
};

// Message boxes and the file chooser in Qt windows. Installed by TApplication once the host
// has a QApplication (InstallQtUiService); the non-interactive backend serves other hosts.
class QtUiService : public qor::platform::NonInteractiveUiService {
public:
    int messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                   unsigned flags) override;
    std::string chooseOpenFile(uint32_t ownerWindow, const std::string& title, const std::string& filter,
                               const std::string& initialFolder) override;
    bool attended() const override { return true; }
};

// Makes the Qt backend the UI service when a QApplication exists and no other service was
// set; answers whether it is in force.
bool InstallQtUiService();
// "Text files|*.txt;*.text|All|*" as Qt's filter list.
std::string QtFileFilter(const std::string& Filter);
