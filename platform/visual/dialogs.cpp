// The font, colour, print and printer-setup dialogs, and the Qt backend of the UI service.
#include "platform/visual/dialogs.h"

#include "platform/controltext.h"
#include "platform/visual/controls.h"
#include "platform/visual/forms.h"
#include "platform/visual/heldkeys.h"
#include "platform/visual/keys.h"
#include "platform/visual/owners.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

QOR_IMPLEMENT_CLASS(TFontDialog, TComponent, "Dialogs") {}
QOR_IMPLEMENT_CLASS(TColorDialog, TComponent, "Dialogs") {}
QOR_IMPLEMENT_CLASS(TPrintDialog, TComponent, "Dialogs") {}
QOR_IMPLEMENT_CLASS(TPrinterSetupDialog, TComponent, "Dialogs") {}

using namespace qor::platform;

// A run of text with no break in it longer than a line (a name of hundreds of bytes) would run
// past the box's edge, and the rest of its line with it: it is given places to break, zero-width
// spaces that show nothing.
static QString breakableText(const QString& Text)
{
    const int longestRun = 40;
    QString out;
    out.reserve(Text.size() + Text.size() / longestRun);
    int run = 0;
    for (QChar c : Text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > longestRun && !c.isLowSurrogate() && c.category() != QChar::Mark_NonSpacing) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

namespace {

// A box asked for by a key (Ctrl+F4 on a changed document, a replace run from the keyboard) is
// answered with the keyboard: its focused button shows its mark at once, as a form's does. The
// window system clears that state whenever a window is shown, so it is set once the box is.
class KeyboardMarksOnShow : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show && LastInputWasKeyboard())
            if (auto* w = qobject_cast<QWidget*>(Watched); w && w->isWindow())
                w->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};

// A box sizes itself to its texts as it is shown; it is made as wide as its title needs (the
// window manager would cut it), through its text's width, which the box sizes itself by again
// whenever its layout changes, and centred on the window it belongs to.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* Event) override
    {
        QMessageBox::showEvent(Event);
        // The toolkit lets a box on a small screen grow as wide as the screen: its frame would
        // stand past the edges. The room is the work area less the frame.
        QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (QScreen* s = screen()) room = s->availableGeometry().size() - FrameAllowance(this);
        const int wanted = std::min(WidthForTitle(this), room.width());
        auto* text = findChild<QLabel*>("qt_msgbox_label");
        if (width() < wanted && text) {
            text->setMinimumWidth(text->width() + wanted - width());
            QEvent relayout(QEvent::LayoutRequest);
            event(&relayout);
        }
        if (width() > room.width() && layout()) {
            if (text) text->setMinimumWidth(0);
            const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(room.width()) : this->height();
            setFixedSize(room.width(), std::max(height, layout()->totalMinimumSize().height()));
        }
        PlaceOnOwner(this, parentWidget() ? parentWidget()->window() : OwnerForNewWindow(this));
    }
};

}  // namespace

// Runs a dialog of the toolkit's own and gives the keyboard back to the window that had it, as a
// box does: without a window manager nobody else would, and some managers give it elsewhere.
static int execGivingInputBack(QDialog& Dialog)
{
    QPointer<QWidget> activeBefore = QApplication::activeWindow();
    const int result = Dialog.exec();
    GiveInputBack(activeBefore);
    return result;
}

static QWidget* ownerWidget(uint32_t wnd)
{
    if (TWinControl* c = FindControl(HWND(wnd)))
        return c->WidgetIfAllocated() ? c->WidgetIfAllocated()->window() : nullptr;
    return QApplication::activeWindow();
}

TFontDialog::TFontDialog(TComponent* AOwner) : TComponent(AOwner), font_(new TFont) {}
TFontDialog::~TFontDialog() { delete font_; }

