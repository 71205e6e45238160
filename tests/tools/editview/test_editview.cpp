// qor-editview on a real page: the program's window opens the file coloured, takes typing and
// saves it back with Ctrl+S; the program itself starts and refuses what it cannot open.
#include "visual_app.h"

#include "platform/visual/screenshot.h"
#include "tools/editview/editview_window.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const char* const Page =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head><title>A page</title></head>\n"
    "<body>\n"
    "<p class=\"x\">Some text &amp; more.</p>\n"
    "</body>\n"
    "</html>\n";

std::string readFile(const QString& Name)
{
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace

TEST_F(VisualTest, EditViewOpensTypesAndSavesAPage)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("page.html");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Page);
    }
    std::unique_ptr<TEditView> view = OpenEditView(name.toStdString(), TEditViewOptions());
    QApplication::setActiveWindow(view->Widget());
    view->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(view->GetSource()->GetStrCount(), 7);
    // The page is coloured: the tag's name is not in the colour of the text after it.
    EXPECT_NE(view->GetSource()->GetColorData(4)[1], view->GetSource()->GetColorData(4)[15]);

    // Into the paragraph, after "<p class="x">".
    QWidget* w = view->Widget();
    for (int i = 0; i < 4; ++i) QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Home);
    for (int i = 0; i < 13; ++i) QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClicks(w, "New ");
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClicks(w, "<p>Added</p>");
    SaveScreenshot(view.get(), "TEditView_page");
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(view->GetSource()->GetModified());

    std::string expected = Page;
    expected.replace(expected.find("Some"), 0, "New ");
    expected.replace(expected.find("</body>"), 0, "<p>Added</p>\n");
    EXPECT_EQ(readFile(name), expected);
}

TEST_F(VisualTest, EditViewProgramStartsAndRefusesWhatItCannotOpen)
{
    const std::pair<QStringList, int> runs[] = {
        {{}, 2},                                 // no file: the usage line
        {{"/nonexistent/folder/page.html"}, 1},  // a file that cannot be read
    };
    for (const auto& [args, code] : runs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QOR_EDITVIEW, args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), code) << p.readAllStandardError().toStdString();
    }
}

// The window shows the file as an editor does: the line numbers stand in the gutter, not in a
// column of the text area, and the rows below the last line carry no number.
TEST_F(VisualTest, EditViewNumbersTheLinesInTheGutterAndNoneBelowTheEnd)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("page.html");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Page);
    }
    std::unique_ptr<TEditView> view = OpenEditView(name.toStdString(), TEditViewOptions());
    QApplication::processEvents();
    SaveScreenshot(view.get(), "TEditView_gutter_numbers");
    const QImage img = view->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int gutter = view->RealGutterWidth();
    EXPECT_EQ(view->PaintX(), gutter) << "no number column beside the gutter";
    // A row's gutter pixels: inked where a number is drawn.
    auto gutterRow = [&](int Y) {
        std::vector<QRgb> row;
        for (int x = 0; x < gutter; ++x) row.push_back(img.pixel(x, Y));
        return row;
    };
    const int lh = view->LineHeight();
    const std::vector<QRgb> bottom = gutterRow(view->ClientHeight() - 2);
    bool numbered = false;
    for (int y = 0; y < lh; ++y) numbered |= gutterRow(y) != bottom;
    EXPECT_TRUE(numbered) << "the first line's number is in the gutter";
    for (int y = 7 * lh; y < view->ClientHeight(); ++y) ASSERT_EQ(gutterRow(y), bottom) << "row at " << y;
}
