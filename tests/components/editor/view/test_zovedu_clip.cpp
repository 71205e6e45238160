// Geometry conversions, the built-in context menu, the clipboard in both modes, drawing the view
// into pictures, export of the selection, the edit-control messages, the view's property
// objects and the position store.
#include "view_fixture.h"

#include "components/editor/export/zcexport.h"
#include "components/editor/syntax/zcparser.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/menus.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>

#include <fstream>
#include <sstream>

namespace {

TColor rgb(TColor c) { return ColorToRGB(c); }

std::string tempPath(const std::string& Name)
{
    return (QDir::tempPath() + "/" + QString::fromStdString(Name)).toStdString();
}

std::string readFile(const std::string& Name)
{
    std::ifstream f(Name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Collects what an exporter is asked to write.
class TRecordingExporter : public TZcHTMLExporter {
public:
    explicit TRecordingExporter(TStream* S) : TZcHTMLExporter(S) {}
    void NewLine() override { Text += "|"; }
    void TranslateString(const std::string& S, std::string& R) override
    {
        R = S;
        Text += S;
    }
    bool UseTabCharacter() override { return KeepTabs; }
    std::string Text;
    bool KeepTabs = false;
};

// A filer that only collects the binary properties an object defines.
class TBinaryCollector : public TFiler {
public:
    TBinaryCollector() : TFiler(nullptr) {}
    void DefineProperty(const std::string&, const TReaderProc&, const TWriterProc&, bool) override {}
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& Read, const TStreamProc& Write,
                              bool HasData) override
    {
        if (!HasData) return;
        TMemoryStream m;
        Write(&m);
        Written[Name] = std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
        Readers[Name] = Read;
    }
    std::map<std::string, std::string> Written;
    std::map<std::string, TStreamProc> Readers;
};

}  // namespace

using ViewGeometry = ViewTest;
using ViewMenu = ViewTest;
using ViewClipboard = ViewTest;
using ViewMessages = ViewTest;
using ViewObjects = ViewTest;

TEST_F(ViewGeometry, CellArithmeticRoundsAtHalfACharacter)
{
    setText("abcdefgh\nline two\nthree");
    const int cw = view->CharWidth(), x0 = view->PaintX(), lh = view->LineHeight();
    int32_t line = 0, pos = 0;
    int y = lh / 2;
    line = view->PixelToTextLine(y, pos, false);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(pos, 1);
    // Up to half a cell maps to the column on the left; past half to the next one.
    EXPECT_EQ(view->PixelToTextChar(0, 1, true, x0), 0);
    EXPECT_EQ(view->PixelToTextChar(0, 1, true, x0 + cw / 2), 0);
    EXPECT_EQ(view->PixelToTextChar(0, 1, true, x0 + cw / 2 + 1), 1);
    EXPECT_EQ(view->TextToPixelChar({3, 0}), x0 + 3 * cw);
    EXPECT_EQ(view->TextToPixelLine({0, 2}), 2 * lh);
    // A negative column lies left of the text edge, one blank per column.
    EXPECT_EQ(view->TextToPixelChar({-2, 0}), x0 - 2 * cw);
    EXPECT_EQ(view->CalcSpacesSize(2, {0, 0}), 2 * cw);
    // Each drawn cell boundary converts back to its column.
    for (int32_t c = 0; c < 8; ++c) {
        TMemoPoint p;
        const TPoint px = view->TextToPixelPoint({c, 1});
        view->ConvertMousePos(px.X, px.Y, p);
        EXPECT_EQ(p.X, c);
        EXPECT_EQ(p.Y, 1);
    }
}

TEST_F(ViewGeometry, BelowTheLastLineClampsUnlessBeyondFileEnd)
{
    setText("one\ntwo\nthree");
    const int lh = view->LineHeight();
    TMemoPoint p;
    src()->SetOptions(src()->GetOptions() & ~OptionBit(soBeyondFileEnd));
    view->MouseToTextPoint(view->PaintX(), 10 * lh, p, true);
    EXPECT_EQ(p.Y, 2);
    src()->SetOptions(src()->GetOptions() | OptionBit(soBeyondFileEnd));
    view->MouseToTextPoint(view->PaintX(), 10 * lh, p, true);
    EXPECT_EQ(p.Y, 10);
}

TEST_F(ViewGeometry, RightOfAWrappedSegmentStaysOnIt)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moBreakWordAtMargin));
    view->SetMarginPos(10);
    view->SetWordWrap(true);
    setText("aaaa bbbb cccc dddd");
    ASSERT_EQ(view->VisualLineCount(), 2);
    const int lh = view->LineHeight();
    TMemoPoint p;
    view->ConvertMousePosEx(view->PaintX() + 200 * view->CharWidth(), lh / 2, p, true);
    EXPECT_EQ(p.Y, 0);
    EXPECT_EQ(p.X, 9);  // the segment "aaaa bbbb " ends before column 10
    view->ConvertMousePosEx(view->PaintX() + 1, lh + lh / 2, p, true);
    EXPECT_EQ(p.X, 10);
    // Heights: the wrapped line takes two visual lines.
    EXPECT_EQ(view->GetWrappedLineHeight(0), 2 * lh);
    EXPECT_EQ(view->LineToPixel(0, 1, 1), 2 * lh);
    EXPECT_EQ(view->LineToPixel(0, 1, 12), lh);
}

