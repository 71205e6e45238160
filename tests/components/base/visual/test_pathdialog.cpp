// The folder chooser of the path dialog: the toolkit's dialog, started at the dialog's folder.

#include "visual_app.h"

#include "components/base/visual/zccommon_forms.h"
#include "components/base/visual/zccommon_pathdialog.h"
#include "platform/visual/screenshot.h"

#include <QDir>
#include <QFileDialog>

#include <cstdlib>

// Checks that the chooser opens at the folder passed in, writes an accepted choice back to the
// same string and leaves that string alone on reject; a hook plays the user while the dialog is
// up.
class FolderChooser : public VisualTest {
protected:
    // The hook's lambda refers to locals of the test body, so it must not stay set after the test.
    void TearDown() override { OnFolderDialogShown = nullptr; }
};

TEST_F(FolderChooser, StartsAtTheFolderAndAnswersTheChoice)
{
    InstallFolderChooser();
    const std::string base = std::string(std::getenv("TMPDIR")) + "/chooser";
    QDir().mkpath(QString::fromStdString(base + "/one"));
    QDir().mkpath(QString::fromStdString(base + "/two"));

    std::string startedAt;
    OnFolderDialogShown = [&](QFileDialog* d) {
        startedAt = QDir(d->directory()).absolutePath().toStdString();
        SaveScreenshot(d, "TZcPathDialog_chooser");
        d->setDirectory(QString::fromStdString(base + "/two"));  // opened, then chosen
        // QFileDialog declares accept() protected, so the call goes through the public one of
        // QDialog.
        static_cast<QDialog*>(d)->accept();
    };
    std::string folder = base + "/one/";
    EXPECT_TRUE(QueryDir("Choose a folder", folder, 0));
    EXPECT_EQ(startedAt, base + "/one");
    EXPECT_EQ(folder, base + "/two");

    OnFolderDialogShown = [](QFileDialog* d) { d->reject(); };
    EXPECT_FALSE(QueryDirectory("Choose a folder", folder));
    EXPECT_EQ(folder, base + "/two");
}
