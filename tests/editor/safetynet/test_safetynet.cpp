// An error raised while the editor handles an event of any kind (a Qt signal of a control, a
// menu's action, a timer, a popup's item) is reported through the application object, and the
// editor goes on: its window still takes keys, and a document being edited keeps its text and
// its modified mark.
#include "../app/document_test_util.h"

#include "components/design/zcgen.h"
#include "components/editor/view/zovedu.h"
#include "editor/main/mainform.h"
#include "platform/classes/sysutils.h"
#include "platform/memoryreserve.h"
#include "platform/visual/forms_qt.h"
#include "platform/visual/menus.h"
#include "platform/visual/screenshot.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// The program's Qt application, made before anything else of this process makes a plain one.
void makeProgramApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char arg0[] = "qor-test";
    static char* argv[] = {arg0, nullptr};
    new TQtApplication(argc, argv);
}

struct SafetyNet : DocumentTest {
    struct Sink : TObject {
        std::vector<std::string> reported;
        void Report(TObject*, const std::exception& e) { reported.push_back(e.what()); }
        void Raise(TObject*) { throw Exception("from a popup item"); }
    } sink;
    TQorQEForm* form = nullptr;
    std::string path;
    std::string typed;  // the document's text after the edit

    void SetUp() override
    {
        makeProgramApplication();
        DocumentTest::SetUp();
        ASSERT_NE(dynamic_cast<TQtApplication*>(QCoreApplication::instance()), nullptr)
            << "another test of this process made the Qt application first";
        openEngine();
        root.intf->MainFormLeft = 0;
        root.intf->MainFormTop = 0;
        root.intf->MainFormWidth = 900;
        root.intf->MainFormHeight = 600;
        form = new TQorQEForm(nullptr);
        FinishControlUpdate(form);  // as the program entry does after start-up
        form->SetBounds(0, 0, 900, 600);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        if (XServer* x = XServer::Get()) {
            ASSERT_TRUE(x->Focus(form->Widget()));
        }
        form->ApplyInterfaceOptions(0);
        path = testTempDir() + "/safetynet.html";
        writeFile(path, "<p>one</p>\n");
        ASSERT_EQ(form->AddNewFileTab(nullptr, path.c_str(), 0), 0);
        form->ZOVedu->SetFocus();
        if (XServer* x = XServer::Get()) {
            x->Type("x");
            x->Settle();
        } else {
            QTest::keyClicks(form->ZOVedu->Widget(), "x");
        }
        typed = text();
        ASSERT_EQ(typed.substr(0, 11), "x<p>one</p>");
        ASSERT_TRUE(source()->GetModified());
        Application->OnException = TExceptionEvent(&sink, &Sink::Report);
    }
    void TearDown() override
    {
        Application->OnException = nullptr;
        delete form;
        form = nullptr;
        std::remove(path.c_str());
        DocumentTest::TearDown();
    }

    TCustomMemoSource* source() { return form->GetCurrentDocument()->source; }
    std::string text() { return source()->GetTextUtf8(); }

    void click(QWidget* w, QPoint at)
    {
        if (XServer* x = XServer::Get()) {
            x->Click(w, at);
            x->Settle();
        } else {
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        }
    }
    // A key as a person presses it: to whatever has the keyboard focus.
    void key(const char* name, Qt::Key code)
    {
        if (XServer* x = XServer::Get()) {
            x->Key(name);
            x->Settle();
        } else if (QWidget* focused = QApplication::focusWidget()) {
            QTest::keyClick(focused, code);
        }
    }
    // The editor answers the keys it is given: the caret goes to the start and the end of the
    // line.
    ::testing::AssertionResult answers()
    {
        key("Home", Qt::Key_Home);
        const int home = source()->GetCurChar();
        key("End", Qt::Key_End);
        const int end = source()->GetCurChar();
        if (home == 0 && end == 11) return ::testing::AssertionSuccess();
        QWidget* focused = QApplication::focusWidget();
        return ::testing::AssertionFailure()
               << "Home put the caret at " << home << ", End at " << end << "; the focus is on "
               << (focused ? focused->metaObject()->className() : "nothing");
    }
    void openMenu(QMenu* menu, const std::string& picture)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        if (XServer* x = XServer::Get()) x->Settle();
        SaveScreenshot(menu, picture);
    }
};

