// The end of a program: closing the main form or Terminate ends whatever loop the program runs,
// the host's own included. Each case runs in a process of its own, because a terminated
// application stays terminated.
#include "visual_app.h"

#include "platform/visual/forms.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs Body in a child process with a watchdog: a loop that never ends exits with 3.
void inChild(const std::function<int()>& Body)
{
    qorTestApp();
    QTimer::singleShot(10000, [] { std::_Exit(3); });
    std::_Exit(Body());
}

}  // namespace

class ApplicationEnd : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ApplicationEnd, ClosingTheMainFormEndsTheHostsLoop)
{
    EXPECT_EXIT(inChild([] {
                    auto* form = new TForm(nullptr);
                    Application->SetMainForm(form);
                    form->Show();
                    QTimer::singleShot(0, [form] { form->Close(); });
                    const int rc = QApplication::exec();
                    return rc == 0 && Application->Terminated() ? 0 : 2;
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationEnd, TerminateEndsRunAndALoopNestedInTheHostsLoop)
{
    EXPECT_EXIT(inChild([] {
                    QTimer::singleShot(0, [] { Application->Terminate(); });
                    Application->Run();
                    return 0;
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(inChild([] {
                    // A nested loop (a menu's, a dialog's) and the host's loop around it both end.
                    QTimer::singleShot(0, [] {
                        QEventLoop inner;
                        QTimer::singleShot(0, [] { Application->Terminate(); });
                        inner.exec();
                    });
                    return QApplication::exec() == 0 ? 0 : 2;
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationEnd, TerminateOutsideALoopLeavesTheNextLoopRunning)
{
    // A request made while no loop runs must not end a loop started afterwards at once.
    EXPECT_EXIT(inChild([] {
                    Application->Terminate();
                    QEventLoop loop;
                    bool ranTimer = false;
                    QTimer::singleShot(20, [&] {
                        ranTimer = true;
                        loop.exit(0);
                    });
                    return loop.exec() == 0 && ranTimer ? 0 : 2;
                }),
                ::testing::ExitedWithCode(0), "");
}

// Without a window manager nobody gives a new window the input: the main window shown by Run
// takes it when no window has it (the start-up window that had it is gone).
TEST_F(ApplicationEnd, TheMainFormShownByRunTakesTheInputWhenNoWindowHasIt)
{
    qorTestApp();
    if (!XServer::Get()) GTEST_SKIP() << "the input focus of windows is the X server's";
    EXPECT_EXIT(inChild([] {
                    XServer* x = XServer::Get();
                    QWidget start;
                    start.resize(200, 80);
                    if (!x || !x->Show(&start)) return 4;
                    start.hide();
                    if (!QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000))
                        return 5;
                    auto* form = new TForm(nullptr);
                    form->SetBounds(40, 40, 300, 200);
                    Application->SetMainForm(form);
                    bool active = false;
                    QTimer::singleShot(0, [form, &active] {
                        active = QTest::qWaitFor(
                            [form] { return QApplication::activeWindow() == form->Widget(); }, 5000);
                        Application->Terminate();
                    });
                    Application->Run();
                    return active ? 0 : 2;
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationEnd, AnErrorInTheLoopIsReportedAndTheLoopGoesOn)
{
    EXPECT_EXIT(inChild([] {
                    struct Sink : TObject {
                        std::vector<std::string> seen;
                        void Report(TObject*, const std::exception& e) { seen.push_back(e.what()); }
                    } sink;
                    Application->OnException = TExceptionEvent(&sink, &Sink::Report);
                    QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
                    QTimer::singleShot(10, [] { throw std::runtime_error("second"); });
                    QTimer::singleShot(20, [] { Application->Terminate(); });
                    Application->Run();
                    return sink.seen == std::vector<std::string>{"first", "second"} ? 0 : 2;
                }),
                ::testing::ExitedWithCode(0), "");
}