TEST_F(ViewMenu, BuiltInMenuStatesAndItsRelease)
{
    view->UseDefaultMenu = true;
    setText("hello world");
    src()->SetSelection(stStreamSel, 0, 0, 5, 0);
    src()->SetROnly(true);
    ASSERT_TRUE(view->CheckMenuPopup());
    TMenuItem* items = view->GetDefaultMenu()->GetItems();
    ASSERT_EQ(items->Count(), 8);
    const char* captions[] = {"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Se&lect All"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items->Items(i)->GetCaption(), captions[i]);
    EXPECT_FALSE(items->Items(2)->Enabled);
    EXPECT_TRUE(items->Items(3)->Enabled);
    EXPECT_FALSE(items->Items(4)->Enabled);
    EXPECT_FALSE(items->Items(5)->Enabled);
    EXPECT_TRUE(items->Items(7)->Enabled);
    view->SetPopupMenu(nullptr);
    src()->SetROnly(false);

    // A right click shows it at the mouse and leaves the control without a menu of its own.
    const QPoint at(view->PaintX() + 20, 10);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->Widget()->mapToGlobal(at));
    QApplication::sendEvent(view->Widget(), &ev);
    QMenu* open = view->GetDefaultMenu()->OpenMenu();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(view->GetPopupMenu(), nullptr);
    SaveScreenshot(open, "TZOVedu_default_menu");
    // "Select All" runs from the menu.
    view->GetDefaultMenu()->CloseMenu();
    items->Items(7)->Click();
    EXPECT_EQ(src()->GetSelectionRect().Right, 11);
}

TEST_F(ViewMenu, UndoIsOfferedOnlyForAChangeOfTheText)
{
    view->UseDefaultMenu = true;
    setText("first line\nsecond line\nthird line");
    src()->ClearUndoBuffer();
    TMenuItem* undo = view->GetDefaultMenu()->GetItems()->Items(0);
    // Caret moves are recorded for undo, but they are no change to take back.
    keys({{Qt::Key_End, kCtrl}, {Qt::Key_Up, kNone}, {Qt::Key_Home, kNone}});
    ASSERT_TRUE(src()->UndoAvailable());
    ASSERT_TRUE(view->CheckMenuPopup());
    EXPECT_FALSE(undo->Enabled);
    view->SetPopupMenu(nullptr);

    QTest::keyClicks(view->Widget(), "x");
    ASSERT_TRUE(view->CheckMenuPopup());
    EXPECT_TRUE(undo->Enabled);
    view->SetPopupMenu(nullptr);
    // Undone, only the caret moves before it remain.
    undo->Click();
    EXPECT_EQ(text(), "first line\nsecond line\nthird line");
    ASSERT_TRUE(view->CheckMenuPopup());
    EXPECT_FALSE(undo->Enabled);
    view->SetPopupMenu(nullptr);
}

