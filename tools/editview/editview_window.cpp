// The window of qor-editview.
#include "tools/editview/editview_window.h"

#include "components/editor/syntax/zcparser.h"
#include "components/editor/view/zovedu_dialogs.h"

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

namespace {

std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return {};
    std::string e = name.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

TSimpleParser* parserFor(const std::string& ext)
{
    if (ext == "htm" || ext == "html" || ext == "xhtml" || ext == "php") return new THTMLParser(nullptr);
    if (ext == "c" || ext == "h") return new TCParser(nullptr);
    if (ext == "cpp" || ext == "cc" || ext == "hpp" || ext == "cxx") return new TCPPParser(nullptr);
    if (ext == "js") return new TJavaScriptParser(nullptr);
    return nullptr;
}

}  // namespace

TEditView::TEditView(TComponent* AOwner) : TZOVedu(AOwner) {}

TEditView::~TEditView()
{
    // The buffer lets go of the parser before the parser goes.
    GetSource()->SetSyntaxParser(nullptr);
}

void TEditView::SetParserFor(const std::string& File)
{
    GetSource()->SetSyntaxParser(nullptr);
    parser_.reset(parserFor(extensionOf(File)));
    if (parser_) GetSource()->SetSyntaxParser(parser_.get());
}

// Ctrl+S as a first key saves, the tool's one way to save, also in the schemes that bind it
// (Classic's cursor left, Brief's find next). The second key of a chord (Ctrl+Q Ctrl+S) is the
// view's.
void TEditView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == 'S' && Shift == ssCtrl && KeyState == 0) {
        try {
            GetSource()->SaveToFile(FileName);
            GetSource()->SetModified(false);
            std::fprintf(stderr, "saved %s\n", FileName.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qor-editview: %s\n", e.what());
        }
        Key = 0;
        return;
    }
    TZOVedu::KeyDown(Key, Shift);
}

std::unique_ptr<TEditView> OpenEditView(const std::string& File, const TEditViewOptions& Options)
{
    InstallMemoDialogs();
    auto view = std::make_unique<TEditView>(nullptr);
    view->FileName = File;
    view->GetSource()->LoadFromFile(File);
    view->SetParserFor(File);
    // As an editor shows a file: the numbers in the gutter, and none below the last line.
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers) |
                     MemoOptionBit(moLineNumbersOnGutter) | MemoOptionBit(moLimitLineNumbers) |
                     MemoOptionBit(moDrawMargin));
    view->SetScrollBars(ssBoth);
    view->UseDefaultMenu = true;
    view->SetKeyMapping(Options.Scheme);
    view->SetWordWrap(Options.Wrap);
    view->SetBounds(0, 0, 900, 700);
    view->Widget()->setWindowTitle(QString::fromStdString(File));
    view->Widget()->show();
    view->SetFocus();
    return view;
}
