// A key held down as a person holds it: the server repeats its press until it is let go. A box
// that the key answers gives the input back to the window behind, which must get none of the
// repeats or the release: a held Enter that closed a box would type new lines into the text.
#include "visual_app.h"

#include "platform/visual/dialogs.h"
#include "platform/visual/forms.h"
#include "platform/visual/heldkeys.h"
#include "platform/visual/screenshot.h"
#include "platform/visual/stdctrls_qt.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>

#include <string>

namespace {

// Counts the presses of Return that reach the top-level windows (repeats included, marked as
// such or not), and notes the server's time of the input they get.
class ReturnCounter : public QObject {
public:
    int presses = 0;
    ulong released = 0, latest = 0;
    bool eventFilter(QObject* Receiver, QEvent* E) override
    {
        if (!Receiver->isWindowType() || !E->isInputEvent()) return false;
        latest = static_cast<QInputEvent*>(E)->timestamp();
        if ((E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(E)->key() == Qt::Key_Return) {
            if (E->type() == QEvent::KeyPress)
                ++presses;
            else
                released = latest;
        }
        return false;
    }
};

// A key event as the X server's arrive: its key code and the server's time, in milliseconds.
void serverKey(QEvent::Type Type, quint32 Code, ulong Time)
{
    QKeyEvent e(Type, Qt::Key_Return, Qt::NoModifier, Code, 0, 0, "\r");
    e.setTimestamp(Time);
    QCoreApplication::sendEvent(QGuiApplication::focusWindow(), &e);
}

const quint32 ReturnCode = 36;

struct HeldKeys : VisualTest {
    void SetUp() override
    {
        VisualTest::SetUp();
        main = new TForm(nullptr);
        main->SetCaption("Document");
        main->SetBounds(40, 40, 360, 200);
        memo = new TMemo(main);
        memo->SetParent(main);
        memo->SetBounds(10, 10, 300, 150);
        main->SetActiveControl(memo);
        // Installed after the window library's watch, so that it is asked first and counts what
        // the watch may drop.
        WatchHeldKeys();
        qApp->installEventFilter(&counter);
        x = XServer::Get();
        if (x) {
            ASSERT_TRUE(x->Show(main->Widget()));
        } else {
            main->Show();
            QApplication::setActiveWindow(main->Widget());
        }
        memo->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return memo->Widget()->hasFocus(); }, 5000));
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&counter);
        delete main;
        QApplication::processEvents();
    }
    std::string text() const { return editor()->toPlainText().toStdString(); }
    QPlainTextEdit* editor() const { return qobject_cast<QPlainTextEdit*>(memo->Widget()); }

    // Return pressed in the window that has the input, as the server delivers it.
    void pressReturn()
    {
        counter.presses = 0;
        if (x)
            x->KeyDown("Return");
        else
            serverKey(QEvent::KeyPress, ReturnCode, time += 100);
    }
    // Held until the server has repeated it three times, then let go. Offscreen the repeats come
    // as the server sends them where the program does not ask it to tell repeats apart: a
    // release and a press of the same moment each, which Qt passes on unmarked.
    void holdAndReleaseReturn()
    {
        if (x) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return counter.presses >= 4; }, 5000))
                << "the server repeats";
            x->KeyUp("Return");
            x->Settle();
            // A press at the very moment of a long-held key's release looks like one of its
            // repeats: the next press waits until the server's clock has moved on.
            int step = 0;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    x->MoveTo(main->Widget(), QPoint(5 + step++ % 2, 5));
                    return counter.latest > counter.released;
                },
                5000));
            return;
        }
        time += 500;
        for (int i = 0; i < 3; ++i, time += 33) {
            serverKey(QEvent::KeyRelease, ReturnCode, time);
            serverKey(QEvent::KeyPress, ReturnCode, time);
        }
        serverKey(QEvent::KeyRelease, ReturnCode, time);
    }

    TForm* main = nullptr;
    TMemo* memo = nullptr;
    ReturnCounter counter;
    XServer* x = nullptr;
    ulong time = 1000;
};

TEST_F(HeldKeys, AHeldEnterThatAnswersABoxTypesNothingBehindIt)
{
    using namespace qor::platform;
    for (const unsigned type : {unsigned(MB_OK | MB_ICONHAND), unsigned(MB_YESNO | MB_ICONQUESTION)}) {
        SCOPED_TRACE(type);
        editor()->setPlainText("kept");
        QtUiService ui;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || QApplication::activeWindow() != box) return;
            answer.stop();
            SaveScreenshot(box, "HeldKeys_box");
            pressReturn();
        });
        answer.start();
        const int answered = ui.messageBox(
            0, "ZEVE Rezevazev: Error Opening File",
            "2 documents that were open when the editor last closed could not be opened again.", type);
        EXPECT_EQ(answered, type & MB_YESNO ? IDYES : IDOK);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main->Widget(); }, 5000));
        holdAndReleaseReturn();
        EXPECT_EQ(text(), "kept") << "no repeat reached the text";
    }
    // The window behind has the keys again, and a key held in it repeats there.
    pressReturn();
    holdAndReleaseReturn();
    EXPECT_GE(editor()->blockCount(), 4) << text();
    SaveScreenshot(main->Widget(), "HeldKeys_main_after");
}

}  // namespace
