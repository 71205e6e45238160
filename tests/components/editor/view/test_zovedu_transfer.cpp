// What the view writes around exported text and undoes after a failed load or export, the
// template events and callback, the stored view places of freed buffers, and how the gutter
// images are streamed.
#include "view_fixture.h"

#include "components/editor/export/zcexport.h"
#include "components/editor/buffer/zctemplates.h"
#include "components/editor/view/zovedu_props.h"
#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/classes/sysutils.h"

#include <stdexcept>

namespace {

// Logs the calls of the view, in order, as short words.
class TLogExporter : public TZcHTMLExporter {
public:
    explicit TLogExporter(TStream* S) : TZcHTMLExporter(S) {}
    std::vector<std::string> Log;
    void StartDocument(const std::string& T) override { Log.push_back("doc " + T); }
    void FinishDocument() override { Log.push_back("/doc"); }
    void StartBackground(TColor) override { Log.push_back("bg"); }
    void FinishBackground() override { Log.push_back("/bg"); }
    void StartFont(const std::string& N) override { Log.push_back("font " + N); }
    void StartFontWithCharSet(const std::string& N, uint8_t C) override
    {
        Log.push_back("font " + N + " " + std::to_string(C));
    }
    void FinishFont() override { Log.push_back("/font"); }
    void StartFontSize(int) override { Log.push_back("size"); }
    void FinishFontSize() override { Log.push_back("/size"); }
    void StartBold() override { Log.push_back("b"); }
    void FinishBold() override { Log.push_back("/b"); }
    void StartItalic() override { Log.push_back("i"); }
    void FinishItalic() override { Log.push_back("/i"); }
    void StartColor(TColor) override { Log.push_back("color"); }
    void FinishColor() override { Log.push_back("/color"); }
    void NewLine() override { Log.push_back("nl"); }
    void TranslateString(const std::string& S, std::string& R) override { R = S; }
    void WriteString(const std::string& S) override { Log.push_back("'" + S + "'"); }
};

// A stream whose bytes cannot be read.
class TBrokenStream : public TMemoryStream {
public:
    int64_t Read(void*, int64_t) override { throw EReadError("the device went away"); }
};

using Words = std::vector<std::string>;

}  // namespace

using ViewTransfer = ViewTest;

TEST_F(ViewTransfer, ExportWrapsTheTextInTheViewsAttributesAndClosesThemOnFailure)
{
    setText("one\ntwo");
    src()->SetName("Notes");
    TMemoFont f;
    f.Assign(view->GetFont());
    f.SetStyle(fsBold | fsItalic);
    view->SetFont(&f);
    const std::string face = view->GetFont()->GetName();
    const std::string charset = std::to_string(view->GetFont()->GetCharset());
    const Words open = {"doc Notes", "bg", "font " + face + " " + charset, "size", "b", "i", "color"};
    const Words close = {"/color", "/i", "/b", "/size", "/font", "/bg", "/doc"};
    auto with = [&](Words Middle) {
        Words w = open;
        w.insert(w.end(), Middle.begin(), Middle.end());
        w.insert(w.end(), close.begin(), close.end());
        return w;
    };

    // A buffer without a file is named after itself; the base attributes go in the exporters'
    // order, styles before the colour, and come off in the reverse order.
    TMemoryStream ms;
    TLogExporter all(&ms);
    view->ExportTo(all);
    EXPECT_EQ(all.Log, with({"'one'", "nl", "'two'"}));

    // The owner's handler fails on the second piece: what was opened is closed, the document
    // is finished, and the error reaches the caller.
    struct FailSecond : TObject {
        int pieces = 0;
        void piece(TObject*, std::string&)
        {
            if (++pieces == 2) throw std::runtime_error("no room");
        }
    } fail;
    view->OnExportString = TExportStringEvent(&fail, &FailSecond::piece);
    TLogExporter broken(&ms);
    EXPECT_THROW(view->ExportTo(broken), std::runtime_error);
    EXPECT_EQ(broken.Log, with({"'one'", "nl"}));
    view->OnExportString = nullptr;

    // Nothing selected: only the frame.
    TLogExporter none(&ms);
    view->ExportToEx(none, true);
    EXPECT_EQ(none.Log, with({}));
}

TEST_F(ViewTransfer, AFailedLoadLeavesTheBufferEditable)
{
    setText("kept");
    TBrokenStream bad;
    bad.WriteBuffer("{\\rtf1 x}", 9);
    for (bool rtf : {true, false}) {
        SCOPED_TRACE(rtf ? "rtf" : "html");
        src()->SetModified(true);
        EXPECT_THROW(rtf ? view->LoadFromRtfStream(&bad) : view->LoadFromHtmlStream(&bad), EReadError);
        EXPECT_TRUE(src()->AllowUndo) << "undo is switched back on";
        EXPECT_EQ(src()->UpdateCount, 0) << "the update was ended";
        EXPECT_FALSE(src()->GetModified());
    }
    // The buffer takes typing and its undo again.
    key(Qt::Key_A);
    EXPECT_EQ(text(), "a");
    src()->Undo();
    EXPECT_EQ(text(), "");
}

