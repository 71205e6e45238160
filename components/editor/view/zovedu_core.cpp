// The editor view: its life, the buffer binding, properties and metrics, the buffer's change
// notification, the caret's blink and the window messages. Scrolling is zovedu_scroll.cpp, the
// mouse zovedu_mouse.cpp, the desktop's clipboard zovedu_sysclip.cpp.
#include "components/editor/view/zovedu.h"
#include "components/editor/view/zovedu_session.h"
#include "components/editor/view/zovedu_sysclip.h"

#include "components/editor/buffer/zcstring_options.h"
#include "components/editor/view/zovedu_dialogs.h"
#include "platform/visual/scrollbars.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// The hit-test code of the cursor query (its LParam's low word) for the client area.
constexpr LPARAM CursorOverClient = 1;

// The input method's side of the view: committed text is typed character by character, and
// the caret rectangle is reported so that candidate windows sit at the caret.
class TImeFilter : public QObject {
public:
    // Owned by the widget it watches: it goes with each window the view makes.
    TImeFilter(TCustomZOVedu* View, QObject* Widget) : QObject(Widget), view_(View) {}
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
    changingSource_ = true;
    struct Placed {
        bool& changing;
        ~Placed() { changing = false; }
    } placed{changingSource_};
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
    ZoveduInstallSystemClipboard();
    if (QWidget* w = Widget()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, true);
        w->installEventFilter(new TImeFilter(this, w));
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
