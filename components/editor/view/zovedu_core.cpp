// The editor view: buffer binding, metrics, the caret,
// the view's cursor commands, scrolling and the mouse.
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_session.h"

#include "components/base/visual/zccommon_scroll.h"
#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/buffer/zctemplates.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/visual/scrollbars.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMimeData>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

// Timer 1 follows the mouse while it selects or drags a block; 3 blinks the caret.
constexpr uintptr_t SelTimer = 1;
constexpr uintptr_t BlinkTimer = 3;
// The hit-test code of the cursor query (its LParam's low word) for the client area.
constexpr LPARAM CursorOverClient = 1;

// The system clipboard as the buffers see it: plain text, and whether this program put it
// there (a column block is pasted as a column only then).
class TQtMemoClipboard : public TMemoClipboard {
public:
    TQtMemoClipboard()
    {
        changed_ = QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [this] {
            if (!settingOwn_) ownText_ = false;
            NotifyChanged();
        });
    }
    // The session that installed it ends: the desktop's clipboard outlives it.
    ~TQtMemoClipboard() override { QObject::disconnect(changed_); }
    TQtMemoClipboard(const TQtMemoClipboard&) = delete;
    TQtMemoClipboard& operator=(const TQtMemoClipboard&) = delete;
    bool HasText() override
    {
        const QMimeData* m = QApplication::clipboard()->mimeData();
        return m && m->hasText();
    }
    std::string GetText() override { return QApplication::clipboard()->text().toStdString(); }
    void SetText(const std::string& Text) override
    {
        settingOwn_ = true;
        ownText_ = true;
        QApplication::clipboard()->setText(QString::fromStdString(Text));
        settingOwn_ = false;
    }
    void Empty() override
    {
        settingOwn_ = true;
        ownText_ = true;
        QApplication::clipboard()->clear();
        settingOwn_ = false;
    }
    bool OwnedByThisProgram() override { return ownText_; }
    void OwnChange(const std::function<void()>& F)
    {
        const bool was = settingOwn_;
        settingOwn_ = true;
        ownText_ = true;
        try {
            F();
        } catch (...) {
            settingOwn_ = was;
            throw;
        }
        settingOwn_ = was;
    }

private:
    QMetaObject::Connection changed_;
    bool ownText_ = false;
    bool settingOwn_ = false;
};

// The desktop's clipboard of the current session, installed once a view needs it.
TQtMemoClipboard* qtClipboard() { return static_cast<TQtMemoClipboard*>(ZoveduSession().QtClipboard.get()); }

void installQtClipboard()
{
    TZoveduSession& z = ZoveduSession();
    if (z.QtClipboard || !QApplication::instance()) return;
    z.QtClipboard = std::make_unique<TQtMemoClipboard>();
    SetMemoClipboard(z.QtClipboard.get());
}

// The input method's side of the view: committed text is typed character by character, and
// the caret rectangle is reported so that candidate windows sit at the caret.
class TImeFilter : public QObject {
public:
    explicit TImeFilter(TCustomZOVedu* View) : view_(View) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::InputMethod) {
            auto* ie = static_cast<QInputMethodEvent*>(e);
            for (char32_t c : ie->commitString().toStdU32String()) view_->InsertChar(c);
            e->accept();
            return true;
        }
        if (e->type() == QEvent::InputMethodQuery) {
            auto* q = static_cast<QInputMethodQueryEvent*>(e);
            if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, true);
            if (q->queries() & Qt::ImCursorRectangle) {
                const TRect r = view_->CaretRect();
                q->setValue(Qt::ImCursorRectangle, QRect(r.Left, r.Top, r.Width(), r.Height()));
            }
            if (q->queries() & Qt::ImHints) q->setValue(Qt::ImHints, int(Qt::ImhMultiLine));
            e->accept();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    TCustomZOVedu* view_;
};

}  // namespace

void ZoveduOwnClipboardChange(const std::function<void()>& F)
{
    installQtClipboard();
    if (TQtMemoClipboard* c = qtClipboard())
        c->OwnChange(F);
    else
        F();
}

QOR_IMPLEMENT_CLASS(TCustomZOVedu, TZcCustomControl, "Zovedu") {}

// ---- life ----------------------------------------------------------------------------------

TCustomZOVedu::TCustomZOVedu(TComponent* AOwner) : TZcCustomControl(AOwner)
{
    RegisterEditorKeyboards();
    SetCursor(crIBeam);
    defaultSource_ = CreateDefaultMemoSource();
    font_ = new TMemoFont();
    font_->SetName("Courier New");
    font_->SetSize(10);
    font_->SetColor(0);
    font_->OnChange = TNotifyEvent(this, &TCustomZOVedu::FontOnChange);
    drawFont_ = new TFont();
    textStyles_ = new TTextStyles(this);
    textStyles_->SetDefaultStyles();
    textStyles_->OnCollectionChange = TNotifyEvent(this, &TCustomZOVedu::textStylesChanged);
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
    WantTabs = true;
    defaultSource_->RegisterNotifier(TNotifierProc(this, &TCustomZOVedu::SourceChanged), false);
    installNavigation(defaultSource_);
    RegisterMemoEnvOptObject(this);
    MemoList().push_back(this);
    lineSeparator_ = new TLineSeparator(this);
    lineHighlight_ = new TLineHighlight(this);
    specialSymbols_ = new TSpecialSymbols(this);
    gutterBrush_ = new TBrush();
    gutterBrush_->SetColor(clBtnFace);
    gutterBrush_->OnChange = TNotifyEvent(this, &TCustomZOVedu::GutterBrushChanged);
    marginPen_ = new TPen();
    marginPen_->SetColor(clGrayText);
    marginPen_->OnChange = TNotifyEvent(this, &TCustomZOVedu::OnChangeMargin);
    memoBackground_ = new TControlBackground(this);
    gutterBackground_ = new TGutterBackground(this);
    gutterImgs_ = new TZcGutterImages(this);
    gutterImgs_->SetDefaultImages();
    gutterImgs_->OnCollectionChange = TNotifyEvent(this, &TCustomZOVedu::gutterImgsEdited);
    positionStore_ = new TMemoPostionStore();
    selAttributes_ = new TMemoAttributes(this);
    templateList_ = new TStringList();
    printerFont_ = new TMemoFont();
    printerFont_->Assign(font_);
    popupStrings_ = new TStringList();
    templateFont_ = new TFont();
    templateFont_->SetName("MS Sans Serif");
    templateFont_->SetSize(8);
    popupHint_ = new TPopupHint(this);
    popupHint_->Immediate = true;
}

TCustomZOVedu::~TCustomZOVedu()
{
    UnRegisterMemoEnvOptObject(this);
    auto& views = MemoList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    if (HandleAllocated()) KillTimer(GetHandle(), BlinkTimer);
    FreePopupListBox();
    TCustomMemoSource* s = GetSource();
    s->UnregisterNotifier(TNotifierProc(this, &TCustomZOVedu::SourceChanged));
    removeNavigation(s);
    if (memoSource_) memoSource_->RemoveFreeNotification(this);
    delete defaultSource_;
    defaultSource_ = nullptr;
    memoSource_ = nullptr;
    delete textStyles_;
    textStyles_ = nullptr;
    delete font_;
    font_ = nullptr;
    delete drawFont_;
    delete positionStore_;
    delete selAttributes_;
    selAttributes_ = nullptr;
    *alive_ = false;
    delete printerFont_;
    delete templateList_;
    delete popupStrings_;
    delete templateFont_;
    delete gutterImgs_;
    delete gutterBackground_;
    delete memoBackground_;
    delete gutterBrush_;
    delete marginPen_;
    delete specialSymbols_;
    delete lineHighlight_;
    delete lineSeparator_;
}

