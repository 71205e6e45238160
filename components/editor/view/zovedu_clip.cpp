// The editor view's clipboard (plain and rich text), its built-in context menu, drawing the
// view into pictures, export through the document exporters and the edit-control messages.
#include "components/editor/buffer/zcstring_session.h"
#include "components/editor/export/zcexport.h"
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_sysclip.h"
#include "foundation/utf8.h"
#include "platform/classes/streams.h"
#include "platform/visual/clipbrd.h"
#include "platform/visual/menus.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Menu entries in display order; a null Click marks a separator. CheckMenuPopup enables items by
// their index in this table (0, 2, 3, 4, 5 and 7, with separators counted), so adding, removing or
// moving an entry means changing those indexes too.
struct TDefaultMenuItem {
    const char* Caption;
    void (TCustomZOVedu::*Click)(TObject*);
};

// clang-format off
const TDefaultMenuItem DefaultMenuItems[] = {
    {"&Undo", &TCustomZOVedu::UndoClick},
    {"-", nullptr},
    {"Cu&t", &TCustomZOVedu::CutClick},
    {"&Copy", &TCustomZOVedu::CopyClick},
    {"&Paste", &TCustomZOVedu::PasteClick},
    {"&Delete", &TCustomZOVedu::DeleteClick},
    {"-", nullptr},
    {"Se&lect All", &TCustomZOVedu::SelectAllClick},
};
// clang-format on

std::string streamBytes(TMemoryStream& S)
{
    // Takes the whole stream from its first byte, whatever its current position, so callers need
    // not rewind it first.
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

// Ends an update of the buffer also when the work inside throws.
struct TUpdateScope {
    TUpdateScope(TCustomMemoSource* S, int Code) : s(S) { s->BeginUpdate(Code); }
    ~TUpdateScope() { s->EndUpdate(); }
    TCustomMemoSource* s;
};

}  // namespace

uint32_t TCustomZOVedu::RtfClipboardFormat()
{
    static const uint32_t id = RegisterClipboardFormat("Rich Text Format");
    return id;
}

// ---- default context menu ------------------------------------------------------------------

TPopupMenu* TCustomZOVedu::GetDefaultMenu()
{
    // Built on the first call and reused afterwards. The view is passed as the menu's owner and
    // the menu as the owner of its items, so nothing here deletes them.
    if (defaultMenu_) return defaultMenu_;
    defaultMenu_ = new TPopupMenu(this);
    defaultMenu_->SetAutoPopup(true);
    int n = 0;
    for (const TDefaultMenuItem& d : DefaultMenuItems) {
        auto* item = new TMenuItem(defaultMenu_);
        // The counter also runs over separators: Undo is MenuItem1, the separator after it
        // MenuItem2 and Cut MenuItem3, one more than the index used in CheckMenuPopup.
        item->SetName("MenuItem" + std::to_string(++n));
        item->SetCaption(d.Caption);
        if (d.Click) item->OnClick = TNotifyEvent(this, d.Click);
        defaultMenu_->GetItems()->Add(item);
    }
    return defaultMenu_;
}

bool TCustomZOVedu::CanPaste()
{
    TCustomMemoSource* s = GetSource();
    if (s->GetReadOnly()) return false;
    // The source is asked first, and its yes is enough. Rich text on the clipboard counts only
    // when the view is in cbRtf mode, since PasteFromClipboard reads that format in no other mode.
    if (s->CanPaste()) return true;
    return clipboardType_ == cbRtf && Clipboard()->HasFormat(RtfClipboardFormat());
}

bool TCustomZOVedu::CheckMenuPopup()
{
    // True means that the built-in menu has just been made the view's popup menu. That happens
    // only when the view has no menu of its own, and the caller must take it away again after the
    // popup, as both message handlers do.
    if (!UseDefaultMenu || GetPopupMenu()) return false;
    TPopupMenu* m = GetDefaultMenu();
    TCustomMemoSource* s = GetSource();
    const bool sel = s->GetSelectionType() != stNotSelected;
    const bool writable = !s->GetReadOnly();
    TMenuItem* items = m->GetItems();
    items->Items(0)->Enabled = s->TextUndoAvailable();
    items->Items(2)->Enabled = sel && writable;
    items->Items(3)->Enabled = sel;
    items->Items(4)->Enabled = CanPaste();
    items->Items(5)->Enabled = sel && writable;
    items->Items(7)->Enabled = true;
    SetPopupMenu(m);
    return true;
}

