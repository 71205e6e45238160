// Text styles measured through the window system's fonts.
#include "visual_app.h"

#include "components/editor/view/zovedu_dialogs.h"
#include "components/editor/view/zovedu_filedialog.h"
#include "components/editor/view/zovedu_session.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/visual/screenshot.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdlib>

// Walks the cached-size question from empty to grown: no styles, the default set, then one
// oversized style added on top.
TEST_F(VisualTest, StylesMaxCharSizeIsTheLargestOverTheirFonts)
{
    TTextStyles s(nullptr);
    // With no styles there is no font to measure, so both getters answer -1 rather than 0.
    EXPECT_EQ(s.GetMaxCharWidth(), -1);
    EXPECT_EQ(s.GetMaxCharHeight(), -1);
    s.SetDefaultStyles();
    const int32_t w = s.GetMaxCharWidth(), h = s.GetMaxCharHeight();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // The sizes were already asked for once, so an answer kept from that query would fail below: a
    // new style with a taller font has to raise both maxima.
    TTextStyle* big = s.AddStyle("Big", 0, 0);
    big->GetFont()->SetHeight(-40);
    EXPECT_GT(s.GetMaxCharWidth(), w);
    EXPECT_GT(s.GetMaxCharHeight(), h);
}

namespace {
std::string tempFolder()
{
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // writable buffer. On failure the result is an empty string, which the caller asserts against.
    const char* t = getenv("TMPDIR");
    std::string dir = std::string(t ? t : "/tmp") + "/stylechooser-XXXXXX";
    return mkdtemp(dir.data()) ? dir : std::string();
}
}  // namespace

// The desktop's choosers: titled, filtered to colour-style files; saving writes the ".RGB"
// name, loading reads it back, and a rejected chooser changes nothing.
TEST_F(VisualTest, ColourStyleChoosersOfTheWindowedProgram)
{
    TMemoSession session;
    TZoveduSourceUI ui;
    SetMemoSourceUI(&ui);
    const std::string dir = tempFolder();
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> titles, filters;
    std::string answer;
    // The callback holds answer by reference, so each step below sets it before opening a chooser.
    // An empty answer means reject; otherwise it is the path to pick.
    ZoveduSession().OnFileDialogShown = [&](QFileDialog* d) {
        titles.push_back(d->windowTitle().toStdString());
        filters.push_back(d->nameFilters().join(";;").toStdString());
        d->resize(640, 420);
        if (!answer.empty()) {
            d->selectFile(QString::fromStdString(answer));
            // The name typed in, as a person would (the selection alone may lag behind the
            // folder listing).
            if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(QFileInfo(QString::fromStdString(answer)).fileName());
        }
        SaveScreenshot(d, "TZoveduFileDialog_" +
                              std::string(d->acceptMode() == QFileDialog::AcceptSave ? "save" : "open"));
        if (answer.empty()) {
            d->reject();
            return;
        }
        // QFileDialog keeps accept() protected, so the slot is invoked by name.
        QMetaObject::invokeMethod(d, "accept");
        if (d->isVisible()) {  // refused: fail rather than wait for a person
            ADD_FAILURE() << "the chooser did not take " << answer << " files "
                          << d->selectedFiles().join(",").toStdString() << " dir "
                          << d->directory().path().toStdString();
            d->reject();
        }
    };
    TTextStyles s(nullptr);
    s.SetDefaultStyles();
    // An unusual colour on item 2 serves as the marker looked for after the round trip through the
    // file.
    s.GetItem(2)->SetColor(0x0000AA);
    // The answer ends in .txt while the file expected on disk is scheme.RGB, so the extension must
    // be replaced, not appended.
    answer = dir + "/scheme.txt";
    s.SaveColorStyles();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/scheme.RGB")));

    TTextStyles t(nullptr);
    // Starting from a single style makes the outcome readable from the count: still 1 after the
    // rejected chooser, 25 once the file is loaded.
    t.AddStyle("only", 0, 0);
    answer.clear();
    t.LoadColorStyles();
    EXPECT_EQ(t.Count(), 1);
    answer = dir + "/scheme.RGB";
    t.LoadColorStyles();
    EXPECT_EQ(t.Count(), 25);
    EXPECT_EQ(t.GetItem(2)->GetColor(), 0x0000AA);

    // Three choosers were shown: the save, the rejected load and the accepted load. The check is
    // an ASSERT because the lines below index into the lists.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Save color styles");
    EXPECT_EQ(titles[1], "Load color styles");
    EXPECT_EQ(filters[0], "Color scheme (*.RGB)");  // the patterns it matches, once
    QDir(QString::fromStdString(dir)).removeRecursively();
}