TCustomMemoSource* TCustomZOVedu::CreateDefaultMemoSource() { return new TMemoSource(nullptr); }

void TCustomZOVedu::GutterBrushChanged(TObject*) { Invalidate(); }

// ---- the registry of views -----------------------------------------------------------------

std::vector<TCustomZOVedu*>& MemoList()
{
    static std::vector<TCustomZOVedu*> views;
    return views;
}

TCustomZOVedu* GetConnectedMemo(const TCustomMemoSource* Source)
{
    for (TCustomZOVedu* v : MemoList())
        if (v->GetSource() == Source) return v;
    return nullptr;
}

void GetConnectedMemos(const TCustomMemoSource* Source, std::vector<TCustomZOVedu*>& List)
{
    List.clear();
    for (TCustomZOVedu* v : MemoList())
        if (v->GetSource() == Source) List.push_back(v);
}

int GetConnectedMemoCount(const TCustomMemoSource* Source)
{
    const auto& views = MemoList();
    return int(std::count_if(views.begin(), views.end(),
                             [&](TCustomZOVedu* v) { return v->GetSource() == Source; }));
}

// ---- text, state and selection -------------------------------------------------------------

void TCustomZOVedu::StateChanged(TMemoStates State)
{
    if (State && OnStateChange) OnStateChange(this, State);
}

void TCustomZOVedu::SelectionChanged()
{
    selAttributes_->ResetConsistency();
    if (OnSelectionChange) OnSelectionChange(this);
}

std::string TCustomZOVedu::GetSelText()
{
    std::string r;
    const TMemoLines lines = GetSource()->GetSelectionLines(true);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) r += "\r\n";
        r += MemoToUtf8(lines[i]);
    }
    return r;
}

int32_t TCustomZOVedu::SelLength()
{
    const TMemoLines lines = GetSource()->GetSelectionLines(true);
    size_t n = lines.empty() ? 0 : 2 * (lines.size() - 1);
    for (const TMemoString& line : lines) n += line.size();
    return int32_t(std::min<size_t>(n, INT32_MAX));
}

void TCustomZOVedu::SetSelText(const std::string& Value)
{
    TCustomMemoSource* s = GetSource();
    TMemoUpdateScope update(s, 38);
    s->DeleteBlock();
    s->InsertString(Utf8ToMemo(Value));
}

std::string TCustomZOVedu::GetCurPosText()
{
    const TMemoPoint c = GetSource()->GetCaretPoint();
    return std::to_string(int64_t(c.Y) + 1) + ": " + std::to_string(int64_t(c.X) + 1);
}

int TCustomZOVedu::TempHighlightLineWithStyle(int32_t Line, const std::string& StyleName)
{
    const int index = textStyles_->IndexOfName(StyleName);
    if (index >= 0 && index <= UINT8_MAX) GetSource()->TempHighlightLine(Line, uint8_t(index));
    return index <= UINT8_MAX ? index : -1;
}

void TCustomZOVedu::ToggleImageAndTextStyle(const std::string& Name)
{
    const int style = textStyles_->IndexOfName(Name);
    const int image = gutterImgs_->IndexOfName(Name);
    TCustomMemoSource* s = GetSource();
    const int32_t line = s->GetCurLine();
    if (style < 0 || style > UINT8_MAX || image < 0 || line >= s->GetStrCount()) return;
    const bool set = !s->GetImageBit(line, image);
    s->SetImageBit(line, image, set);
    s->SetLineTextStyle(line, set ? uint8_t(style) : 0);
}

void TCustomZOVedu::CheckBlockOptions(bool Force)
{
    TCustomMemoSource* s = GetSource();
    if (Force) {
        if (blockOptionSaved_) return;
        savedBlockOption_ = s->BlockOption;
        if (savedBlockOption_ == bkBoth)
            s->SetBlockOption(bkStreamSel);
        else if (savedBlockOption_ == bkBlockSel)
            s->SetBlockOption(bkNone);
        blockOptionSaved_ = true;
    } else if (blockOptionSaved_) {
        s->SetBlockOption(savedBlockOption_);
        blockOptionSaved_ = false;
    }
}

void TCustomZOVedu::SetSource(TCustomMemoSource* Value)
{
    if (Value == defaultSource_) Value = nullptr;
    if (Value == memoSource_) return;
    TCustomMemoSource* old = GetSource();
    positionStore_->SavePosition(this);
    old->UnregisterNotifier(TNotifierProc(this, &TCustomZOVedu::SourceChanged));
    removeNavigation(old);
    // The old buffer keeps its link: its stored place is dropped when it is freed.
    memoSource_ = Value;
    if (memoSource_) memoSource_->FreeNotification(this);
    GetSource()->RegisterNotifier(TNotifierProc(this, &TCustomZOVedu::SourceChanged), false);
    {
        // A buffer that no focused view shows takes this one as its active view.
        auto* active = dynamic_cast<TWinControl*>(GetSource()->ActiveMemo);
        if (Focused() || !active || !active->Focused()) installNavigation(GetSource());
    }
    // Buffer commands are bound to the buffer object itself.
    UpdateKeyMapping();
    // A buffer with more lines than the view has rows shows the vertical bar however it wraps.
    // The bar is shown before the lines are wrapped, so that they are wrapped once, to the
    // width beside it (the resize the bar makes wraps the new buffer), and not a second time
    // when the scroll sizes are made below.
    wrap_.clear();
    wrappedCount_ = 0;
    wrappedWidth_ = -1;
    const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    if (wordWrap_ && hideScrollBars_ && useMonoFont_ && vert && HandleAllocated() &&
        GetSource()->GetStrCount() > VisibleLineCount()) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMax = GetSource()->GetStrCount();
        si.nPage = uint32_t(VisibleLineCount());
        ShowScrollBar(GetHandle(), SB_VERT, true);
        SetScrollInfo(GetHandle(), SB_VERT, si, true);
    }
    if (wrappedWidth_ < 0 || wrappedWidth_ != wrapWidth()) wrapAll();
    // A buffer shown before comes back where it was left; a new one keeps the view's place
    // as far as it reaches and its caret stays in sight (a short page opened after a long one
    // would otherwise show only its last lines, the caret above them).
    const int32_t wl = winLine_, wc = winChar_;
    winLine_ = winChar_ = -1;
    SetWinLine(wl);
    SetWinChar(wc);
    if (!positionStore_->RestorePosition(this)) EnsureCaretVisible();
    // The caret this view keeps is the new buffer's.
    lastCaret_ = GetSource()->GetCaretPoint();
    UpdateMaxLine(false);
    Invalidate();
}

void TCustomZOVedu::Notification(TComponent* AComponent, TOperation Operation)
{
    TZcCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent) positionStore_->Forget(AComponent);
    if (Operation == opRemove && AComponent == memoSource_ && memoSource_) {
        memoSource_ = nullptr;
        defaultSource_->RegisterNotifier(TNotifierProc(this, &TCustomZOVedu::SourceChanged), false);
        lastCaret_ = defaultSource_->GetCaretPoint();
        winLine_ = winChar_ = 0;
        UpdateKeyMapping();
        wrapAll();
        Invalidate();
    }
}

void TCustomZOVedu::CreateWnd()
{
    TZcCustomControl::CreateWnd();
    installQtClipboard();
    if (QWidget* w = Widget()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, true);
        w->installEventFilter(new TImeFilter(this));
    }
    updateScrollRanges();
}

