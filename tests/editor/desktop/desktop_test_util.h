// What the desktop tests start from: the test application, a registry and a data folder of
// the test's own, scripted message boxes, and real boxes answered by the test for their
// pictures.
#pragma once

#include "app_test_util.h"

#include "editor/app/prgclass.h"
#include "platform/visual/dialogs.h"
#include "platform/visual/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class DesktopTest : public AppCoreTest {
protected:
    void SetUp() override
    {
        AppCoreTest::SetUp();
        const char* data = std::getenv("XDG_DATA_HOME");
        savedDataHome = data ? data : "";
        hadDataHome = data != nullptr;
        dataHome = folder + "/data";
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        put(qor::platform::HKEY_CURRENT_USER, ProductKey, "InstallDirV35", folder + "/opt/qor");
        put(qor::platform::HKEY_CURRENT_USER, ProductKey, "EditorEXE", "qor");
    }
    void TearDown() override
    {
        if (hadDataHome)
            ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        AppCoreTest::TearDown();
    }

    // The boxes the scripted service showed, as "caption|text".
    std::vector<qor::platform::ScriptedUiService::Call> boxes() const
    {
        std::vector<qor::platform::ScriptedUiService::Call> out;
        for (const auto& c : ui.calls())
            if (c.kind == "messageBox") out.push_back(c);
        return out;
    }
    std::vector<std::string> opened() const
    {
        std::vector<std::string> out;
        for (const auto& c : ui.calls())
            if (c.kind == "openDocument") out.push_back(c.caption);
        return out;
    }

    std::string dataHome;
    std::string savedDataHome;
    bool hadDataHome = false;
};

inline std::string readText(const std::string& path) { return readFile(path); }

// Runs a command line of fixed words (no user text) and answers its output and exit status.
inline int runCommand(const std::string& command, std::string* output = nullptr)
{
    std::string text;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    const int status = ::pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// While in force, the real Qt boxes are shown; each box is photographed under the next
// expected name and answered with the button of that text.
class RealBoxes {
public:
    RealBoxes()
    {
        previous_ = qor::platform::setUiService(&service_);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || expected_.empty()) return;
            const auto [name, button] = expected_.front();
            expected_.erase(expected_.begin());
            texts.push_back(box->text().toStdString());
            SaveScreenshot(box, name);
            // A button's text may carry its key's mark ("&No").
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&').toStdString() == button) b->click();
        });
        timer_.start(20);
    }
    ~RealBoxes() { qor::platform::setUiService(previous_); }
    void Expect(const std::string& Name, const std::string& Button) { expected_.emplace_back(Name, Button); }
    std::vector<std::string> texts;

private:
    QtUiService service_;
    QTimer timer_;
    std::vector<std::pair<std::string, std::string>> expected_;
    qor::platform::UiService* previous_ = nullptr;
};