TEST_F(ViewMenu, OwnMenuWinsAndKeyboardMenuSitsTopLeftWhenCaretIsHidden)
{
    view->UseDefaultMenu = true;
    auto* own = new TPopupMenu(view);
    auto* item = new TMenuItem(own);
    item->SetCaption("Mine");
    own->GetItems()->Add(item);
    view->SetPopupMenu(own);
    EXPECT_FALSE(view->ContextMenu({-1, -1}));
    view->SetPopupMenu(nullptr);
    own->CloseMenu();

    // Caret scrolled out of the view: the menu opens at the client's top-left corner.
    std::string t;
    for (int i = 0; i < 200; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    view->SetWinLine(150);
    EXPECT_TRUE(view->ContextMenu({-1, -1}));
    QMenu* m = view->GetDefaultMenu()->OpenMenu();
    ASSERT_NE(m, nullptr);
    const TPoint tl = view->ClientToScreen({0, 0});
    EXPECT_EQ(m->pos(), QPoint(tl.X, tl.Y));
    view->GetDefaultMenu()->CloseMenu();
}

TEST_F(ViewClipboard, PlainAndRichTextModes)
{
    setText("alpha beta\ngamma");
    src()->SetSelection(stStreamSel, 0, 0, 5, 0);
    view->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha");
    EXPECT_FALSE(Clipboard()->HasFormat(TCustomZOVedu::RtfClipboardFormat()));

    view->SetPlainText(false);
    EXPECT_EQ(view->GetClipboardType(), cbRtf);
    view->CopyToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha");
    ASSERT_TRUE(Clipboard()->HasFormat(TCustomZOVedu::RtfClipboardFormat()));
    const std::string rtf = Clipboard()->GetFormat(TCustomZOVedu::RtfClipboardFormat());
    EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("alpha"), std::string::npos);
    EXPECT_TRUE(MemoClipboard().OwnedByThisProgram());

    // Raw buffers: a format the clipboard lacks leaves the stream as it was.
    TMemoryStream ms;
    ms.WriteBuffer("xy", 2);
    view->GetClipboardBuffer(RegisterClipboardFormat("No Such Format"), &ms);
    EXPECT_EQ(ms.Size(), 2);

    // Cut is one step: undo brings the text back.
    view->CutToClipboard();
    EXPECT_EQ(text(), " beta\ngamma");
    src()->Undo();
    EXPECT_EQ(text(), "alpha beta\ngamma");
    // Paste with the rich-text format present and no reader pastes the plain text.
    src()->ClearSelection();
    src()->JumpTo(0, 1);
    view->PasteFromClipboard();
    EXPECT_EQ(text(), "alpha beta\nalphagamma");
}

// A column copied with Ctrl+C and pasted with Ctrl+V where the caret may not pass a line's end:
// every row lands at the paste column, short and empty lines padded with blanks.
TEST_F(ViewClipboard, ColumnPasteUnderLimitEolKeepsItsColumn)
{
    src()->SetOptions(src()->GetOptions() | OptionBit(soLimitEOL));
    setText("ABCDEFGH\nabcdefgh\n12\n\nxy");
    src()->SetSelection(stBlockSel, 0, 0, 1, 2);
    key(Qt::Key_C, kCtrl);
    src()->ClearSelection();
    src()->JumpTo(6, 1);
    key(Qt::Key_V, kCtrl);
    EXPECT_EQ(text(), "ABCDEFGH\nabcdefABgh\n12    ab\n      12\nxy");
}

TEST_F(ViewClipboard, DropOntoItselfDoesNothing)
{
    setText("abcdef");
    src()->SetSelection(stStreamSel, 1, 0, 4, 0);
    src()->JumpTo(2, 0);
    EXPECT_FALSE(view->MoveBlockToPosEx(true));
    EXPECT_EQ(text(), "abcdef");
}