void TCustomZOVedu::Loaded()
{
    TZcCustomControl::Loaded();
    TCustomMemoSource* s = GetSource();
    s->JumpTo(0, 0);
    s->ClearUndoBuffer();
    metricsChanged();
    s->SetModified(false);
    UpdateMaxLine(false);
}

// ---- properties ----------------------------------------------------------------------------

void TCustomZOVedu::SetOptions(TMemoOptions Value)
{
    if (Value == options_) return;
    const bool syntaxSwitched = (Value ^ options_) & MemoOptionBit(moColorSyntax);
    options_ = Value;
    // Proportional lines are measured in their styles' fonts: coloured or not, they measure again.
    if (syntaxSwitched && !useMonoFont_) GetSource()->ParserChanged();
    // The gutter and the text area may have moved.
    gutterBackground_->BackgroundChanged(nullptr);
    memoBackground_->BackgroundChanged(nullptr);
    wrapAll();
    updateScrollRanges();
    Invalidate();
}

void TCustomZOVedu::SetMarginPos(int32_t Value)
{
    Value = std::max<int32_t>(2, Value);
    if (Value == marginPos_) return;
    marginPos_ = Value;
    if (wordWrap_ && HasOption(moBreakWordAtMargin)) wrapAll();
    Invalidate();
}

void TCustomZOVedu::SetGutterWidth(int32_t Value)
{
    Value = std::max<int32_t>(5, Value);
    if (Value == gutterWidth_) return;
    gutterWidth_ = Value;
    gutterBackground_->BackgroundChanged(nullptr);
    memoBackground_->BackgroundChanged(nullptr);
    wrapAll();
    Invalidate();
}

void TCustomZOVedu::SetGutterBackColor(TColor Value)
{
    if (Value == gutterBackColor_) return;
    gutterBackColor_ = Value;
    Invalidate();
}

void TCustomZOVedu::SetTextStyles(TTextStyles* Value)
{
    if (Value && Value != textStyles_) textStyles_->Assign(Value);
}

void TCustomZOVedu::SetUseMonoFont(bool Value)
{
    if (Value == useMonoFont_) return;
    useMonoFont_ = Value;
    CheckBlockOptions(wordWrap_ || !useMonoFont_);
    metricsChanged();
}

void TCustomZOVedu::SetReadOnlyColor(TColor Value)
{
    if (Value == readOnlyColor_) return;
    readOnlyColor_ = Value;
    Invalidate();
}

void TCustomZOVedu::SetLeftIndent(int32_t Value)
{
    Value = std::max<int32_t>(0, Value);
    if (Value == leftIndent_) return;
    leftIndent_ = Value;
    memoBackground_->BackgroundChanged(nullptr);
    wrapAll();
    Invalidate();
}

void TCustomZOVedu::SetWordWrap(bool Value)
{
    if (Value == wordWrap_) return;
    wordWrap_ = Value;
    winChar_ = 0;
    CheckBlockOptions(wordWrap_ || !useMonoFont_);
    wrapAll();
    MakeCaretVisible();
    // The horizontal range follows the longest line only while lines are not wrapped.
    UpdateMaxLine(false);
    Invalidate();
}

void TCustomZOVedu::SetScrollBars(TScrollStyle Value)
{
    if (Value == scrollBars_) return;
    scrollBars_ = Value;
    UpdateMaxLine(false);
    Invalidate();
}

void TCustomZOVedu::FontOnChange(TObject*) { metricsChanged(); }

void TCustomZOVedu::SetHostColors(TUpdateMemoColors Kind, TColor Fore, TColor Back)
{
    switch (Kind) {
        case mcText:
            font_->SetColor(Fore);
            SetColor(Back);
            break;
        case mcSelection:
            SelColor = Fore;
            SelBackColor = Back;
            break;
        case mcSearchMatch:
            MatchColor = Fore;
            MatchBackColor = Back;
            break;
        default: break;
    }
    Invalidate();
}

void TCustomZOVedu::StylesChanged(bool) { metricsChanged(); }

// ---- metrics -------------------------------------------------------------------------------

void TCustomZOVedu::metricsChanged()
{
    lineHeight_ = charWidth_ = 0;
    propMetricsChanged();
    wrapAll();
    updateScrollRanges();
    Invalidate();
}

void TCustomZOVedu::ensureMetrics()
{
    if (lineHeight_ > 0 && charWidth_ > 0) return;
    drawFont_->SetName(font_->GetName());
    drawFont_->SetHeight(font_->GetHeight());
    drawFont_->SetStyle(font_->GetStyle());
    const QFontMetrics fm(drawFont_->GetQFont());
    // A font that fails to load or measures nothing still gives cells of one pixel.
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    int w = fm.horizontalAdvance(QChar('x'));
    if (w <= 0) w = fm.averageCharWidth();
    charWidth_ = std::max(1, w);
}

int32_t TCustomZOVedu::LineHeight()
{
    ensureMetrics();
    return lineHeight_;
}

int32_t TCustomZOVedu::CharWidth()
{
    ensureMetrics();
    return charWidth_;
}

int32_t TCustomZOVedu::PaintX()
{
    int32_t x = RealGutterWidth();
    if (HasOption(moLineNumbers) && !(HasOption(moLineNumbersOnGutter) && HasOption(moDrawGutter)))
        x += LineNumberWidth();
    if (HasOption(moLeftIndent)) x += leftIndent_;
    return x + FoldColumnWidth();
}

int32_t TCustomZOVedu::VisibleCharCount()
{
    return std::max<int32_t>(1, (ClientWidth() - PaintX()) / CharWidth());
}

// ---- geometry ------------------------------------------------------------------------------

TMemoPoint TCustomZOVedu::PointToPos(int X, int Y)
{
    TMemoPoint p;
    ConvertMousePos(X, Y, p);
    return p;
}

TPoint TCustomZOVedu::PosToPoint(int32_t Char, int32_t Line) { return TextToPixelPoint({Char, Line}); }

void TCustomZOVedu::InvalidateLine(int32_t Line)
{
    if (!HandleAllocated()) return;
    if (!useMonoFont_) {
        const int y = TextToPixelLine({0, Line});
        if (y < ClientHeight() && y + GetWrappedLineHeight(Line) > 0)
            InvalidateRect({0, std::max(0, y), ClientWidth(), ClientHeight()});
        return;
    }
    const int32_t first = BufferToVisual(Line, 0) - winLine_;
    const int32_t last = BufferToVisual(Line + 1, 0) - winLine_;
    const int lh = LineHeight();
    if (last < 0 || first * lh > ClientHeight()) return;
    InvalidateRect({0, std::max(0, first) * lh, ClientWidth(), std::max(first + 1, last) * lh});
}

// ---- scrolling -----------------------------------------------------------------------------

namespace {

// The hint beside a dragged vertical thumb: the word in bold, then the line number.
const char* const ScrollHintLineText = "~Line~";
// The horizontal range a caller may choose, in characters.
constexpr int32_t MinHorzMaxPos = 40;
constexpr int32_t MaxHorzMaxPos = 9999;
// A page size larger than any range: the bar hides.
constexpr uint32_t HiddenBarPage = UINT32_MAX;
// Far enough for "scroll beyond the end", near enough that pixel arithmetic stays in range.
constexpr int64_t FarthestScroll = MaxInt / 4;

int32_t clamp32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

}  // namespace

void TCustomZOVedu::SetWinLine(int32_t Value)
{
    ScrollScreenVert(clamp32(std::max(0, Value) - int64_t(winLine_)));
}

void TCustomZOVedu::SetWinChar(int32_t Value)
{
    ScrollScreenHorz(clamp32(std::max(0, Value) - int64_t(winChar_)));
}