bool TFontDialog::Execute()
{
    bool ok = false;
    const QFontDialog::FontDialogOptions options =
        FixedPitchOnly ? QFontDialog::MonospacedFonts : QFontDialog::FontDialogOptions();
    QFont f = QFontDialog::getFont(&ok, font_->GetQFont(), QApplication::activeWindow(), QString(), options);
    if (!ok) return false;
    font_->SetName(f.family().toStdString());
    if (f.pixelSize() > 0)
        font_->SetHeight(-f.pixelSize());
    else
        font_->SetSize(int(f.pointSize()));
    font_->SetStyle(TFontStyles((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) |
                                (f.underline() ? fsUnderline : 0) | (f.strikeOut() ? fsStrikeOut : 0)));
    return true;
}

bool TColorDialog::Execute()
{
    QColor c = QColorDialog::getColor(ToQColor(Color), QApplication::activeWindow());
    if (!c.isValid()) return false;
    Color = FromQColor(c);
    return true;
}

bool TPrintDialog::Execute()
{
    QPrinter printer;
    printer.setCopyCount(Copies);
    if (FromPage > 0 && ToPage >= FromPage) printer.setFromTo(FromPage, ToPage);
    QPrintDialog d(&printer, QApplication::activeWindow());
    if (execGivingInputBack(d) != QDialog::Accepted) return false;
    Copies = printer.copyCount();
    FromPage = printer.fromPage();
    ToPage = printer.toPage();
    return true;
}

QPrinter& ProcessPrinter()
{
    // Never freed: a printer's engine must not be torn down after the application is gone.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

namespace {

// The toolkit's printer dialog keeps its lists to a few characters and fills them as it is
// shown: the printer's name was cut ("Print to Fil"). At the show, before the window is on the
// screen, each list is made as wide as its longest entry and the dialog takes its new size. It
// watches from the application, installed after the filter that places the toolkit's dialogs on
// their owners, so that it runs first and the dialog is placed with the size it shows.
class WholeLists : public QObject {
public:
    explicit WholeLists(QWidget* Dialog) : dialog_(Dialog) { qApp->installEventFilter(this); }
    ~WholeLists() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != dialog_ || Event->type() != QEvent::Show) return false;
        bool widened = false;
        for (QComboBox* list : dialog_->findChildren<QComboBox*>()) {
            list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            const int whole = list->sizeHint().width();
            if (list->width() >= whole) continue;
            list->setMinimumWidth(whole);
            widened = true;
        }
        if (!widened) return false;
        // A list's new width reaches the dialog through layout requests posted up the nesting
        // of its pages, one level at a time: all are taken now, before the size is read.
        for (int level = 0; level < 16; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog_->adjustSize();
        return false;
    }

private:
    QWidget* dialog_;
};

}  // namespace

