// A library a test preloads into the program `qor` (LD_PRELOAD) to act as the person at the
// keyboard where no X server is there to send keys through (the offscreen platform): it types
// into the document once it is shown, saves it with Ctrl+S, answers the program's boxes and
// writes what it saw to a log the test reads. The program itself carries no test hook.
//
// QOR_DRIVE_LOG       the log: one line per event ("box", "text", "shown", "typed")
// QOR_DRIVE_DOCUMENT  the path whose window the keys wait for
// QOR_DRIVE_TYPE      the text typed at the caret there, followed by Ctrl+S (none: nothing typed)
// QOR_DRIVE_ANSWER    the button that answers every box ("Yes", "No", "Cancel"; "Leave": none, the
//                     box stays up; else the default); "Yes,No": the first box Yes, every later
//                     one No
// QOR_DRIVE_ANSWER_WHEN a path: each box is answered only once a file is there (it stays up
//                     until then)
// QOR_DRIVE_TYPE_WHEN a path: the typing, and the save and F12 after it, wait until a file is
//                     there
// QOR_DRIVE_SAVE      "no": the text is typed and not saved; "only": Ctrl+S without typing
// QOR_DRIVE_REVALIDATE "yes": F12 (Revalidate Last Document) is pressed in the document after the
//                     typing and the save
// QOR_DRIVE_SCRATCH   a text typed into the first scratch pad once the document is shown
// QOR_DRIVE_TOOL      "lowercase": Quick Lowercase (Ctrl+F6) runs on the document after the typing
//                     and before the save
// QOR_DRIVE_CLOSE     a path: once a file is there, the main window is closed as by its close
//                     button (its questions answered as every box)

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// How often the windows are looked at.
const int PollMs = 20;
// The name of the main window's editor control.
const char EditorName[] = "ZOVedu";

std::string setting(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

void log(const std::string& kind, const std::string& text)
{
    const std::string path = setting("QOR_DRIVE_LOG");
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        // One line per event: the text's line ends are written as "\n".
        std::string line;
        for (char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::fprintf(f, "%s %s\n", kind.c_str(), line.c_str());
        std::fclose(f);
    }
}

QString withoutAccel(QString text) { return text.remove(QLatin1Char('&')); }

bool typed = false;
QPointer<QMessageBox> answered;
QPointer<QAbstractButton> toClick;

void look()
{
    // A box: logged once, then answered.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (!box->isVisible()) return;
        if (box != answered) {
            answered = box;
            log("box", box->windowTitle().toStdString());
            log("text", box->text().toStdString());
            static int boxes = 0;
            const QStringList answers =
                QString::fromStdString(setting("QOR_DRIVE_ANSWER")).split(QLatin1Char(','));
            const QString answer = answers[std::min<qsizetype>(boxes++, answers.size() - 1)];
            toClick = nullptr;
            if (answer == QLatin1String("Leave")) return;
            toClick = box->defaultButton();
            for (QAbstractButton* b : box->buttons())
                if (withoutAccel(b->text()) == answer) toClick = b;
        }
        const std::string when = setting("QOR_DRIVE_ANSWER_WHEN");
        if (!toClick || (!when.empty() && !QFile::exists(QString::fromStdString(when)))) return;
        // Clicked from the event loop, not from inside this look at the windows.
        QPointer<QAbstractButton> button = toClick;
        toClick = nullptr;
        QTimer::singleShot(0, [button] {
            if (button) button->click();
        });
        return;
    }
    if (QApplication::activeModalWidget()) return;
    QWidget* window = QApplication::activeWindow();
    const std::string document = setting("QOR_DRIVE_DOCUMENT");
    if (!window || document.empty() || !window->windowTitle().contains(QString::fromStdString(document)))
        return;
    static bool shown = false;
    if (!shown) {
        shown = true;
        log("shown", window->windowTitle().toStdString());
    }
    static bool scratched = false;
    if (const std::string scratch = setting("QOR_DRIVE_SCRATCH"); !scratched && !scratch.empty()) {
        // The pad's editor takes keys while its page is not shown, as after F6 and a click.
        if (QWidget* pad = window->findChild<QWidget*>(QLatin1String("ScratchPad1Memo"))) {
            scratched = true;
            QTest::keyClicks(pad, QString::fromStdString(scratch));
            log("scratch", scratch);
        }
    }
    static bool closing = false;
    if (const std::string close = setting("QOR_DRIVE_CLOSE");
        !closing && !close.empty() && QFile::exists(QString::fromStdString(close))) {
        closing = true;
        log("closing", window->windowTitle().toStdString());
        // From the event loop: the close asks its questions in loops of their own.
        QPointer<QWidget> main = window;
        QTimer::singleShot(0, [main] {
            if (main) main->close();
        });
        return;
    }
    const std::string text = setting("QOR_DRIVE_TYPE"), save = setting("QOR_DRIVE_SAVE"),
                      tool = setting("QOR_DRIVE_TOOL"), revalidate = setting("QOR_DRIVE_REVALIDATE");
    if (typed || (text.empty() && save != "only" && tool.empty() && revalidate.empty())) return;
    if (const std::string when = setting("QOR_DRIVE_TYPE_WHEN");
        !when.empty() && !QFile::exists(QString::fromStdString(when)))
        return;
    // The keys go to the editor of the main window once it has the input, as a person clicks
    // into the text before typing.
    QWidget* editor = window->findChild<QWidget*>(QLatin1String(EditorName));
    if (!editor) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus != editor) {
        editor->setFocus(Qt::MouseFocusReason);
        return;
    }
    typed = true;
    QTest::keyClicks(focus, QString::fromStdString(text));
    log("typed", window->windowTitle().toStdString());
    if (tool == "lowercase") {
        // The tool runs inside this key's handler: it has replaced the text when this returns.
        QTest::keyClick(focus, Qt::Key_F6, Qt::ControlModifier);
        log("tool", window->windowTitle().toStdString());
    }
    if (save == "no" && revalidate != "yes") return;
    // From the event loop, not from inside this look at the windows: a box the save or the run
    // shows waits in a loop of its own, where this timer must go on to answer it.
    QPointer<QWidget> keys = focus, main = window;
    QTimer::singleShot(0, [keys, main, save, revalidate] {
        if (!keys || !main) return;
        if (save != "no") {
            // The save runs inside this key's handler; the test ends the program while it writes.
            QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
            log("saved", main->windowTitle().toStdString());
        }
        if (keys && main && revalidate == "yes") {
            // The run, and the boxes it shows, end inside this key's handler.
            QTest::keyClick(keys, Qt::Key_F12);
            log("revalidated", main->windowTitle().toStdString());
        }
    });
}

void start()
{
    // Called while the application is being made: the timer starts from its event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto* timer = new QTimer(QCoreApplication::instance());
            QObject::connect(timer, &QTimer::timeout, look);
            timer->start(PollMs);
        },
        Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