int32_t TCustomZOVedu::GetRealStrCountEx() { return GetRealStrCount() + eofRows(); }

int32_t TCustomZOVedu::eofRows()
{
    // The end-of-file mark is painted on a line of its own after the last line.
    return HasOption(moDrawSpecialSymbols) && !specialSymbols_->GetEOFString().empty() ? 1 : 0;
}

void TCustomZOVedu::ScrollScreenVert(int32_t Delta)
{
    int64_t d = std::max<int64_t>(Delta, -int64_t(winLine_));
    const bool beyondEnd = GetSource()->GetOptions() & OptionBit(soBeyondFileEnd);
    if (beyondEnd) {
        if (winLine_ + d > FarthestScroll) d = std::max<int64_t>(0, FarthestScroll - winLine_);
    } else if (!hasVisualLine(winLine_ + d - eofRows())) {
        // Only a top line past the end needs the count of all visual lines (with word wrap,
        // every line wrapped).
        d = std::max<int64_t>(0, int64_t(GetRealStrCountEx()) - winLine_);
    }
    if (d == 0) return;
    winLine_ = int32_t(winLine_ + d);
    scrollPixels(0, -d);
    UpdateLineNumbersWidth();
    UpdateScrollPos();
    DoMemoScroll(ssVertical, int32_t(d));
}

void TCustomZOVedu::ScrollScreenHorz(int32_t Delta)
{
    // Lines may be tens of millions of characters long: the column is bounded only so that
    // pixel arithmetic stays within range. Wrapped text starts every piece at its own first
    // column, so it does not scroll sideways.
    const int64_t hi = wordWrap_ ? 0 : FarthestScroll;
    const int64_t v = std::clamp<int64_t>(int64_t(winChar_) + Delta, 0, std::max<int64_t>(hi, winChar_));
    const int64_t d = v - winChar_;
    if (d == 0) return;
    winChar_ = int32_t(v);
    scrollPixels(-d, 0);
    UpdateScrollPos();
    DoMemoScroll(ssHorizontal, int32_t(d));
}

void TCustomZOVedu::scrollPixels(int64_t Cols, int64_t Rows)
{
    if (!HandleAllocated()) return;
    // The pixels already drawn move with the text (the caret and the line marks are drawn at
    // text positions, so they move with it too); only the uncovered strip is painted.
    const int left = Cols ? PaintX() : 0;
    const TRect r{left, 0, ClientWidth(), ClientHeight()};
    // Proportional lines have heights of their own: a vertical scroll paints everything.
    if (Rows && !useMonoFont_) return Invalidate();
    const int64_t dx = Cols * CharWidth(), dy = Rows * LineHeight();
    // A background picture stays where it is while the text moves over it.
    if (r.Width() <= 0 || r.Height() <= 0 || std::abs(dx) >= r.Width() || std::abs(dy) >= r.Height() ||
        memoBackground_->NeedPaint()) {
        // The gutter shows lines, not columns: a move sideways leaves it as it is.
        if (Rows || r.Width() <= 0 || r.Height() <= 0)
            Invalidate();
        else
            InvalidateRect(r);
    } else {
        ScrollBy(int(dx), int(dy), &r);
    }
}

void TCustomZOVedu::ScrollUp() { ScrollScreenVert(-1); }
void TCustomZOVedu::ScrollDown() { ScrollScreenVert(1); }
void TCustomZOVedu::ScrollPageUp() { ScrollScreenVert(-(ClientHeight() / LineHeight())); }
void TCustomZOVedu::ScrollPageDown() { ScrollScreenVert(ClientHeight() / LineHeight()); }
void TCustomZOVedu::ScrollLeft() { ScrollScreenHorz(-1); }
void TCustomZOVedu::ScrollRight() { ScrollScreenHorz(1); }
void TCustomZOVedu::ScrollPageLeft() { ScrollScreenHorz(-((ClientWidth() - PaintX()) / CharWidth())); }
void TCustomZOVedu::ScrollPageRight() { ScrollScreenHorz((ClientWidth() - PaintX()) / CharWidth()); }

bool TCustomZOVedu::IsPointVisible(TMemoPoint P)
{
    const int32_t vl = BufferToVisual(P.Y, P.X);
    return vl >= winLine_ && int64_t(vl) <= int64_t(winLine_) + VisibleLineCount() - 1;
}

void TCustomZOVedu::CenterScreenOnLine()
{
    TCustomMemoSource* s = GetSource();
    const int64_t t =
        int64_t(BufferToVisual(s->GetCurLine(), s->GetCurChar())) - (VisibleLineCount() - 1) / 2;
    ScrollScreenVert(t < 1 ? -winLine_ : clamp32(t - winLine_));
}

void TCustomZOVedu::CenterScreenOnLineEx()
{
    if (!IsPointVisible(GetSource()->GetCaretPoint())) CenterScreenOnLine();
}

void TCustomZOVedu::SetHideScrollBars(bool Value)
{
    if (Value == hideScrollBars_) return;
    hideScrollBars_ = Value;
    UpdateScrollSize();
    UpdateScrollPos();
    UpdateMaxLine(false);
}

void TCustomZOVedu::SetHorzMaxPos(int32_t Value)
{
    if (Value == horzMaxPos_ || Value < MinHorzMaxPos || Value > MaxHorzMaxPos) return;
    horzMaxPos_ = Value;
    UpdateScrollPos();
    UpdateScrollSize();
}

int32_t TCustomZOVedu::GetMaxLineLen()
{
    const TCustomMemoSource* s = GetSource();
    if (!s->TrackMaxLine) return 0;
    // Text is drawn in cells of the average width in both modes.
    return useMonoFont_ ? s->MaxLineLength : clamp32(int64_t(s->MaxLineLength) * CharWidth());
}

bool TCustomZOVedu::CharScrollSize()
{
    if (!hideScrollBars_) return true;
    if (wordWrap_ && ClientWidth() < GetWrapMargin()) return false;
    return useMonoFont_ || GetMaxLineLen() == 0;
}

void TCustomZOVedu::UpdateMaxLine(bool Force)
{
    if (ComponentState() & (csLoading | csReading)) return;
    TCustomMemoSource* s = GetSource();
    const bool horz = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    if (Force || !s->TrackMaxLine) s->UpdateMaxLine(hideScrollBars_ && !wordWrap_ && horz);
    UpdateScrollSize();
    UpdateScrollPos();
}

void TCustomZOVedu::updateScrollRanges()
{
    UpdateScrollSize();
    UpdateScrollPos();
}

