// Hostile text and failing surroundings: the view shows, edits and wraps what it is given, and
// nothing that comes from outside crashes it, freezes it or loses text.
#include "view_fixture.h"

#include "platform/uiservice.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>

#include <algorithm>

#include <algorithm>

namespace {

std::string repeat(const std::string& S, int N)
{
    std::string r;
    r.reserve(S.size() * size_t(N));
    for (int i = 0; i < N; ++i) r += S;
    return r;
}

// Pixels of a cell of the first text line that differ from the view's background.
int inkInCell(TCustomZOVedu* View, int Column)
{
    const QImage img = View->Widget()->grab().toImage();
    const QRgb back = img.pixel(View->ClientWidth() - 2, 2);
    const int x0 = View->PaintX() + Column * View->CharWidth();
    int ink = 0;
    for (int y = 0; y < View->LineHeight(); ++y)
        for (int x = x0; x < x0 + View->CharWidth(); ++x) ink += img.pixel(x, y) != back;
    return ink;
}

}  // namespace

using Faults = ViewTest;

// Each text is shown, typed at the end of its first line, wrapped and unwrapped, and comes
// back whole; undoing gives back the text as it was.
TEST_F(Faults, HostileTextIsShownEditedAndWrapped)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"thousands of combining marks",
         repeat("a" + repeat("\xCC\x81", 4000) + "\n", 2) + "b" + repeat("\xCC\x81", 4000)},
        {"thousands of wide characters",
         repeat("\xE6\xBC\xA2", 5000) + "\n" + repeat("\xF0\x9F\x98\x80", 2000)},
        {"a 50 MB single line", std::string(50'000'000, 'x')},
        {"control characters and NUL", std::string("a\0b\x01\x1f\x7f\tc", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setText(c.text);
        key(Qt::Key_End);
        QTest::keyClicks(view->Widget(), "Z");
        view->Repaint();
        view->SetWordWrap(true);
        view->Repaint();
        key(Qt::Key_End, kCtrl);
        view->Repaint();
        key(Qt::Key_Home, kCtrl);
        view->SetWordWrap(false);
        view->Repaint();
        const size_t eol = c.text.find('\n');
        std::string expected = c.text;
        expected.insert(eol == std::string::npos ? expected.size() : eol, "Z");
        // Compared without printing: the texts are long.
        const std::string got = text();
        EXPECT_EQ(got.size(), expected.size());
        const auto diff = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
        EXPECT_TRUE(got == expected) << "first difference at byte " << (diff.first - got.begin());
        while (src()->UndoAvailable()) src()->Undo();
        EXPECT_TRUE(text() == c.text);
    }
}

// Control characters and NUL are drawn as marks of their own codes, where a blank leaves its
// cell empty: a box drawn alike for every glyph the font lacks fails. Both painters; the
// characters keep their cells, so the letter after them stays in its place.
TEST_F(Faults, ControlCharactersAreVisibleMarks)
{
    setText(std::string("\0\x01\x1b\x1f \x7f", 6) + "A");
    key(Qt::Key_End);  // the caret away from the marks
    for (const bool mono : {true, false}) {
        SCOPED_TRACE(mono ? "fixed pitch" : "proportional");
        view->SetUseMonoFont(mono);
        view->Repaint();
        const QImage img = view->Widget()->grab().toImage();
        const QRgb back = img.pixel(view->ClientWidth() - 2, 2);
        auto cell = [&](int Col) {
            const int x0 = view->TextToPixelChar({Col, 0}), x1 = view->TextToPixelChar({Col + 1, 0});
            return img.copy(x0, 0, x1 - x0, view->LineHeight());
        };
        auto ink = [&](const QImage& Cell) {
            int n = 0;
            for (int y = 0; y < Cell.height(); ++y)
                for (int x = 0; x < Cell.width(); ++x) n += Cell.pixel(x, y) != back;
            return n;
        };
        std::vector<QImage> marks;
        for (const int col : {0, 1, 2, 3, 5}) {
            marks.push_back(cell(col));
            // A solid label, not the outline of a box.
            EXPECT_GT(ink(marks.back()), marks.back().width() * marks.back().height() / 4)
                << "column " << col;
        }
        for (size_t i = 0; i < marks.size(); ++i)
            for (size_t j = i + 1; j < marks.size(); ++j)
                EXPECT_NE(marks[i], marks[j]) << "the marks of two codes look alike: " << i << ", " << j;
        EXPECT_EQ(ink(cell(4)), 0) << "a blank";
        EXPECT_GT(ink(cell(6)), 0) << "the letter after the marks";
        if (mono) {
            EXPECT_EQ(view->TextToPixelChar({6, 0}), view->PaintX() + 6 * view->CharWidth());
        }
        SaveScreenshot(view, mono ? "TZOVedu_control_marks" : "TZOVedu_control_marks_proportional");
    }
}

// A font the system does not have, or of no size, falls back to one that draws: the metrics
// stay positive, so nothing divides by zero, and typing and painting go on.
TEST_F(Faults, AFontThatFailsToLoadStillDraws)
{
    const std::pair<const char*, int> fonts[] = {{"No Such Font Qor", -13}, {"", 0}, {"No Such Font Qor", 0}};
    for (auto [name, height] : fonts) {
        SCOPED_TRACE(name);
        view->GetFont()->SetName(name);
        view->GetFont()->SetHeight(height);
        setText("text");
        EXPECT_GT(view->LineHeight(), 0);
        EXPECT_GT(view->CharWidth(), 0);
        key(Qt::Key_End);
        QTest::keyClicks(view->Widget(), "Z");
        view->SetWordWrap(true);
        view->Repaint();
        view->SetWordWrap(false);
        EXPECT_EQ(text(), "textZ");
        EXPECT_GT(inkInCell(view, 0), 0);
    }
}

// Something that is not text dropped on the view (a picture, a file) changes nothing.
TEST_F(Faults, ADropOfSomethingThatIsNotTextChangesNothing)
{
    setText("unchanged");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (bool acceptFiles : {false, true}) {
        view->DragAcceptFiles(acceptFiles);
        for (int kind = 0; kind < 3; ++kind) {
            QMimeData data;
            if (kind == 0) data.setImageData(picture);
            if (kind == 1) data.setUrls({QUrl::fromLocalFile("/etc/hostname")});
            if (kind == 2) data.setData("application/octet-stream", QByteArray("\0\1\2", 3));
            const QPointF at(view->PaintX() + 4, 4);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->Widget(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->Widget(), &drop);
            QApplication::processEvents();
            EXPECT_EQ(text(), "unchanged") << kind;
        }
    }
    view->DragAcceptFiles(false);
}

// Of the addresses the view marks, only web and mail addresses reach the desktop.
TEST_F(Faults, OnlyWebAndMailAddressesAreOpened)
{
    qor::platform::ScriptedUiService ui;
    qor::platform::UiService* old = qor::platform::setUiService(&ui);
    src()->SetHighLightUrls(true);
    const char* lines[] = {"ftp://example.org/a", "file:///etc/passwd", "news:comp.lang",
                           "https://example.org/b", "mailto:me@example.org"};
    std::string t;
    for (const char* l : lines) t += std::string(l) + "\n";
    setText(t);
    const int lh = view->LineHeight(), cw = view->CharWidth(), x0 = view->PaintX();
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(view->Widget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(x0 + 3 * cw + 1, i * lh + 3));
    qor::platform::setUiService(old);
    std::vector<std::string> opened;
    for (const auto& c : ui.calls())
        if (c.kind == "openDocument") opened.push_back(c.caption);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/b", "mailto:me@example.org"}));
}