TEST_F(ViewClipboard, PicturesOfTheView)
{
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawGutter));
    setText("<html>\n  <body>picture</body>\n</html>");
    src()->SetSelection(stStreamSel, 0, 1, 6, 1);
    TBitmap b;
    view->DrawToBitmap(&b);
    ASSERT_EQ(b.GetWidth(), view->ClientWidth());
    const int lh = view->LineHeight();
    EXPECT_EQ(b.GetCanvas()->GetPixel(3, 2), rgb(clBtnFace));
    EXPECT_EQ(b.GetCanvas()->GetPixel(view->PaintX() + view->CharWidth() / 2, lh + lh - 2),
              rgb(view->SelBackColor));

    // Scrolled right, the picture still starts at column 0.
    view->SetWinChar(3);
    const std::string png = tempPath("zovedu_picture.png");
    view->DrawToFile(png, gfBitmap);
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), view->ClientWidth());
    EXPECT_EQ(view->GetWinChar(), 3);

    const std::string svg = tempPath("zovedu_picture.svg");
    view->DrawToFile(svg, gfEnhancedMetafile);
    const std::string s = readFile(svg);
    EXPECT_NE(s.find("<svg"), std::string::npos);
    EXPECT_NE(s.find("viewBox=\"0 0 " + std::to_string(view->GetWidth())), std::string::npos)
        << s.substr(0, 400);
    EXPECT_THROW(view->DrawToFile("/nonexistent-folder/x.svg", gfMetafile), EFCreateError);
    QFile::remove(QString::fromStdString(png));
    QFile::remove(QString::fromStdString(svg));
}

TEST_F(ViewClipboard, ExportOfAStreamSelection)
{
    setText("l0\nl1\nl2\nl3\nl4\n0123456789\nabcdefgh\nABCDEFGH\nrest");
    src()->SetSelection(stStreamSel, 3, 5, 2, 7);
    TMemoryStream ms;
    TRecordingExporter e(&ms);
    view->ExportToEx(e, true);
    EXPECT_EQ(e.Text, "3456789|abcdefgh|AB");

    // Tabs: kept as they are for an exporter that keeps them, else expanded.
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    setText("a\tb");
    TRecordingExporter keep(&ms), expand(&ms);
    keep.KeepTabs = true;
    view->ExportTo(keep);
    view->ExportTo(expand);
    EXPECT_EQ(keep.Text, "a\tb");
    EXPECT_EQ(expand.Text.find('\t'), std::string::npos);
    EXPECT_EQ(expand.Text.front(), 'a');
    EXPECT_EQ(expand.Text.back(), 'b');
}

// Counts the writes that reach it.
struct TCountingStream : TStream {
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        ++Writes;
        Bytes.append(static_cast<const char*>(Buffer), size_t(Count));
        return Count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return int64_t(Bytes.size()); }
    int Writes = 0;
    std::string Bytes;
};

TEST_F(ViewClipboard, ExportsReachTheirStreamInBlocks)
{
    // Every run of a coloured page is a few tags and a text: written one at a time, a file
    // stream made a system call for each.
    THTMLParser parser(nullptr);
    src()->SetSyntaxParser(&parser);
    std::string page;
    for (int i = 0; i < 300; ++i) page += "<p class=\"c\">line " + std::to_string(i) + " &amp; more</p>\n";
    setText(page);
    for (TExporterKind kind : {ekHtml, ekRtf}) {
        SCOPED_TRACE(kind == ekHtml ? "HTML" : "RTF");
        TCountingStream counted;
        view->ExportToStreamEx(&counted, kind, false);
        EXPECT_LE(counted.Writes, 2);
        // A memory stream gets the same bytes after what it already holds.
        TMemoryStream memory;
        memory.WriteBuffer("head", 4);
        view->ExportToStreamEx(&memory, kind, false);
        ASSERT_EQ(memory.Size(), int64_t(4 + counted.Bytes.size()));
        EXPECT_EQ(std::string(static_cast<const char*>(memory.Memory()), size_t(memory.Size())),
                  "head" + counted.Bytes);
        EXPECT_GT(counted.Bytes.size(), page.size());
    }
    src()->SetSyntaxParser(nullptr);
}