void TCustomZOVedu::UpdateScrollSize()
{
    if (!HandleAllocated()) return;
    // Showing or hiding a bar resizes the text area; the resize wraps the lines again and asks
    // for the sizes again, which are then made here once more, not from inside.
    if (sizingBars_) {
        sizeBarsAgain_ = true;
        return;
    }
    sizingBars_ = true;
    try {
        // Wrapping to another width changes the line count, which may show or hide the
        // vertical bar; a wider text area never makes more lines, so this settles.
        for (int pass = 0; pass < 3; ++pass) {
            sizeBarsAgain_ = false;
            const HWND h = GetHandle();
            const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
            // Wrapped text does not scroll sideways (see ScrollScreenHorz).
            const bool horz = !wordWrap_ && (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth);
            ShowScrollBar(h, SB_VERT, vert);
            ShowScrollBar(h, SB_HORZ, horz);
            if (horz) {
                int64_t page = hideScrollBars_ && !useMonoFont_ && GetMaxLineLen() != 0
                                   ? int64_t(ClientWidth()) - PaintX()
                                   : VisibleCharCount();
                int64_t max = horzMaxPos_;
                if (hideScrollBars_) {
                    max = GetMaxLineLen();
                    if (max < page) page = -1;
                }
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMax = clamp32(max);
                si.nPage = page < 0 ? HiddenBarPage : uint32_t(std::max<int64_t>(1, page));
                SetScrollInfo(h, SB_HORZ, si, true);
            }
            // A view with no room for a row (a split view closed to nothing) has no range to
            // show; it makes it when it gets room, and wraps its lines then.
            if (vert && !showsNoText()) {
                int64_t page = VisibleLineCount();
                int64_t max = GetRealStrCountEx();
                if (max < page) {
                    if (hideScrollBars_)
                        page = -1;
                    else
                        max = page;
                }
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                si.nMax = clamp32(max);
                si.nPage = page < 0 ? HiddenBarPage : uint32_t(page);
                SetScrollInfo(h, SB_VERT, si, true);
            }
            if (wordWrap_ && !HasOption(moBreakWordAtMargin) && wrapWidth() != wrappedWidth_) {
                wrapAll();
                Invalidate();
                sizeBarsAgain_ = true;
            }
            if (!sizeBarsAgain_) break;
        }
    } catch (...) {
        sizingBars_ = false;
        throw;
    }
    sizingBars_ = false;
}

void TCustomZOVedu::UpdateScrollPos()
{
    if (!HandleAllocated()) return;
    const HWND h = GetHandle();
    SCROLLINFO si;
    si.fMask = SIF_POS;
    const int32_t horzPos = CharScrollSize() ? winChar_ : clamp32(int64_t(winChar_) * CharWidth());
    if (GetScrollInfo(h, SB_HORZ, si) && si.nPos != horzPos) SetScrollPos(h, SB_HORZ, horzPos, true);
    if (GetScrollInfo(h, SB_VERT, si) && si.nPos != winLine_) SetScrollPos(h, SB_VERT, winLine_, true);
}

void TCustomZOVedu::ModifyScrollBar(int Kind, int ScrollCode, int32_t Pos)
{
    if (GetVisible() && CanFocus() && GetTabStop() && !IsDesigning() && !Focused()) SetFocus();
    const bool vert = Kind == SB_VERT;
    switch (ScrollCode) {
        case SB_LINEUP: vert ? ScrollUp() : ScrollLeft(); break;
        case SB_LINEDOWN: vert ? ScrollDown() : ScrollRight(); break;
        case SB_PAGEUP: vert ? ScrollPageUp() : ScrollPageLeft(); break;
        case SB_PAGEDOWN: vert ? ScrollPageDown() : ScrollPageRight(); break;
        case SB_THUMBTRACK:
            if (!HasOption(moThumbTracking)) break;
            [[fallthrough]];
        case SB_THUMBPOSITION:
            if (vert)
                ScrollScreenVert(clamp32(int64_t(Pos) - winLine_));
            else
                ScrollScreenHorz(clamp32(int64_t(CharScrollSize() ? Pos : Pos / CharWidth()) - winChar_));
            break;
        case SB_TOP:
            if (vert)
                GetSource()->JumpToFileBegin();
            else
                ScrollScreenHorz(-winChar_);
            break;
        case SB_BOTTOM:
            if (vert) {
                GetSource()->JumpToFileEnd();
            } else {
                // The thumb's last place: the range less the page.
                SCROLLINFO si;
                si.fMask = SIF_RANGE | SIF_PAGE;
                if (!GetScrollInfo(GetHandle(), SB_HORZ, si)) break;
                int64_t end = std::max<int64_t>(0, int64_t(si.nMax) - std::max<int64_t>(1, si.nPage) + 1);
                if (!CharScrollSize()) end /= CharWidth();
                ScrollScreenHorz(clamp32(end - winChar_));
            }
            break;
        default: break;
    }
}

void TCustomZOVedu::VerticalScroll(int ScrollCode)
{
    if (!HasOption(moShowScrollHint) || (ScrollCode != SB_THUMBTRACK && ScrollCode != SB_ENDSCROLL)) return;
    int32_t top = winLine_;
    if (!HasOption(moThumbTracking) && HandleAllocated()) {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(GetHandle(), SB_VERT, si)) top = si.nTrackPos;
    }
    int32_t line, start;
    VisualToBuffer(top, line, start);
    bool show = true;
    std::string hint = std::string(ScrollHintLineText) + " " + std::to_string(int64_t(line) + 1);
    if (OnVerticalScroll) OnVerticalScroll(this, line, ScrollCode == SB_ENDSCROLL, show, hint);
    if (!show) return;
    if (ScrollCode == SB_ENDSCROLL) return HidePopupHint();
    if (hint.empty() || !HandleAllocated() || !popupHint_) return;
    // Beside the bar, level with the mouse as far as the text area reaches.
    const TPoint topLeft = ClientToScreen({0, 0});
    const TPoint bottomRight = ClientToScreen({ClientWidth(), ClientHeight()});
    const int y = std::clamp(GetCursorPos().Y, topLeft.Y, bottomRight.Y);
    ShowPopupHint(hint, {bottomRight.X - popupHint_->GetSize(hint).cx, y}, false);
}

void TCustomZOVedu::Resize()
{
    const int32_t before = wrappedWidth_;
    TZcCustomControl::Resize();
    // Only a change of the wrap width needs the lines wrapped again; a caret beyond its line's
    // end goes to the end, where a wrapped line can show it.
    if (wordWrap_ && !HasOption(moBreakWordAtMargin) && wrapWidth() != before) {
        wrapAll();
        TCustomMemoSource* s = GetSource();
        const int32_t len = s->LineLength(s->GetCurLine());
        if (s->GetCurChar() > len) s->JumpTo(len, s->GetCurLine());
    }
    updateScrollRanges();
    // Gradients and stretched pictures are laid out over the client size.
    if (gutterBackground_) gutterBackground_->BackgroundChanged(nullptr);
    if (memoBackground_) memoBackground_->BackgroundChanged(nullptr);
}

bool TCustomZOVedu::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TZcCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Steps of 120 scroll three lines; smaller deltas add up.
    wheelRest_ += WheelDelta;
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps) SetWinLine(winLine_ - steps * std::max(1, QApplication::wheelScrollLines()));
    return true;
}

// ---- the buffer's notification -------------------------------------------------------------

void TCustomZOVedu::SourceChanged(TObject*, int32_t First, int32_t Last)
{
    TCustomMemoSource* s = GetSource();
    const TMemoStates st = s->MemoState;
    // A view with no room paints nothing, so it needs no count to compare with (and leaves its
    // lines unwrapped).
    const int32_t visualBefore = showsNoText() ? 0 : VisualLineCount();
    if (st & (MemoStateBit(msBlockChanged) | MemoStateBit(msEdited) | MemoStateBit(msUndo)))
        selAttributes_->ResetConsistency();
    wrapChanged(st, First, Last);
    // Of several views of one buffer only the one the person works in follows the caret.
    // Proportional lines change their heights with an edit, so the caret is placed again.
    const bool follow =
        (st & MemoStateBit(msPositionChanged)) || (!useMonoFont_ && (st & MemoStateBit(msEdited)));
    if (follow && s->ActiveMemo == this) {
        if ((st & MemoStateBit(msFoundRectChanged)) && !s->FoundRect.IsEmpty())
            MakeSearchPointVisible(s->FoundRect, GetSearchOptions()->Direction != sdBackward);
        if (s->CenterOnJump && HasOption(moCenterOnBookmark))
            CenterScreenOnLine();
        else
            RecalculatePosition();
    }
    if (st & MemoStateBit(msPositionChanged)) restartBlink();
    StateChanged(st);
    if (st & (MemoStateBit(msPositionChanged) | MemoStateBit(msBlockChanged))) SelectionChanged();
    updateScrollRanges();
    invalidateChanges(st, First, Last, visualBefore);
    if ((st & MemoStateBit(msEdited)) && OnChange) OnChange(this);
}