TEST_F(ViewTransfer, TemplateEventAndCallbackWithoutAChoice)
{
    view->SetTemplatesType("Custom");
    TMemoCodeTemplates* t = view->GetCodeTemplates();
    t->Clear();
    t->AddTemplate("pr", "print", "print(|)");
    // The owner's lines are indented like the template's own.
    struct AddLine : TObject {
        void add(TObject*, TMemoLines& L) { L.push_back(U"done"); }
    } add;
    view->OnTemplateInsert = TCustomZOVedu::TTemplateInsertEvent(&add, &AddLine::add);
    setText("  pr");
    src()->JumpTo(4, 0);
    view->ShowCodeTemplates();
    EXPECT_EQ(text(), "  print()\n  done");
    EXPECT_EQ(caret().X, 8);
    EXPECT_EQ(caret().Y, 0);
    view->OnTemplateInsert = nullptr;

    // An entry that is not in the list, or a list closed without a choice, only clears the
    // selection.
    setText("word");
    for (int index : {-1, 5}) {
        src()->SelectAll();
        view->CodeTemplCallBack(view, index);
        EXPECT_EQ(text(), "word");
        EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
    }
    // No templates at all: no list, and the marked prefix is let go.
    t->Clear();
    setText("pr");
    src()->JumpTo(2, 0);
    view->ShowCodeTemplates();
    EXPECT_FALSE(view->PopupListVisible());
    EXPECT_EQ(text(), "pr");
    EXPECT_EQ(src()->GetSelectionType(), stNotSelected);
}

TEST_F(ViewTransfer, AFreedBufferTakesItsStoredPlaceWithIt)
{
    TMemoPostionStore* store = view->GetPositionStore();
    auto* a = new TMemoSource(nullptr);
    auto* b = new TMemoSource(nullptr);
    view->SetSource(a);
    view->SetSource(b);
    const int n = store->Count();  // the view's own buffer, a, and not yet b
    delete a;                      // closed while another document is shown
    EXPECT_EQ(store->Count(), n - 1);
    view->SetSource(nullptr);
    EXPECT_EQ(store->Count(), n);
    delete b;
    EXPECT_EQ(store->Count(), n - 1);
    // A view that goes first leaves the buffers it showed unharmed.
    auto* c = new TMemoSource(nullptr);
    {
        TZOVedu other(nullptr);
        other.SetSource(c);
        other.SetSource(nullptr);
    }
    c->SetTextUtf8("still here");
    EXPECT_EQ(c->ActiveMemo, nullptr);
    delete c;
}

TEST_F(ViewTransfer, GutterImagesWriteABookmarkNumberOnlyWhenTheyHaveOne)
{
    TZcGutterImages* imgs = view->GetGutterImgs();
    TGutterImage* mark = imgs->ImageForBookmark(3);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetBookmarkIndex(), 3);
    TMemoryStream ms;
    {
        TWriter w(&ms);
        w.WriteCollection(imgs);
    }
    std::string bytes(size_t(ms.Size()), '\0');
    ms.SetPosition(0);
    ms.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    size_t count = 0;
    for (size_t at = bytes.find("BookmarkIndex"); at != std::string::npos;
         at = bytes.find("BookmarkIndex", at + 1))
        ++count;
    int withNumber = 0;
    for (int i = 0; i < imgs->Count(); ++i) withNumber += imgs->GetItem(i)->IsBoomarkIndexStored();
    EXPECT_EQ(withNumber, 10);
    EXPECT_EQ(count, 10u) << "the break-point image is written without one";
}

TEST_F(ViewTransfer, BytesThatAreNoRtfGoInAsTheLinesOfATextFile)
{
    struct Case {
        const char* Bytes;
        const char* Text;
    };
    // Pasted at the start of "z": a break that ends the bytes ends their last line.
    const Case cases[] = {
        {"x\r\ny\n", "x\nyz"},
        {"x\ny", "x\nyz"},
        {"x\r\n\r\n", "x\nz"},
        {"x\ry", "x\nyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        setText("z");
        src()->JumpTo(0, 0);
        TMemoryStream m;
        m.WriteBuffer(c.Bytes, int64_t(strlen(c.Bytes)));
        EXPECT_TRUE(view->PasteFromRtfStream(&m));
        EXPECT_EQ(text(), c.Text);
    }
}