// The result decides who answers the message: true when the built-in menu was shown here, false to
// let the base class handle it. An application's own menu gives false, because CheckMenuPopup does
// not touch it.
bool TCustomZOVedu::ContextMenu(TPoint P)
{
    killSelTimer();
    const bool used = CheckMenuPopup();
    TPopupMenu* m = GetPopupMenu();
    if (!used || !m) return used;
    if (P.X >= 0) {
        const TPoint c = ScreenToClient(P);
        // A point outside the client area is left to the base class. The menu set by
        // CheckMenuPopup is still current here; doContextMenuMessage removes it before passing the
        // message on.
        if (c.X < 0 || c.Y < 0 || c.X >= ClientWidth() || c.Y >= ClientHeight()) return false;
    }
    CancelDragging();
    m->SetPopupComponent(this);
    // For the {-1, -1} that stands for no mouse point, the menu opens just right of the caret.
    // With the caret hidden, the view unfocused or the caret scrolled out of the client area, it
    // opens at the client's top left corner.
    if (P.X < 0) {
        P = ClientToScreen({0, 0});
        if (!HideCaret && Focused()) {
            TPoint c = GetCurentPosinPixels();
            c.X += CaretRect().Width();
            if (c.X >= 0 && c.Y >= 0 && c.X < ClientWidth() && c.Y < ClientHeight()) P = ClientToScreen(c);
        }
    }
    m->Popup(P.X, P.Y);
    return used;
}