void TCustomZOVedu::invalidateChanges(TMemoStates St, int32_t First, int32_t Last, int32_t VisualBefore)
{
    TCustomMemoSource* s = GetSource();
    const int32_t caretLine = s->GetCurLine();
    const int32_t oldCaretLine = paintedCaretLine_;
    paintedCaretLine_ = caretLine;
    if (!HandleAllocated() || showsNoText()) return;
    // These touch only the lines the buffer names and the caret's old and new line; any other
    // change (lines added or removed, another parser, read-only) may move or recolour all.
    constexpr TMemoStates local = MemoStateBit(msPositionChanged) | MemoStateBit(msEdited) |
                                  MemoStateBit(msUndo) | MemoStateBit(msBlockChanged) |
                                  MemoStateBit(msInsState) | MemoStateBit(msModifiedChanged) |
                                  MemoStateBit(msFoundRectChanged) | MemoStateBit(msObjNameChanged);
    const bool edited = St & (MemoStateBit(msEdited) | MemoStateBit(msUndo));
    if ((St & ~local) || (edited && First > Last)) {
        Invalidate();
        return;
    }
    // Proportional lines move whatever is below an edit by their own heights.
    if (!useMonoFont_) return Invalidate();
    const int lh = LineHeight();
    const int32_t rows = VisibleLineCount() + 1;
    auto fromRow = [&](int32_t Row) {
        if (Row < rows) InvalidateRect({0, std::max(0, Row) * lh, ClientWidth(), ClientHeight()});
    };
    if (First <= Last) {
        const int32_t firstRow = BufferToVisual(std::max(First, 0), 0) - winLine_;
        // Wrapped pieces came or went (the rows below moved), or the change runs past the
        // screen (a state carried on to the following lines, a large selection).
        if (VisualLineCount() != VisualBefore || int64_t(Last) >= int64_t(First) + rows ||
            BufferToVisual(Last, 0) - winLine_ >= rows)
            fromRow(firstRow);
        else
            for (int32_t l = std::max(First, 0); l <= Last; ++l) InvalidateLine(l);
    } else if (VisualLineCount() != VisualBefore) {
        Invalidate();
        return;
    }
    if (oldCaretLine != caretLine || (St & (MemoStateBit(msPositionChanged) | MemoStateBit(msInsState)))) {
        if (oldCaretLine >= 0 && oldCaretLine != caretLine) InvalidateLine(oldCaretLine);
        InvalidateLine(caretLine);
    }
}

// ---- caret ---------------------------------------------------------------------------------

void TCustomZOVedu::restartBlink()
{
    caretOn_ = Focused();
    if (!HandleAllocated()) return;
    KillTimer(GetHandle(), BlinkTimer);
    // The desktop's flash time is one on-and-off period; 0 means a steady caret.
    const int flash = QApplication::cursorFlashTime();
    if (caretOn_ && flash > 0) SetTimer(GetHandle(), BlinkTimer, uint32_t(flash / 2));
    InvalidateRect(CaretRect());
}

void TCustomZOVedu::blink()
{
    caretOn_ = !caretOn_ && Focused();
    InvalidateRect(CaretRect());
}

// ---- keys ----------------------------------------------------------------------------------

void TCustomZOVedu::InitDefaultKeyMapping() { InitDefaultKeyboard(this); }

void TCustomZOVedu::UpdateKeyMapping() { TZcCustomControl::UpdateKeyMapping(); }

// The keys that move the caret in every scheme: arrows, Home, End, Page Up and Page Down, alone
// or with Ctrl (Ctrl with Up or Down scrolls the window instead).
static bool MovesCaretWithoutMarking(uint16_t Key, TShiftState Shift)
{
    switch (Key) {
        case VK_UP:
        case VK_DOWN: return Shift == 0;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT: return Shift == 0 || Shift == ssCtrl;
        default: return false;
    }
}

void TCustomZOVedu::WndProc(TMessage& Message)
{
    if (handleEditMessage(Message)) return;
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
            return;
        case WM_SETFOCUS:
            TZcCustomControl::WndProc(Message);
            installNavigation(GetSource());
            // The find window acts on the buffer of the view that last had the focus.
            ZoveduSession().CurrentFindSource = GetSource();
            MemoSession().LastFocusedSource = GetSource();
            // Another view of the buffer may have moved its caret meanwhile.
            CheckRealPosition();
            if (HideSelection && GetSource()->GetSelectionType() != stNotSelected) Invalidate();
            restartBlink();
            // The caret's line is drawn highlighted only while the view has the focus.
            if (lineHighlight_->GetVisible()) InvalidateLine(GetSource()->GetCurLine());
            // Listeners (a status line) refresh for the view that now has the focus.
            StateChanged(MemoStateBit(msPositionChanged) | MemoStateBit(msInsState) |
                         MemoStateBit(msCountChanged) | MemoStateBit(msModifiedChanged) |
                         MemoStateBit(msObjNameChanged));
            return;
        case CM_MOUSELEAVE: HidePopupHint(); break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            // A caret key without Shift ends the selection also where the caret does not move
            // (End at the end of the text): the next letter must not replace the block.
            const bool ends = KeyState == 0 && !HideCaret &&
                              MovesCaretWithoutMarking(uint16_t(Message.WParam), KeysToShift());
            TZcCustomControl::WndProc(Message);
            TCustomMemoSource* s = GetSource();
            if (ends && Message.WParam == 0 && KeyState == 0 && !s->HasOption(soPersistentBlocks) &&
                s->GetSelectionType() != stNotSelected)
                s->ClearSelection();
            return;
        }
        case WM_SETCURSOR:
            // The view decides the cursor; where it sets none the control's own shows. While
            // the view holds the mouse (selecting), the cursor of the press stays.
            if (GetCaptureControl() != this && DoSetCursor()) {
                Message.Result = 1;
                return;
            }
            break;
        case CM_CURSORCHANGED: {
            TZcCustomControl::WndProc(Message);
            // A new cursor shows at once under the pointer, where the view still decides.
            const TPoint m = ScreenToClient(GetMessagePos());
            if (HandleAllocated() && m.X >= 0 && m.Y >= 0 && m.X < ClientWidth() && m.Y < ClientHeight())
                Perform(WM_SETCURSOR, WPARAM(GetHandle()), CursorOverClient);
            return;
        }
        case CM_ENABLEDCHANGED:
            GetSource()->ClearSelection();
            Invalidate();
            break;
        case CM_COLORCHANGED:
            // Styles that follow the view's colour take the new one.
            textStyles_->UpdateParams();
            Invalidate();
            break;
        case WM_KILLFOCUS:
            KillHintTimer();
            HidePopupHint();
            CancelDragging();
            TZcCustomControl::WndProc(Message);
            caretOn_ = false;
            if (HandleAllocated()) KillTimer(GetHandle(), BlinkTimer);
            Invalidate();
            // Caret moves made while no view has the focus are not adjusted by this view; it
            // stays the buffer's active view.
            if (GetSource()->ActiveMemo == this) GetSource()->OnGetNavigation = nullptr;
            return;
        case WM_LBUTTONDBLCLK:
        case CM_ENTER:
            if (!NotifySource(Message)) return;
            break;
        case CM_EXIT:
            if (!NotifySource(Message)) return;
            try {
                TZcCustomControl::WndProc(Message);
            } catch (...) {
                // A handler that refuses to let the focus go keeps it here.
                SetFocus();
                throw;
            }
            return;
        case WM_TIMER:
            if (Message.WParam == BlinkTimer) {
                blink();
                return;
            }
            if (Message.WParam == SelTimer) {
                DoSelTimer();
                return;
            }
            if (Message.WParam == 2) {
                KillHintTimer();
                PopupHintBox();
                return;
            }
            break;
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const int bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
            const int code = int(Message.WParam & 0xFFFF);
            // The message carries 16 bits of the thumb's place; the bar knows all 32.
            int32_t pos = int32_t((Message.WParam >> 16) & 0xFFFF);
            SCROLLINFO si;
            si.fMask = SIF_TRACKPOS;
            if ((code == SB_THUMBTRACK || code == SB_THUMBPOSITION) && GetScrollInfo(GetHandle(), bar, si))
                pos = si.nTrackPos;
            ModifyScrollBar(bar, code, pos);
            if (bar == SB_VERT) VerticalScroll(code);
            return;
        }
        default: break;
    }
    TZcCustomControl::WndProc(Message);
}