TEST_F(SafetyNet, AnErrorFromAnyHandlerIsReportedAndTheEditorGoesOn)
{
    struct Case {
        const char* what;
        std::function<void()> raise;
    };
    QWidget* window = form->Widget();
    const std::vector<Case> cases = {
        {"from a signal",
         [&] {
             auto* button = new QPushButton("Raise", window);
             button->setGeometry(600, 420, 120, 30);
             // A click leaves the keyboard where it was, as on the program's own tool buttons.
             button->setFocusPolicy(Qt::NoFocus);
             button->show();
             button->raise();
             QObject::connect(button, &QPushButton::clicked, [] { throw Exception("from a signal"); });
             ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
             click(button, button->rect().center());
             delete button;
         }},
        {"from a menu action",
         [&] {
             QMenu menu;
             QAction* action = menu.addAction("Raise");
             QObject::connect(action, &QAction::triggered, [] { throw Exception("from a menu action"); });
             menu.popup(window->mapToGlobal(QPoint(200, 200)));
             openMenu(&menu, "SafetyNet_QMenu");
             click(&menu, menu.actionGeometry(action).center());
             EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 5000));
         }},
        {"from a timer", [&] { QTimer::singleShot(0, window, [] { throw Exception("from a timer"); }); }},
        {"from a popup item",
         [&] {
             auto* popup = new TPopupMenu(form);
             auto* item = new TMenuItem(popup);
             item->SetCaption("Raise");
             item->OnClick = TNotifyEvent(&sink, &Sink::Raise);
             popup->GetItems()->Add(item);
             const QPoint at = window->mapToGlobal(QPoint(250, 250));
             popup->Popup(at.x(), at.y());
             QMenu* menu = popup->OpenMenu();
             ASSERT_NE(menu, nullptr);
             openMenu(menu, "SafetyNet_TPopupMenu");
             click(menu, menu->actionGeometry(menu->actions().front()).center());
             EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->OpenMenu(); }, 5000));
             delete popup;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.reported.clear();
        c.raise();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sink.reported.empty(); }, 5000));
        EXPECT_EQ(sink.reported, std::vector<std::string>{c.what});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(answers());
        EXPECT_EQ(text(), typed);
        EXPECT_TRUE(source()->GetModified());
    }
    SaveScreenshot(window, "SafetyNet_after_errors");

    // Without a handler of its own the application says it in a box.
    Application->OnException = nullptr;
    QTimer::singleShot(0, window, [] { throw Exception("from a timer, in a box"); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& call : ui.calls())
                if (call.kind == "messageBox" && call.text == "from a timer, in a box") return true;
            return false;
        },
        5000));
    EXPECT_TRUE(answers());
    EXPECT_TRUE(source()->GetModified());
}

// A box as the program shows one needs memory of its own: its window's picture (a megapixel
// of four bytes each) and its texts.
struct BoxNeedingMemory : qor::platform::ScriptedUiService {
    static constexpr size_t PictureBytes = size_t(4) << 20;
    int messageBox(uint32_t Owner, const std::string& Caption, const std::string& Text,
                   unsigned Flags) override
    {
        const std::vector<char> picture(PictureBytes, '\1');
        return ScriptedUiService::messageBox(Owner, Caption, Text, Flags) + picture.back() - 1;
    }
};

// Running out of memory in the middle of a command (F6 on an edited page) is told in a box built
// from the memory set aside for it, and the editor goes on with the document as it was. Each
// round runs the command with a little more room beyond what the process holds, from none at
// all, so that memory runs out at different places of the command.
TEST_F(SafetyNet, RunningOutOfMemoryInACommandIsToldAndTheEditorGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process at its memory limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends itself: 0 when every round went well, else the number of the check that
    // failed.
    auto rounds = [&] {
        Application->OnException = nullptr;  // the program's own box
        BoxNeedingMemory boxes;
        qor::platform::setUiService(&boxes);
        rlimit unlimited{};
        if (getrlimit(RLIMIT_AS, &unlimited) != 0) std::_Exit(4);
        auto limitTo = [&](long extra) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            const rlimit room{rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(extra),
                              unlimited.rlim_max};
            if (pages == 0 || setrlimit(RLIMIT_AS, &room) != 0) std::_Exit(4);
        };
        int told = 0;
        for (long extra : {0L, 16L << 10, 64L << 10, 256L << 10, 1L << 20, 4L << 20, 16L << 20}) {
            boxes.clear();
            // The command and the end of the limit are two events of the loop: the box is
            // built while memory is still short.
            QTimer::singleShot(0, form->Widget(), [&, extra] {
                limitTo(extra);
                form->ToolsValidateClick(nullptr);
            });
            QTimer::singleShot(0, form->Widget(), [&] { setrlimit(RLIMIT_AS, &unlimited); });
            bool limitEnded = false;
            QTimer::singleShot(0, form->Widget(), [&] { limitEnded = true; });
            if (!QTest::qWaitFor([&] { return limitEnded; }, 30000)) std::_Exit(5);
            Application->ProcessMessages();
            for (const auto& call : boxes.calls())
                if (call.kind == "messageBox" && call.text.find("not enough memory") != std::string::npos)
                    ++told;
            if (text() != typed || !source()->GetModified()) std::_Exit(6);
            if (!answers()) std::_Exit(7);
            // The memory set aside is taken again once memory is back.
            Application->DoIdle();
            if (!qor::platform::memoryReserveHeld()) std::_Exit(8);
        }
        std::_Exit(told > 0 ? 0 : 9);
    };
    EXPECT_EXIT(rounds(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
