// qor-editview FILE [--wrap] [--keys SCHEME]: opens FILE in one editor view, coloured by its
// kind, and saves it back with Ctrl+S. For trying the view by hand.
#include "components/editor/zcparser.h"
#include "components/editor/zovedu.h"
#include "components/editor/zovedu_dialogs.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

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

// Ctrl+S saves; the view's own schemes leave that key free.
class TEditView : public TZOVedu {
public:
    using TZOVedu::TZOVedu;
    std::string FileName;
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        if (Key == 'S' && Shift == ssCtrl) {
            try {
                GetSource()->SaveToFile(FileName);
                std::fprintf(stderr, "saved %s\n", FileName.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "qor-editview: %s\n", e.what());
            }
            Key = 0;
            return;
        }
        TZOVedu::KeyDown(Key, Shift);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string file, scheme = "Default";
    bool wrap = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--wrap"))
            wrap = true;
        else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc)
            scheme = argv[++i];
        else
            file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: qor-editview FILE [--wrap] [--keys SCHEME]\n");
        return 2;
    }
    InstallMemoDialogs();
    std::unique_ptr<TSimpleParser> parser(parserFor(extensionOf(file)));
    auto view = std::make_unique<TEditView>(nullptr);
    view->FileName = file;
    try {
        view->GetSource()->LoadFromFile(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor-editview: %s\n", e.what());
        return 1;
    }
    if (parser) view->GetSource()->SetSyntaxParser(parser.get());
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter) | MemoOptionBit(moLineNumbers) |
                     MemoOptionBit(moDrawMargin));
    view->SetScrollBars(ssBoth);
    view->UseDefaultMenu = true;
    view->SetKeyMapping(scheme);
    view->SetWordWrap(wrap);
    view->SetBounds(0, 0, 900, 700);
    view->Widget()->setWindowTitle(QString::fromStdString(file));
    view->Widget()->show();
    view->SetFocus();
    const int rc = app.exec();
    view->GetSource()->SetSyntaxParser(nullptr);
    return rc;
}