bool TPrinterSetupDialog::Execute()
{
    QPrintDialog d(&ProcessPrinter(), QApplication::activeWindow());
    d.setWindowTitle("Printer Setup");
    // Nothing is printed here: the dialog's button confirms the choice.
    if (auto* box = d.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
    // Sized before it is shown: it is centred on its window with the size it has then.
    d.adjustSize();
    WholeLists whole(&d);
    return execGivingInputBack(d) == QDialog::Accepted;
}

int QtUiService::messageBox(uint32_t ownerWindow, const std::string& caption, const std::string& text,
                            unsigned flags)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return NonInteractiveUiService::messageBox(ownerWindow, caption, text, flags);
    WatchInputKind();
    WatchHeldKeys();
    Box box(ownerWidget(ownerWindow));
    // Asked while no window of the program can own it (the first-start questions, before the
    // main window is there): a window of its own, which the task bar shows, not a dialog of the
    // program's hidden leader window that nothing on the desktop leads back to.
    if (!box.parentWidget() && !OwnerForNewWindow(&box))
        box.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    KeyboardMarksOnShow marks;
    box.installEventFilter(&marks);
    // A file's name in a box must not turn the rest of its sentence around or hide its end:
    // control characters show escaped.
    box.setWindowTitle(QString::fromStdString(escapeControls(caption)));
    // Box texts are never markup: a text that came from outside must show as it reads.
    box.setTextFormat(Qt::PlainText);
    box.setText(breakableText(QString::fromStdString(escapeControls(text, KeepLineFeeds))));
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B {
        int id;
        const char* text;
        QMessageBox::ButtonRole role;
    };
    // The answers take their first letter as a key (N answers No), as a desktop's boxes do.
    static const B kinds[] = {{IDOK, "OK", QMessageBox::AcceptRole},
                              {IDCANCEL, "Cancel", QMessageBox::RejectRole},
                              {IDABORT, "&Abort", QMessageBox::RejectRole},
                              {IDRETRY, "&Retry", QMessageBox::AcceptRole},
                              {IDIGNORE, "&Ignore", QMessageBox::AcceptRole},
                              {IDYES, "&Yes", QMessageBox::YesRole},
                              {IDNO, "&No", QMessageBox::NoRole}};
    std::vector<std::pair<QPushButton*, int>> made;
    int def = defaultAnswer(flags);
    for (int id : messageBoxButtons(flags))
        for (const B& k : kinds)
            if (k.id == id) {
                QPushButton* b = box.addButton(QString::fromLatin1(k.text), k.role);
                made.emplace_back(b, id);
                if (id == def) box.setDefaultButton(b);
                if (id == IDCANCEL || (id == IDNO && !(flags & MB_TYPEMASK))) box.setEscapeButton(b);
            }
    // The window that had the input gets it back when the box closes, as a modal form gives
    // it back: without a window manager nobody else would.
    QPointer<QWidget> activeBefore = QApplication::activeWindow();
    box.exec();
    GiveInputBack(activeBefore);
    for (auto& [b, id] : made)
        if (box.clickedButton() == b) return id;
    // Closed without a button: Cancel where there is one, else the default.
    for (auto& [b, id] : made)
        if (id == IDCANCEL) return id;
    return def;
}

std::string QtFileFilter(const std::string& Filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= Filter.size()) {
        size_t bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // "*.*" means every name, as on the desktop the filters come from; to the toolkit it
        // means only names with a dot, which would hide every program and extension-less file.
        std::string patterns;
        size_t from = 0;
        const std::string& given = parts[i + 1];
        while (from <= given.size()) {
            const size_t semicolon = std::min(given.find(';', from), given.size());
            const std::string one = given.substr(from, semicolon - from);
            if (!patterns.empty()) patterns += ' ';
            patterns += one == "*.*" ? "*" : one;
            from = semicolon + 1;
        }
        // A description that names its patterns already ("Config Files (*.cfg)") has them
        // replaced: the toolkit reads the last group in brackets as the patterns, and would
        // show them twice otherwise.
        std::string description = parts[i];
        const size_t open = description.rfind(" (");
        if (open != std::string::npos && !description.empty() && description.back() == ')')
            description.erase(open);
        if (!out.empty()) out += ";;";
        out += description + " (" + patterns + ")";
    }
    return out;
}

std::string QtUiService::chooseOpenFile(uint32_t ownerWindow, const std::string& title,
                                        const std::string& filter, const std::string& initialFolder)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return NonInteractiveUiService::chooseOpenFile(ownerWindow, title, filter, initialFolder);
    // The name as the person chose it, links and all: whoever opens or writes it sees a link
    // on the way and whose it is.
    return QFileDialog::getOpenFileName(
               ownerWidget(ownerWindow), QString::fromStdString(title), QString::fromStdString(initialFolder),
               QString::fromStdString(QtFileFilter(filter)), nullptr, QFileDialog::DontResolveSymlinks)
        .toStdString();
}

bool InstallQtUiService()
{
    static QtUiService service;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    UiService* current = setUiService(nullptr);
    if (current && current != &service) {
        setUiService(current);  // a service of the host's own stays
        return false;
    }
    setUiService(&service);
    return true;
}