void TCustomZOVedu::doContextMenuMessage(TMessage& Message)
{
    // LParam packs signed screen coordinates, X in the low word and Y in the high one: 0x00640032
    // gives X 50 and Y 100. The value -1 carries no point and is kept as {-1, -1} for ContextMenu.
    const TPoint p = Message.LParam == -1
                         ? TPoint{-1, -1}
                         : TPoint{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
    const bool used = ContextMenu(p);
    // The built-in menu is current only for this popup, so that a menu the application
    // assigns later is never overwritten.
    if (defaultMenu_ && GetPopupMenu() == defaultMenu_) SetPopupMenu(nullptr);
    if (used)
        Message.Result = 1;
    else
        TZcCustomControl::WndProc(Message);
}

void TCustomZOVedu::UndoClick(TObject*) { GetSource()->Undo(); }
// Cut, copy and paste go through the view's own methods, which add rich text in cbRtf mode;
// calling the source directly would handle plain text alone.
void TCustomZOVedu::CutClick(TObject*) { CutToClipboard(); }
void TCustomZOVedu::CopyClick(TObject*) { CopyToClipboard(); }
void TCustomZOVedu::PasteClick(TObject*) { PasteFromClipboard(); }
void TCustomZOVedu::DeleteClick(TObject*) { GetSource()->DeleteBlock(); }
void TCustomZOVedu::SelectAllClick(TObject*) { GetSource()->SelectAll(); }

// ---- raw clipboard buffers -----------------------------------------------------------------

void TCustomZOVedu::GetClipboardBuffer(uint32_t Format, TStream* Stream)
{
    TClipboard* c = Clipboard();
    // When the format is absent the stream is left as it was, position included. Otherwise it is
    // rewound after writing, so that the caller can read the data straight away.
    if (!c->HasFormat(Format)) return;
    const std::string data = c->GetFormat(Format);
    if (!data.empty()) Stream->WriteBuffer(data.data(), int64_t(data.size()));
    Stream->SetPosition(0);
}

void TCustomZOVedu::SetClipboardBuffer(uint32_t Format, const void* Buffer, int64_t Count)
{
    // The bytes are copied before the clipboard is touched, and a negative Count is taken as zero.
    const std::string data(static_cast<const char*>(Buffer), size_t(std::max<int64_t>(0, Count)));
    ZoveduOwnClipboardChange([&] {
        TClipboard* c = Clipboard();
        // What the clipboard holds stays: the new format is offered beside its text.
        const bool hadText = c->HasFormat(CF_TEXT);
        // The text has to be read before Open, because it is set again together with the new
        // format inside one Open/Close pair.
        const std::string text = hadText ? c->GetAsText() : std::string();
        c->Open();
        if (hadText) c->SetFormat(CF_TEXT, text);
        c->SetFormat(Format, data);
        c->Close();
    });
}

// ---- clipboard -----------------------------------------------------------------------------

void TCustomZOVedu::CopyToClipboard()
{
    TCustomMemoSource* s = GetSource();
    // The plain copy comes first in every mode: SetClipboardBuffer reads the text back from the
    // clipboard to keep it beside the rich text, so the reverse order would pair the rich text
    // with the previous text.
    s->CopyBlock();
    if (clipboardType_ != cbRtf || s->GetSelectionType() == stNotSelected) return;
    TMemoryStream ms;
    ExportToRtfStreamEx(&ms, true);
    const std::string rtf = streamBytes(ms);
    SetClipboardBuffer(RtfClipboardFormat(), rtf.data(), int64_t(rtf.size()));
    // Records whether the copied block was a column block or a running selection, since the rich
    // text itself is handed over as bare bytes. PasteFromClipboard keeps this value while the
    // clipboard belongs to this program.
    MemoSession().ClipSelType = s->GetSelectionType() == stBlockSel ? cfBlockSel : cfStreamSel;
}

void TCustomZOVedu::CutToClipboard()
{
    TCustomMemoSource* s = GetSource();
    // In a read-only buffer a cut becomes a plain copy, and the text stays.
    if (s->GetReadOnly()) {
        CopyToClipboard();
        return;
    }
    // Copying and deleting share one update, closed by the scope's destructor on every way out.
    // The copy must come first, because it reads the selection that DeleteBlock removes.
    TUpdateScope u(s, 20);
    CopyToClipboard();
    s->DeleteBlock();
}

void TCustomZOVedu::PasteFromClipboard()
{
    TCustomMemoSource* s = GetSource();
    if (s->GetReadOnly()) return;
    // Rich text only where the text can carry it: no parser yet, or the attribute parser.
    const bool richText = !s->GetSyntaxParser() || AttributeParser();
    if (clipboardType_ == cbRtf && richText && Clipboard()->HasFormat(RtfClipboardFormat())) {
        TMemoryStream ms;
        GetClipboardBuffer(RtfClipboardFormat(), &ms);
        // The recorded selection kind describes this program's own last copy. Content from another
        // program has none, so it is pasted as a running selection instead of inheriting an old
        // column-block setting.
        if (!MemoClipboard().OwnedByThisProgram()) MemoSession().ClipSelType = cfStreamSel;
        s->CheckOverwriteBlock();
        // If the stream cannot be pasted as rich text, control falls through to the plain
        // PasteBlock below, so a refused stream still leaves the text format to try.
        if (PasteFromRtfStream(&ms)) {
            if (s->OnPasteFromClipboard) {
                TMemoLines lines;
                const QStringList parts = QString::fromStdString(streamBytes(ms)).split('\n');
                for (QString l : parts) {
                    // Splitting at LF and dropping a final CR accepts both line endings: "a\r\nb"
                    // gives "a" and "b". Text that ends in a line break yields one more, empty
                    // line.
                    if (l.endsWith('\r')) l.chop(1);
                    lines.push_back(l.toStdU32String());
                }
                s->PasteFromClipboard(lines);
            }
            return;
        }
    }
    s->PasteBlock();
}

bool TCustomZOVedu::MoveBlockToPosEx(bool Move)
{
    TCustomMemoSource* s = GetSource();
    const TMemoPoint c = s->GetCaretPoint();
    // A block cannot be dropped inside itself: with the caret within the selection nothing changes
    // and the result is false.
    if (s->IsPosInBlock(c.X, c.Y)) return false;
    if (clipboardType_ != cbRtf || (s->GetSyntaxParser() && !AttributeParser()))
        return Move ? s->MoveBlock() : s->CopyBlockToPos();
    // Rich text keeps its formatting: the block travels as a rich-text stream, and the drop
    // point follows the text when the block before it is deleted. One undo step.
    if (s->GetSelectionType() == stNotSelected) return false;
    TMemoryStream ms;
    // The block is exported before anything is deleted, as the export reads the selection. The
    // stream is then rewound for PasteFromRtfStream.
    ExportToRtfStreamEx(&ms, true);
    ms.SetPosition(0);
    // The selection kind is shared with the clipboard code, so it is borrowed for this paste and
    // put back afterwards. Otherwise a later paste would take the clipboard's content for a block
    // of the dragged kind.
    const TClipFormat savedKind = MemoSession().ClipSelType;
    MemoSession().ClipSelType = s->GetSelectionType() == stBlockSel ? cfBlockSel : cfStreamSel;
    TPosition* dropAt = s->CopyPosition(*s->CaretPosition);
    s->BeginUndoBlock();
    try {
        if (Move) s->DeleteBlock();
        TPosition* p = dropAt;
        // Cleared before RestorePosition receives the position, so that the catch block deletes it
        // only if DeleteBlock threw and it was not yet handed over.
        dropAt = nullptr;
        s->RestorePosition(p);
        PasteFromRtfStream(&ms);
    } catch (...) {
        delete dropAt;
        s->EndUndoBlock();
        MemoSession().ClipSelType = savedKind;
        throw;
    }
    s->EndUndoBlock();
    MemoSession().ClipSelType = savedKind;
    return true;
}

// ---- drawing into pictures -----------------------------------------------------------------

void TCustomZOVedu::paintInto(QPaintDevice* Device, int YOffset, int Width, int Height)
{
    QPainter p(Device);
    // Shifts the drawing up by YOffset: with 100, what is painted at y = 100 lands on the
    // picture's top edge. The painter ends when this method returns, so callers can use the device
    // at once.
    p.translate(0, -YOffset);
    paintWith(&p, Width, Height);
}

void TCustomZOVedu::paintWith(QPainter* Painter, int Width, int Height)
{
    // PaintWindow gets the picture's size and first column through the view's members, so they are
    // saved here and put back by restore, also when painting throws; the view on screen would
    // otherwise keep the picture's size and scroll position.
    const int32_t savedChar = winChar_;
    const int savedW = paintWidth_, savedH = paintHeight_;
    // A picture shows the text from column 0, over the size asked for, without the caret.
    winChar_ = 0;
    paintWidth_ = Width;
    paintHeight_ = Height;
    toPicture_ = true;
    auto restore = [&] {
        toPicture_ = false;
        paintWidth_ = savedW;
        paintHeight_ = savedH;
        winChar_ = savedChar;
    };
    try {
        PaintWindow(Painter);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomZOVedu::DrawToBitmap(TBitmap* Bitmap)
{
    // At least one pixel each way, because an empty QImage is null and cannot be painted on. The
    // image's memory starts uninitialised, hence the fill before painting.
    const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    paintInto(&img, 0, w, h);
    Bitmap->SetImage(img);
}

void TCustomZOVedu::DrawToBMPFile(const std::string& FileName)
{
    TBitmap b;
    DrawToBitmap(&b);
    // The format follows the extension (".bmp", ".png", ...); PNG when it names none.
    const QString name = QString::fromStdString(FileName);
    // QImage picks the format from the extension and fails on one it does not know. "page.xyz"
    // therefore fails here and is written as PNG under that same name by the next test; the
    // exception comes only when that fails too.
    const bool known = name.contains('.') && b.Image().save(name);
    if (!known && !b.Image().save(name, "PNG"))
        throw EFCreateError("Cannot create file \"" + FileName + "\".");
}

std::string TCustomZOVedu::DrawToMetaFileEx(int YOffset, int Width, int Height)
{
    // A width or height of zero or less stands for the control's own size, again at least one
    // pixel.
    if (Width <= 0) Width = std::max(1, GetWidth());
    if (Height <= 0) Height = std::max(1, GetHeight());
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        // The generator lives in its own block so that it is finished with the buffer before the
        // SVG text is read from it.
        QSvgGenerator gen;
        gen.setOutputDevice(&buf);
        gen.setSize(QSize(Width, Height));
        gen.setViewBox(QRect(0, 0, Width, Height));
        gen.setTitle(QString::fromStdString(GetSource()->GetObjectName()));
        paintInto(&gen, YOffset, Width, Height);
    }
    return buf.data().toStdString();
}

void TCustomZOVedu::DrawToEMFWMF(const std::string& FileName, bool)
{
    // The file receives SVG text whatever its extension, and the unnamed flag has no effect on it.
    const std::string svg = DrawToMetaFileEx(0);
    TFileStream f(FileName, fmCreate);
    f.WriteBuffer(svg.data(), int64_t(svg.size()));
}

void TCustomZOVedu::DrawToFile(const std::string& FileName, TGraphicFormat Format)
{
    if (Format == gfBitmap)
        DrawToBMPFile(FileName);
    else
        DrawToEMFWMF(FileName, Format == gfEnhancedMetafile);
}

void TCustomZOVedu::DrawBitmapToClipboard()
{
    TBitmap b;
    DrawToBitmap(&b);
    if (QApplication::instance())
        ZoveduOwnClipboardChange([&] { QApplication::clipboard()->setImage(b.Image()); });
}

void TCustomZOVedu::DrawMetaFileToClipboard(bool)
{
    const std::string svg = DrawToMetaFileEx(0);
    // Qt's clipboard needs an application object, so without one the drawing is dropped.
    if (!QApplication::instance()) return;
    auto* data = new QMimeData;
    data->setData("image/svg+xml", QByteArray(svg.data(), qsizetype(svg.size())));
    // The clipboard takes ownership of the mime data, which is why it is not deleted here.
    ZoveduOwnClipboardChange([&] { QApplication::clipboard()->setMimeData(data); });
}

void TCustomZOVedu::CopyGraphicToClipboard(TGraphicFormat Format)
{
    if (Format == gfBitmap)
        DrawBitmapToClipboard();
    else
        DrawMetaFileToClipboard(Format == gfEnhancedMetafile);
}

// ---- export --------------------------------------------------------------------------------

namespace {

// The attributes of a font the exporter opens and closes, in one order.
struct TOpened {
    // One flag for each attribute now open. The opening functions set them and closeOpened closes
    // exactly those, so a run that opened nothing closes nothing.
    bool font = false, size = false, color = false, bold = false, italic = false, underline = false,
         strike = false, back = false;
};

// Sizes of zero or less count as 10 points, both when written and when compared, so a font of size
// 0 and one of size 10 open no separate size.
int fontPoints(const TMemoFont* F) { return F->GetSize() > 0 ? F->GetSize() : 10; }

void closeOpened(TZcExporter& E, TOpened& O);

// Opens F's name, size and colour where they differ from the previous run's or from the view's
// font View (all of them for the first run), then its styles when Styles is set.
void openFont(TZcExporter& E, const TMemoFont* F, TColor Color, TOpened& O, const TMemoFont* Prev,
              const TMemoFont* View, bool Styles)
{
    if (!Prev || Prev->GetName() != F->GetName() || View->GetName() != F->GetName()) {
        E.StartFont(F->GetName());
        O.font = true;
    }
    // Each run closes its own attributes, so matching the previous run is not enough to skip one.
    // With a 10-point view, a second 12-point run in a row opens its size again; a 10-point run
    // after a 10-point run opens none.
    if (!Prev || fontPoints(Prev) != fontPoints(F) || fontPoints(View) != fontPoints(F)) {
        E.StartFontSize(fontPoints(F));
        O.size = true;
    }
    if (!Prev || Prev->GetColor() != Color || View->GetColor() != Color) {
        E.StartColor(Color);
        O.color = true;
    }
    if (!Styles) return;
    // Styles are not compared with the previous run: runs come with a base opened without styles,
    // so each must open its own.
    const TMemoFontStyles st = F->GetStyle();
    if (st & fsBold) {
        E.StartBold();
        O.bold = true;
    }
    if (st & fsItalic) {
        E.StartItalic();
        O.italic = true;
    }
    if (st & fsUnderline) {
        E.StartUnderline();
        O.underline = true;
    }
    if (st & fsStrikeOut) {
        E.StartStrikeOut();
        O.strike = true;
    }
}

// The view's own attributes around the whole document, in the exporters' fixed order (styles
// before the colour); closeBase closes them in the reverse order.
void openBase(TZcExporter& E, const TMemoFont* F, bool Styles, TOpened& O)
{
    // Each flag is set once its attribute is open, so a failure closes exactly those.
    E.StartFontWithCharSet(F->GetName(), F->GetCharset());
    O.font = true;
    E.StartFontSize(fontPoints(F));
    O.size = true;
    // With Styles false the base carries no bold or italic, which would otherwise spread to
    // coloured runs that lack them.
    const TMemoFontStyles st = Styles ? F->GetStyle() : TMemoFontStyles(0);
    if (st & fsBold) E.StartBold(), O.bold = true;
    if (st & fsItalic) E.StartItalic(), O.italic = true;
    if (st & fsUnderline) E.StartUnderline(), O.underline = true;
    if (st & fsStrikeOut) E.StartStrikeOut(), O.strike = true;
    E.StartColor(F->GetColor());
    O.color = true;
}

void closeBase(TZcExporter& E, TOpened& O)
{
    // The base opened its colour last, after the styles, so it closes first. Clearing the flag
    // keeps closeOpened from closing it a second time.
    if (O.color) E.FinishColor();
    O.color = false;
    closeOpened(E, O);
}

void closeOpened(TZcExporter& E, TOpened& O)
{
    // The exact reverse of openFont's order, with the background opened after it, so that the
    // attributes nest properly. The flags are reset at the end, which makes a second call
    // harmless.
    if (O.back) E.FinishBackColor();
    if (O.strike) E.FinishStrikeOut();
    if (O.underline) E.FinishUnderline();
    if (O.italic) E.FinishItalic();
    if (O.bold) E.FinishBold();
    if (O.color) E.FinishColor();
    if (O.size) E.FinishFontSize();
    if (O.font) E.FinishFont();
    O = {};
}

}  // namespace

void TCustomZOVedu::ExportToEx(TZcExporter& Exporter, bool Selection)
{
    TCustomMemoSource* s = GetSource();
    const bool keepTabs = Exporter.UseTabCharacter();
    // Named after its file, or after the buffer itself before it has one.
    std::string title = s->GetObjectName();
    if (title.empty()) title = s->GetName();
    Exporter.StartDocument(title);
    Exporter.StartBackground(GetColor());
    // Colours come from the parser, or only from marked web addresses: then plain text (byte 0)
    // is in the view's own font and colour.
    const bool parserColours = HasOption(moColorSyntax) && s->GetSyntaxParser() != nullptr;
    const bool syntax = parserColours || s->HighlightUrls;
    // The look of each colour byte is found once per export: finding it asks the parser for its
    // kind, and a page has millions of characters.
    std::array<const TMemoFont*, 256> fontOf{};
    std::array<TColor, 256> backOf{};
    auto look = [&](uint8_t St) {
        // A null font marks a byte not looked up yet. The pointers are kept and compared until the
        // export ends, so the fonts behind them must stay alive and unchanged that long.
        if (!fontOf[St]) {
            fontOf[St] = St == 0 && !parserColours ? font_ : styleFont(St);
            backOf[St] = St == 0 && !parserColours ? GetColor() : styleBack(St);
        }
    };
    auto runFont = [&](uint8_t St) {
        look(St);
        return fontOf[St];
    };
    auto runBack = [&](uint8_t St) {
        look(St);
        return backOf[St];
    };
    // Two colour bytes that draw the same make one run; each pair is compared once.
    std::vector<int8_t> same(256 * 256, -1);
    auto sameLook = [&](uint8_t A, uint8_t B) {
        if (A == B) return true;
        // -1 is not compared yet, 0 different and 1 the same. Bytes 2 and 3 use entry 2 * 256 + 3
        // = 515, while 3 and 2 have their own entry, 771 - 1 = 770.
        int8_t& known = same[size_t(A) * 256 + B];
        if (known < 0) {
            const TMemoFont* x = runFont(A);
            const TMemoFont* y = runFont(B);
            known = runBack(A) == runBack(B) && x->GetName() == y->GetName() && x->GetSize() == y->GetSize() &&
                    x->GetStyle() == y->GetStyle() && x->GetCharset() == y->GetCharset() &&
                    x->GetPitch() == y->GetPitch() && x->GetColor() == y->GetColor();
        }
        return known == 1;
    };
    TOpened base;
    // Closes in the reverse order of opening. It runs after success and after a failure alike, so
    // a document cut short by an exception still gets its closing parts.
    auto finish = [&] {
        closeBase(Exporter, base);
        Exporter.FinishBackground();
        Exporter.FinishDocument();
    };
    try {
        openBase(Exporter, font_, !syntax, base);
        int32_t first = 0, last = s->GetStrCount() - 1;
        if (Selection) {
            if (s->GetSelectionType() == stNotSelected) {
                // Without a selection the last line comes before the first, so the loop does not
                // run and the result is a document without text.
                last = -1;
            } else {
                const TMemoRect r = s->GetSelectionRect();
                first = r.Top;
                last = std::min(r.Bottom, s->GetStrCount() - 1);
            }
        }
        // Both buffers keep their memory from run to run: a coloured page has millions of runs.
        std::string utf8Text, out;
        auto writeRange = [&](const TMemoString& Text, size_t From, size_t To) {
            utf8Text.clear();
            for (size_t i = From; i < To; ++i) utf8::append(utf8Text, Text[i]);
            out.clear();
            // The text is translated into the exporter's form before the event sees it, and
            // nothing translates it afterwards: whatever out then holds is written as it stands.
            Exporter.TranslateString(utf8Text, out);
            if (OnExportString) OnExportString(this, out);
            Exporter.WriteString(out);
        };
        for (int32_t line = first; line <= last; ++line) {
            // The break is written before a line rather than after it, and ahead of the test that
            // skips empty ranges. Empty lines are thus kept and no break follows the last line.
            if (line > first) Exporter.NewLine();
            TMemoString text = s->GetLine(line);
            std::string colors = syntax ? s->GetColorData(line) : std::string();
            int32_t from = 0, to = int32_t(text.size());
            if (Selection) {
                s->SelectionBounds(line, from, to);
                // The bounds can reach past a short line: 8 to 12 in a line of 5 characters
                // becomes 5 to 5, which is skipped. The start is clamped first because it is the
                // lower limit for the end.
                from = std::clamp<int32_t>(from, 0, int32_t(text.size()));
                to = std::clamp<int32_t>(to, from, int32_t(text.size()));
            }
            if (from >= to) continue;
            if (keepTabs && text != s->GetStoredLine(line)) {
                // The stored text with its tab characters: each raw character takes the colour
                // of the first cell it shows in, and the limits move to raw columns.
                const TMemoString raw = s->GetStoredLine(line);
                std::string rawColors;
                int32_t shown = 0;
                for (char32_t ch : raw) {
                    // With a tab stop at column 8, "a\tb" takes the colours of columns 0, 1 and 8.
                    // The max below moves at least one column per tab.
                    rawColors.push_back(size_t(shown) < colors.size() ? colors[size_t(shown)] : '\0');
                    shown = ch == U'\t' ? std::max(shown + 1, s->NextTabStop(shown)) : shown + 1;
                }
                from = s->GetRealTabIndex(raw, from);
                to = std::clamp<int32_t>(s->GetRealTabIndex(raw, to), from, int32_t(raw.size()));
                // From here the text, its colours and both limits all count raw characters;
                // changing one without the others would shift the colours.
                text = raw;
                colors = std::move(rawColors);
            }
            if (!syntax) {
                writeRange(text, size_t(from), size_t(to));
                continue;
            }
            // Colour data shorter than the line is filled up with byte 0, so each character has a
            // colour to index.
            colors.resize(text.size(), '\0');
            const TMemoFont* prev = nullptr;
            TColor prevBack = GetColor();
            for (int32_t a = from; a < to;) {
                const uint8_t st = uint8_t(colors[size_t(a)]);
                int32_t b = a + 1;
                while (b < to && sameLook(st, uint8_t(colors[size_t(b)]))) ++b;
                const TMemoFont* f = runFont(st);
                const TColor back = runBack(st);
                TOpened run;
                openFont(Exporter, f, f->GetColor(), run, prev, font_, true);
                // The background is left out only when both this run and the one before have the
                // view's colour. After a yellow run on a white view, the next white run states
                // white explicitly, and a further white run states nothing.
                if (!(back == prevBack && back == GetColor())) {
                    Exporter.StartBackColor(back);
                    run.back = true;
                }
                writeRange(text, size_t(a), size_t(b));
                closeOpened(Exporter, run);
                prev = f;
                prevBack = back;
                a = b;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

namespace {

// The exporters write a tag or a run of text at a time, millions of them on a large page; the
// target gets them in blocks (a file stream makes one system call per write). A memory stream
// gets them all at the end, sized once: grown block by block, its memory would be copied and
// faulted in again at every doubling.
class TBlockWriter : public TStream {
public:
    // Held bytes reach the target only through Flush, a large write or a seek. The destructor does
    // not write them, so the owner must call Flush before letting go.
    explicit TBlockWriter(TStream* Target)
        : target_(Target), memory_(Target && Target->InheritsFrom(TMemoryStream::StaticClass()))
    {
        blocks_.emplace_back().reserve(Block);
    }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count <= 0) return 0;
        // The held bytes are flushed ahead of a large write, or the target would receive the two
        // in the wrong order.
        if (size_t(Count) >= Block) {
            // A whole document at once (the RTF writer's): no need to copy it into blocks.
            Flush();
            target_->WriteBuffer(Buffer, Count);
            return Count;
        }
        blocks_.back().append(static_cast<const char*>(Buffer), size_t(Count));
        held_ += Count;
        // Tested after appending, so a block may end up larger than Block, though below twice its
        // size. A memory target then gets a further block, while other targets are written at
        // once.
        if (blocks_.back().size() >= Block) {
            if (memory_)
                blocks_.emplace_back().reserve(Block);
            else
                Flush();
        }
        return Count;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        // Asking for the position counts the held bytes without flushing them: a target at 100
        // with 50 bytes held answers 150. Real seeks flush first, since those bytes belong at the
        // old position.
        if (Offset == 0 && Origin == soCurrent) return target_->Position() + held_;
        Flush();
        return target_->Seek(Offset, Origin);
    }
    void Flush()
    {
        if (held_ == 0) return;
        const int64_t at = target_->Position();
        // The size is only ever raised, so data already beyond the written range is not cut off.
        // The position is set again because resizing may move it.
        if (memory_ && target_->Size() < at + held_) {
            target_->SetSize(at + held_);
            target_->SetPosition(at);
        }
        for (const std::string& b : blocks_)
            if (!b.empty()) target_->WriteBuffer(b.data(), int64_t(b.size()));
        // One block is kept, with its memory, because Write appends to the last block and needs
        // one to exist.
        blocks_.resize(1);
        blocks_.back().clear();
        held_ = 0;
    }

private:
    static constexpr size_t Block = 1 << 20;
    TStream* target_;
    bool memory_;
    std::vector<std::string> blocks_;
    int64_t held_ = 0;
};

}  // namespace

void TCustomZOVedu::ExportToStreamEx(TStream* S, TExporterKind Kind, bool Selection)
{
    // Declared before the exporter, so that it outlives the exporter writing into it.
    TBlockWriter out(S);
    std::unique_ptr<TZcExporter> e;
    if (Kind == ekRtf)
        e = std::make_unique<TZcRTFExporter>(&out);
    else
        e = std::make_unique<TZcHTMLExporter>(&out);
    try {
        ExportToEx(*e, Selection);
    } catch (...) {
        // After a failure the target still receives what was exported, with the closing parts that
        // ExportToEx wrote before rethrowing.
        out.Flush();
        throw;
    }
    out.Flush();
}

void TCustomZOVedu::ExportToFileEx(const std::string& Name, TExporterKind Kind, bool Selection)
{
    // The file is created before the export begins, so an export that fails leaves a partial file
    // behind.
    TFileStream f(Name, fmCreate);
    ExportToStreamEx(&f, Kind, Selection);
}

// ---- edit-control messages -----------------------------------------------------------------

bool TCustomZOVedu::handleEditMessage(TMessage& Message)
{
    TCustomMemoSource* s = GetSource();
    // Returns true when the message was dealt with here, Message.Result set where there is an
    // answer, and false for messages left to the caller.
    switch (Message.Msg) {
        case WM_COPY: CopyToClipboard(); return true;
        case WM_CUT: CutToClipboard(); return true;
        case WM_PASTE: PasteFromClipboard(); return true;
        case WM_CLEAR: s->Clear(); return true;
        case WM_UNDO:
        case EM_UNDO: s->Undo(); return true;
        case EM_CANUNDO: Message.Result = s->UndoAvailable() ? 1 : 0; return true;
        case EM_EMPTYUNDOBUFFER: s->ClearUndoBuffer(); return true;
        case EM_GETLINECOUNT: Message.Result = s->GetStrCount(); return true;
        case EM_LINEINDEX: {
            int32_t line = int32_t(Message.WParam);
            if (line == -1 || Message.WParam == WPARAM(-1)) line = s->GetCurLine();
            line = std::clamp<int32_t>(line, 0, s->GetStrCount());
            int64_t sum = 0;
            for (int32_t i = 0; i < line; ++i) sum += int64_t(s->LineLength(i));
            Message.Result = LRESULT(sum);
            return true;
        }
        case EM_GETLINE: {
            // LParam: a UTF-16 buffer whose first word holds its size in characters.
            const int32_t line = int32_t(Message.WParam);
            auto* buf = reinterpret_cast<char16_t*>(Message.LParam);
            Message.Result = 0;
            if (!buf || line < 0 || line >= s->GetStrCount()) return true;
            // The size has to be read before the copy, which overwrites this same word.
            const size_t size = uint16_t(buf[0]);
            if (size == 0) return true;
            const std::u16string text = QString::fromStdU32String(s->GetLine(line)).toStdU16String();
            if (text.empty()) {
                // Clears the size word, which an empty line would otherwise leave in the buffer
                // looking like text.
                buf[0] = 0;
                return true;
            }
            // Copies no more than the buffer holds and adds no terminator: size 4 and "hello" give
            // "hell" and the result 4, so the caller must rely on the returned length.
            const size_t n = std::min(size, text.size());
            std::memcpy(buf, text.data(), n * sizeof(char16_t));
            Message.Result = LRESULT(n);
            return true;
        }
        case WM_GETTEXTLENGTH: {
            int64_t sum = 0;
            const int32_t n = s->GetStrCount();
            for (int32_t i = 0; i < n; ++i) sum += int64_t(s->LineLength(i));
            // Each break between lines counts as two characters, with none after the last line:
            // three lines of 5 give 15 + 4 = 19.
            if (n > 1) sum += 2 * int64_t(n - 1);
            Message.Result = LRESULT(sum);
            return true;
        }
        // A result of 1 tells the system that the background needs no erasing.
        case WM_ERASEBKGND: Message.Result = 1; return true;
        case WM_CONTEXTMENU: doContextMenuMessage(Message); return true;
        case WM_RBUTTONUP: {
            killSelTimer();
            // The menu has to be in place before the base class handles the click, so that it is
            // the view's popup menu during that call.
            CheckMenuPopup();
            TZcCustomControl::WndProc(Message);
            // The built-in menu was current only for this click.
            if (defaultMenu_ && GetPopupMenu() == defaultMenu_) SetPopupMenu(nullptr);
            return true;
        }
        default: return false;
    }
}