TEST_F(ViewMessages, EditControlMessages)
{
    setText("0123456789\nabc\n\nxyz");
    EXPECT_EQ(view->Perform(EM_GETLINECOUNT, 0, 0), 4);
    EXPECT_EQ(view->Perform(EM_LINEINDEX, 0, 0), 0);
    EXPECT_EQ(view->Perform(EM_LINEINDEX, 2, 0), 13);
    EXPECT_EQ(view->Perform(WM_GETTEXTLENGTH, 0, 0), 10 + 3 + 0 + 3 + 3 * 2);
    char16_t buf[8] = {3, 0, 0, 0};
    EXPECT_EQ(view->Perform(EM_GETLINE, 0, LPARAM(buf)), 3);
    EXPECT_EQ(std::u16string(buf, 3), u"012");
    EXPECT_EQ(view->Perform(EM_GETLINE, 9, LPARAM(buf)), 0);
    char16_t one[2] = {1, 0x7777};
    EXPECT_EQ(view->Perform(EM_GETLINE, 2, LPARAM(one)), 0);
    EXPECT_EQ(one[0], 0);

    // WM_CLEAR is one undoable step.
    src()->ClearUndoBuffer();
    EXPECT_EQ(view->Perform(EM_CANUNDO, 0, 0), 0);
    view->Perform(WM_CLEAR, 0, 0);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(view->Perform(EM_CANUNDO, 0, 0), 1);
    view->Perform(WM_UNDO, 0, 0);
    EXPECT_EQ(text(), "0123456789\nabc\n\nxyz");
    view->Perform(EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(view->Perform(EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(view->Perform(WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(ViewMessages, HalfWheelStepsAddUp)
{
    std::string t;
    for (int i = 0; i < 100; ++i) t += "line\n";
    setText(t);
    view->SetWinLine(50);
    const int lines = std::max(1, QApplication::wheelScrollLines());
    const QPoint at(50, 20);
    QWheelEvent half(at, view->Widget()->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->Widget(), &half);
    EXPECT_EQ(view->GetWinLine(), 50);
    QApplication::sendEvent(view->Widget(), &half);
    EXPECT_EQ(view->GetWinLine(), 50 - lines);
}

TEST_F(ViewObjects, PensSymbolsAndTheirStreamForm)
{
    TLineSeparator* sep = view->GetLineSeparator();
    sep->GetPen()->SetWidth(5);
    EXPECT_EQ(sep->GetPen()->GetWidth(), 2);
    TPen wide;
    wide.SetWidth(2);
    sep->SetPen(&wide);
    EXPECT_EQ(sep->GetPen()->GetWidth(), 2);
    view->GetLineHighlight()->GetPen()->SetWidth(9);
    EXPECT_EQ(view->GetLineHighlight()->GetPen()->GetWidth(), 2);

    TSpecialSymbols* sym = view->GetSpecialSymbols();
    EXPECT_EQ(sym->GetEOLString(), "\xC2\xB6");
    EXPECT_EQ(sym->GetEOFString(), "_");
    TFont font;
    sym->Assign(&font);
    EXPECT_EQ(sym->GetEOLString(), "\xC2\xB6");

    sym->SetEOLString("");
    TBinaryCollector f;
    sym->DefineProperties(&f);
    EXPECT_EQ(f.Written["EOLStringBinary"], std::string(4, '\0'));
    EXPECT_EQ(f.Written["EOFStringBinary"], std::string("\x01\0\0\0_", 5));
    // Reading sets the string; a length past the data reads what is there.
    TMemoryStream in;
    in.WriteBuffer("\x09\0\0\0<<", 6);
    in.SetPosition(0);
    f.Readers["EOFStringBinary"](&in);
    EXPECT_EQ(sym->GetEOFString(), "<<");
}

TEST_F(ViewObjects, GutterImagesAndPositionStore)
{
    TZcGutterImages* imgs = view->GetGutterImgs();
    ASSERT_EQ(imgs->Count(), 11);
    EXPECT_EQ(imgs->GetItem(0)->Name, "BreakPoint");
    EXPECT_FALSE(imgs->GetItem(0)->IsBoomarkIndexStored());
    EXPECT_EQ(imgs->ImageForBookmark(3)->Name, "Bookmark3");
    EXPECT_EQ(imgs->GetItem(4)->GetGlyph()->GetWidth(), 14);

    std::string t;
    for (int i = 0; i < 300; ++i) t += "line " + std::to_string(i) + "\n";
    setText(t);
    TMemoSource a(nullptr), b(nullptr);
    a.SetTextUtf8(t);
    b.SetTextUtf8(t);
    view->SetSource(&a);
    a.JumpTo(4, 120);
    view->SetWinLine(100);
    view->SetSource(&b);
    // First time shown: the view keeps its place as far as the buffer's caret stays in sight,
    // so a fresh buffer opened after a long one shows its top, not its end.
    EXPECT_EQ(view->GetWinLine(), 0);
    view->SetSource(&a);
    TMemoSource c(nullptr);
    c.SetTextUtf8(t);
    c.JumpTo(0, 105);
    view->SetSource(&c);
    EXPECT_EQ(view->GetWinLine(), 100);
    view->SetSource(&b);
    view->SetWinLine(7);
    view->SetSource(&a);
    EXPECT_EQ(view->GetWinLine(), 100);
    EXPECT_EQ(a.GetCaretPoint().X, 4);
    EXPECT_EQ(a.GetCaretPoint().Y, 120);
    view->SetSource(&b);
    EXPECT_EQ(view->GetWinLine(), 7);
    // One entry per buffer, however often it is saved.
    const int n = view->GetPositionStore()->Count();
    view->GetPositionStore()->SavePosition(view);
    view->GetPositionStore()->SavePosition(view);
    EXPECT_EQ(view->GetPositionStore()->Count(), n);
    view->SetSource(nullptr);
}

TEST_F(ViewObjects, SeparatorHighlightAndSymbolsPaint)
{
    setText("alpha beta\nsecond\nthird");
    src()->JumpTo(0, 1);
    const int lh = view->LineHeight(), x0 = view->PaintX();
    TPen red;
    red.SetColor(0x0000FF);
    view->GetLineSeparator()->SetPen(&red);
    view->GetLineSeparator()->SetOptions(SeparatorOptionBit(moDrawLineSeparator));
    TLineHighlight* hl = view->GetLineHighlight();
    hl->GetPen()->SetColor(0xFF0000);
    hl->SetVisible(true);
    view->Repaint();
    QWidget* w = view->Widget();
    // Separators under every line; the caret's line framed above and below in the highlight pen
    // (its bottom rule under the separator, which is drawn last).
    EXPECT_EQ(PixelOf(w, x0 + 200, lh - 1), rgb(0x0000FF));
    EXPECT_EQ(PixelOf(w, x0 + 200, lh), rgb(0xFF0000));
    EXPECT_EQ(PixelOf(w, x0 + 200, 2 * lh - 1), rgb(0x0000FF));
    view->GetLineSeparator()->SetOptions(0);
    view->Repaint();
    EXPECT_EQ(PixelOf(w, x0 + 200, 2 * lh - 1), rgb(0xFF0000));
    view->GetLineSeparator()->SetOptions(SeparatorOptionBit(moDrawLineSeparator));
    EXPECT_EQ(PixelOf(w, x0 + 200, lh / 2), rgb(clWindow));
    hl->SetShape(shSingleLine);
    view->Repaint();
    EXPECT_EQ(PixelOf(w, x0 + 200, lh), rgb(clWindow));
    SaveScreenshot(view, "TZOVedu_separators");

    // An empty end-of-line string shows no mark there.
    view->GetLineSeparator()->SetOptions(0);
    hl->SetVisible(false);
    view->SetOptions(view->GetOptions() | MemoOptionBit(moDrawSpecialSymbols));
    view->GetSpecialSymbols()->SetEOLString("");
    view->Repaint();
    const int cw = view->CharWidth();
    bool ink = false;
    for (int x = x0 + 10 * cw; x < x0 + 11 * cw; ++x)
        for (int y = 0; y < lh; ++y) ink = ink || PixelOf(w, x, y) != rgb(clWindow);
    EXPECT_FALSE(ink);
}

TEST_F(ViewClipboard, TabsKeptWholeWithSyntaxColours)
{
    // Web addresses marked: the export goes run by run, each run's text still raw.
    src()->SetOptions(src()->GetOptions() | OptionBit(soUseTabCharacter));
    src()->SetHighLightUrls(true);
    setText("a\tb http://x.org/\tc\nnext\tline");
    TMemoryStream ms;
    TRecordingExporter keep(&ms), expand(&ms);
    keep.KeepTabs = true;
    view->ExportTo(keep);
    view->ExportTo(expand);
    EXPECT_EQ(keep.Text, "a\tb http://x.org/\tc|next\tline");
    EXPECT_EQ(expand.Text.find('\t'), std::string::npos);
    // A selection's limits move from shown columns to the stored ones.
    src()->SetSelection(stStreamSel, 0, 0, src()->NextTabStop(1) + 1, 0);
    TRecordingExporter part(&ms);
    part.KeepTabs = true;
    view->ExportToEx(part, true);
    EXPECT_EQ(part.Text, "a\tb");
}