bool TCustomZOVedu::NotifySource(TMessage& Message) { return GetSource()->MemoNotify(this, Message); }

// ---- mouse ----------------------------------------------------------------------------------

bool IsOpenableUrl(const std::string& Url)
{
    auto starts = [&](const char* p) {
        const size_t n = std::strlen(p);
        if (Url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(Url[i])) != p[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://") || starts("mailto:") || starts("www.");
}

void TCustomZOVedu::SetPosByMouse(int X, int Y)
{
    if (wordWrap_) X = std::max(X, int(PaintX()));
    TCustomMemoSource* s = GetSource();
    const TMemoPoint p = clampedPos(X, Y);
    // The selection stays while the caret follows the mouse.
    const TStringsOptions o = s->GetOptions();
    s->SetOptions(o | OptionBit(soPersistentBlocks));
    s->JumpTo(p.X, p.Y);
    s->SetOptions(o);
}

TMemoPoint TCustomZOVedu::clampedPos(int X, int Y)
{
    TMemoPoint p = PointToPos(X, Y);
    p.X = std::max<int32_t>(0, p.X);
    p.Y = std::clamp<int32_t>(p.Y, 0, std::max<int32_t>(0, GetSource()->GetStrCount() - 1));
    return p;
}

bool TCustomZOVedu::IsUrlUnderPoint(TMemoPoint P, std::string& Url, bool OnlyTest)
{
    TCustomMemoSource* s = GetSource();
    if (P.Y < 0 || P.Y >= s->GetStrCount() || P.X < 0) return false;
    const std::string_view colors = s->ColorDataView(P.Y);
    if (size_t(P.X) >= colors.size() || uint8_t(colors[size_t(P.X)]) != 12) return false;
    if (OnlyTest) return true;
    size_t a = size_t(P.X), b = size_t(P.X) + 1;
    while (a > 0 && uint8_t(colors[a - 1]) == 12) --a;
    while (b < colors.size() && uint8_t(colors[b]) == 12) ++b;
    const TMemoString line = s->GetLine(P.Y);
    Url = QString::fromStdU32String(line.substr(a, b - a)).toStdString();
    return true;
}

bool TCustomZOVedu::MouseAtHotString(int X, int Y)
{
    if (!GetSource()->HighlightUrls || X < PaintX()) return false;
    std::string url;
    return IsUrlUnderPoint(PointToPos(X, Y), url, true);
}

void TCustomZOVedu::MemoJumpToUrl(const std::string& Url)
{
    bool handled = false;
    if (OnJumpToUrl) OnJumpToUrl(this, Url, handled);
    // Only web and mail addresses are handed to the desktop, never files or scripts.
    if (!handled && IsOpenableUrl(Url)) JumpToURL(Url);
}

void TCustomZOVedu::DoClickGutter(int32_t LinePos, int32_t ImageIndex, TShiftState Shift)
{
    if (OnClickGutter) OnClickGutter(this, LinePos, ImageIndex, Shift);
}

void TCustomZOVedu::killSelTimer()
{
    if (editState_ != 1 && editState_ != 2) return;
    KillHintTimer();
    if (HandleAllocated()) KillTimer(GetHandle(), SelTimer);
    if (dragCursorSet_ && Screen) Screen->SetCursor(crDefault);
    dragCursorSet_ = false;
    editState_ = 0;
}

void TCustomZOVedu::CancelDragging()
{
    if (editState_ != 1 && editState_ != 2) return;
    TCustomMemoSource* s = GetSource();
    s->BeginUpdate(44);
    killSelTimer();
    s->ClearSelection();
    s->EndUpdate();
}

void TCustomZOVedu::DoSelTimer()
{
    if (editState_ != 1 && editState_ != 2) return;
    TCustomMemoSource* s = GetSource();
    int X = lastMousePt_.X;
    if (wordWrap_) X = std::max(X, int(PaintX()));
    const TMemoPoint m = clampedPos(X, lastMousePt_.Y);
    if (m.X == lastMouse_.X && m.Y == s->GetCurLine()) return;
    if (editState_ == 1) {
        movingForward_ = m.X >= lastMouse_.X;
        lastMouse_ = m;
        s->BeginUpdate(43);
        try {
            const bool column = mouseColumn_ || (KeysToShift() & ssAlt);
            const TMemoPoint end = column ? m : snapToWord(m);
            if (wordSnapped_ && !anchorAdjusted_) adjustAnchor();
            TMemoPoint a = anchor_, b = end;
            if (a.X == b.X && a.Y == b.Y) {
                s->ClearSelection();
            } else if (column) {
                s->SetSelection(stBlockSel, std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                                std::max(a.Y, b.Y));
            } else {
                if (b.Y < a.Y || (b.Y == a.Y && b.X < a.X)) std::swap(a, b);
                s->SetSelection(stStreamSel, a.X, a.Y, b.X, b.Y);
            }
            s->JumpTo(end.X, end.Y);
        } catch (...) {
            s->EndUpdate();
            throw;
        }
        s->EndUpdate();
    } else {
        lastMouse_ = m;
        const TStringsOptions o = s->GetOptions();
        s->SetOptions(o | OptionBit(soPersistentBlocks));
        s->JumpTo(m.X, m.Y);
        s->SetOptions(o);
        if (Screen) {
            Screen->SetCursor(s->IsPosInBlock(m.X, m.Y) ? TCursor(crNoDrop) : DragCursor);
            dragCursorSet_ = true;
        }
    }
}

TMemoPoint TCustomZOVedu::snapToWord(TMemoPoint M)
{
    // With extended selection a drag that enters a word on its moving side takes the whole word.
    TCustomMemoSource* s = GetSource();
    if (!HasOption(moExtendedSel)) return M;
    int32_t S = 0, E = 0;
    if (!s->WordBounds(M.X, M.Y, S, E, wsWordOnly) || E < S) return M;
    const bool inside = movingForward_ ? (M.X <= E && M.X > S - 1) : (M.X < E && M.X >= S - 1);
    const bool anchorInWord = anchor_.Y == M.Y && S <= anchor_.X && anchor_.X <= E;
    const bool movingSide =
        anchor_.Y == M.Y ? (anchor_.X <= M.X) == movingForward_ : (M.Y > anchor_.Y) == movingForward_;
    if (!inside || anchorInWord || !movingSide) return M;
    wordSnapped_ = true;
    return {movingForward_ ? E : S - 1, M.Y};
}

void TCustomZOVedu::adjustAnchor()
{
    // After the first snap the anchor's own word is taken whole too.
    int32_t S = 0, E = 0;
    if (GetSource()->WordBounds(anchor_.X, anchor_.Y, S, E, wsWordOnly) && S <= anchor_.X && anchor_.X < E)
        anchor_.X = movingForward_ ? S - 1 : E;
    anchorAdjusted_ = true;
}

void TCustomZOVedu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomMemoSource* s = GetSource();
    if (!Focused() && CanFocus() && !IsDesigning()) {
        // A click into an unfocused view starts afresh, even inside the selection.
        if (Button == mbLeft) s->ClearSelection();
        const int32_t wl = winLine_, wc = winChar_;
        SetFocus();
        // The form may refuse the focus (a handler of the control that had it moved it on):
        // then the press does nothing here.
        if (TCustomForm* f = GetParentForm(this); f && f->GetActiveControl() != this) {
            SetMouseCapture(false);
            return;
        }
        SetWinLine(wl);
        SetWinChar(wc);
    }
    KillHintTimer();
    const TMemoPoint before = s->GetCaretPoint();
    int32_t foldLine;
    pressedFold_ = Button == mbLeft && CheckMouseOnButton(X, Y, foldLine);
    if (!pressedFold_ && !(Button != mbLeft && HasOption(moDisableRightClickMove))) SetPosByMouse(X, Y);
    lastMousePt_ = {X, Y};
    if (Button == mbLeft && !pressedFold_) {
        const auto now = std::chrono::steady_clock::now();
        const auto sinceDbl = std::chrono::duration_cast<std::chrono::milliseconds>(now - dblTime_).count();
        const int dist = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        if (Shift & ssDouble) {
            dblTime_ = now;
            dblPt_ = {X, Y};
            hadDbl_ = true;
            if (X >= PaintX()) {
                editState_ = 3;
                if (HasOption(moDblClickLine))
                    s->MarkLine();
                else
                    s->MarkWordWithType(WordSelectionType);
            }
        } else if (!HasOption(moDblClickLine) && HasOption(moTripleClick) && hadDbl_ &&
                   sinceDbl < QApplication::doubleClickInterval() && X >= PaintX() &&
                   std::abs(X - dblPt_.X) <= dist && std::abs(Y - dblPt_.Y) <= dist) {
            editState_ = 3;
            s->MarkLine();
            hadDbl_ = false;
        } else if (editState_ == 0) {
            const TMemoPoint c = s->GetCaretPoint();
            // A drag starts only on text itself: not past a line's end the caret cannot reach,
            // not below the last line.
            const TMemoPoint m = PointToPos(X, Y);
            const bool onText =
                (m.X == c.X || !s->HasOption(soLimitEOL)) && (m.Y == c.Y || s->HasOption(soBeyondFileEnd));
            const bool inBlock = PosInBlock(c.X, c.Y);
            if (onText && inBlock && !HasOption(moDisableDrag) && !s->GetReadOnly() && !(Shift & ssShift)) {
                editState_ = 2;
                anchor_ = c;
            } else {
                editState_ = 1;
                mouseColumn_ = (Shift & ssAlt) != 0;
                if (Shift & ssShift) {
                    // Extend: the far end of the selection (or the caret before the click) stays.
                    TMemoPoint a = before;
                    if (s->GetSelectionType() != stNotSelected) {
                        const TMemoRect r = s->GetSelectionRect();
                        a = (before.X == r.Left && before.Y == r.Top) ? TMemoPoint{r.Right, r.Bottom}
                                                                      : TMemoPoint{r.Left, r.Top};
                    }
                    anchor_ = a;
                    lastMouse_ = {-1, -1};
                    DoSelTimer();
                } else {
                    s->ClearSelection();
                    anchor_ = c;
                }
            }
            lastMouse_ = s->GetCaretPoint();
            wordSnapped_ = anchorAdjusted_ = false;
            if (HandleAllocated()) SetTimer(GetHandle(), SelTimer, 30);
        }
    } else if (Button == mbRight) {
        killSelTimer();
    }
    pressedHot_ = MouseAtHotString(X, Y);
    pressedGutter_ = X >= 0 && X < RealGutterWidth();
    TZcCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomZOVedu::PosInBlock(int32_t Char, int32_t Line)
{
    TCustomMemoSource* s = GetSource();
    if (!s->IsPosInBlock(Char, Line)) return false;
    // A stream selection that covers only text is not hit beyond a line's end.
    if (HasOption(moSelectOnlyText) && s->GetSelectionType() == stStreamSel)
        return Line < s->GetStrCount() && Char <= s->LineLength(Line);
    return true;
}

bool TCustomZOVedu::DoSetCursor()
{
    QWidget* w = Widget();
    if (!w) return false;
    const TPoint m = ScreenToClient(GetMessagePos());
    // The arrow where a click does not place the caret in text: the gutter and line numbers,
    // and a selection that may be dragged (on text the caret can reach).
    auto arrow = [&] {
        if (m.X < PaintX()) return true;
        TCustomMemoSource* s = GetSource();
        if (s->GetSelectionType() == stNotSelected) return false;
        const TMemoPoint p = PointToPos(m.X, m.Y);
        if (p.Y < 0 || p.X < 0) return false;
        if (p.Y >= s->GetStrCount() && !s->HasOption(soBeyondFileEnd)) return false;
        const int32_t length = p.Y < s->GetStrCount() ? s->LineLength(p.Y) : 0;
        if (p.X > length && s->HasOption(soLimitEOL)) return false;
        return PosInBlock(p.X, p.Y);
    };
    if (!arrow()) return false;
    w->setCursor(Qt::ArrowCursor);
    return true;
}

void TCustomZOVedu::MouseMove(TShiftState Shift, int X, int Y)
{
    TZcCustomControl::MouseMove(Shift, X, Y);
    lastMousePt_ = {X, Y};
    if (editState_ == 1 || editState_ == 2) {
        DoSelTimer();
        return;
    }
    // The hand over a web address replaces the control's cursor, which comes back afterwards.
    if (editState_ == 0 && GetSource()->HighlightUrls && MouseAtHotString(X, Y)) {
        if (GetCursor() != crMemoHand) {
            savedCursor_ = GetCursor();
            SetCursor(crMemoHand);
        }
    } else if (GetCursor() == crMemoHand) {
        SetCursor(savedCursor_);
    }
}

void TCustomZOVedu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomMemoSource* s = GetSource();
    if (Button == mbLeft) {
        switch (editState_) {
            case 0: s->ClearSelection(); break;
            case 1:
                killSelTimer();
                if (!s->IsValidBlockPos(s->GetCurChar(), s->GetCurLine())) s->ClearSelection();
                break;
            case 2: {
                killSelTimer();
                const bool done = MoveBlockToPosEx(!(Shift & ssCtrl));
                if (!done) s->ClearSelection();
                break;
            }
            default: editState_ = 0; break;
        }
        if (pressedHot_ && editState_ == 0 && s->HighlightUrls) {
            std::string url;
            if (IsUrlUnderPoint(PointToPos(X, Y), url, false)) {
                std::string upper = url;
                for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
                if (IsEmailString(url) && upper.find("MAILTO:") == std::string::npos) url = "mailto:" + url;
                MemoJumpToUrl(url);
            }
        }
    }
    pressedHot_ = false;
    TZcCustomControl::MouseUp(Button, Shift, X, Y);
    gutterMouseUp(Button, Shift, X, Y);
}
