// The layout splitter with its two panes.
#include "shell/sxsplitter.h"

#include "platform/visual/published.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Lays out two panes with a bar between them and keeps the bar's place through dragging, resizing
// and loading. position_ is the pixel where the first pane ends; initPanePos turns it into pane
// bounds, and proportion_ is kept beside it so that a resize can work out a new position. A drag
// runs through beginDrag, setDragPos and endDrag, with mouse capture held in between. Without full
// drag only a line follows the mouse, and the panes move when the button is released. Loaded puts
// streamed panes in place of those the constructor made.
const TTypeInfo TypeInfoTSxSplitterStyle =
    MakeEnumType("TSxSplitterStyle", {"ptstVertical", "ptstHorizontal"});
// The names stand in the order of the enum in the header (ptfdOff 0, ptfdOn 1, ptfdUser 2), so a
// new value has to be added at the same place in both.
const TTypeInfo TypeInfoTSxFullDragMode = MakeEnumType("TSxFullDragMode", {"ptfdOff", "ptfdOn", "ptfdUser"});

// clang-format off
QOR_IMPLEMENT_CLASS(TSxPane, TSxGroup, "USxSplitter")
{
    // The defaults here and in the splitter's block below repeat the initial values of the fields
    // in the header, such as 20 for minSize_ and 65 for position_. Change them together, or a
    // property left at its default no longer matches a newly made object.
    b.Int("MinSize", &TSxPane::GetMinSize, &TSxPane::SetMinSize).Default(20);
    b.Int("Index", &TSxPane::GetIndex, &TSxPane::SetIndex).Default(0);
}
QOR_IMPLEMENT_CLASS(TSxSplitter, TCustomControl, "USxSplitter")
{
    using namespace published;
    b.Enum("Style", &TypeInfoTSxSplitterStyle, &TSxSplitter::GetStyle, &TSxSplitter::SetStyle).Default(ptstVertical);
    b.Int("SplitterWidth", &TSxSplitter::GetSplitterWidth, &TSxSplitter::SetSplitterWidth).Default(3);
    b.Int("Position", &TSxSplitter::GetPosition, &TSxSplitter::SetPosition).Default(65);
    b.Enum("FullDragMode", &TypeInfoTSxFullDragMode, &TSxSplitter::GetFullDragMode, &TSxSplitter::SetFullDragMode)
        .Default(ptfdUser);
    b.Bool("Proportional", &TSxSplitter::GetProportional, &TSxSplitter::SetProportional).Default(1);
    b.Event("OnChange", &TSxSplitter::OnChange, &TSxSplitter::OnChange);
    b.Event("OnSplitterDrag", &TSxSplitter::OnSplitterDrag, &TSxSplitter::OnSplitterDrag);
    b.Event("OnSplitterDrop", &TSxSplitter::OnSplitterDrop, &TSxSplitter::OnSplitterDrop);
    Align(b);
    Color(b, clWindow);
    ParentColor(b, true);
    Enabled(b);
    HintGroup(b);
    Focus(b, false);
    Visible(b);
    b.Event("OnResize", &TControl::OnResize, &TControl::OnResize);
    MouseEvents(b);
}
// clang-format on

namespace {

const char* const PaneSuffix = "_pane";

// Registers the pane class for form streams unless a class of that name is known already,
// and takes it back at the end only when it registered it.
struct PaneClassRegistration {
    bool registered = false;
    PaneClassRegistration()
    {
        if (!GetClass("TSxPane")) {
            RegisterClass(TSxPane::StaticClass());
            registered = true;
        }
    }
    ~PaneClassRegistration()
    {
        if (registered) UnRegisterClass(TSxPane::StaticClass());
    }
} paneClassRegistration;

// The inverted line shown while the bar is dragged in line mode: an 8 x 8 checkerboard above
// the panes, so showing and hiding it leaves the picture as it was.
class SizingLine : public QWidget {
public:
    explicit SizingLine(QWidget* Parent) : QWidget(Parent)
    {
        // The line lies right under the cursor during a drag, so it must let mouse events through
        // to the splitter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName("SizingLine");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Built at the first paint and shared by later ones. Pixels whose x and y are both even or
        // both odd are black, the others white.
        static const QImage pattern = [] {
            QImage img(8, 8, QImage::Format_RGB32);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) img.setPixel(x, y, ((x ^ y) & 1) ? 0xFFFFFFFF : 0xFF000000);
            return img;
        }();
        QPainter p(this);
        // Ties the pattern to the parent's coordinates instead of the line's own, so the squares
        // stay put while the line moves. With the line at x = 99 its first column shows pattern
        // column 99 mod 8 = 3.
        p.setBrushOrigin(-pos());
        p.fillRect(rect(), QBrush(pattern));
    }
};

}  // namespace

// ---- pane -----------------------------------------------------------------------------------

TSxPane::TSxPane(TComponent* AOwner) : TSxGroup(AOwner) { frameStyle_ = ptfsLowered; }

void TSxPane::WndProc(TMessage& M)
{
    // The designer selects a pane instead of handing the mouse to it.
    if (M.Msg == CM_HITTEST && IsDesigning()) {
        M.Result = 0;
        return;
    }
    // Selecting the pane does not use up the click: the message still goes on to the group below.
    if (M.Msg == WM_LBUTTONDOWN && IsDesigning())
        if (auto* s = dynamic_cast<TSxSplitter*>(parent_)) s->SetActivePane(index_);
    TSxGroup::WndProc(M);
}

void TSxPane::Paint()
{
    TSxGroup::Paint();
    if (IsDesigning() && Active == -1) Canvas()->DrawFocusRect(GetClientRect());
}

// ---- splitter -------------------------------------------------------------------------------

TSxSplitter::TSxSplitter(TComponent* AOwner) : TCustomControl(AOwner)
{
    ControlStyle = csCaptureMouse | csDesignInteractive | csClickEvents | csDoubleClicks;
    parentColor_ = true;
    SetTabStop(false);
    SetBounds(0, 0, 200, 140);
    // A splitter made in code has its panes at once; one read from a form stream gets the
    // streamed panes in their place when it is loaded.
    createPanes();
}

TSxSplitter::~TSxSplitter() = default;

void TSxSplitter::createPanes()
{
    // Fills empty slots only, so an existing pane is never replaced here. In the constructor the
    // name is normally still empty; the panes are then named later by SetName.
    for (int i = 0; i < 2; ++i) {
        if (panes_[i]) continue;
        auto* p = new TSxPane(this);
        p->SetIndex(i);
        if (!GetName().empty()) p->SetName(paneName(i));
        p->SetCaption("");
        p->SetParent(this);
        panes_[i] = p;
    }
    if (IsDesigning()) SetActivePane(0);
    initPanePos();
}

std::string TSxSplitter::paneName(int Index) const
{
    return GetName() + PaneSuffix + std::to_string(Index + 1);
}

void TSxSplitter::initPanePos()
{
    // While loading, the size and the panes are not final, so the layout waits for Loaded. With
    // width 200, position 65 and a bar of 3, the first pane covers 0 to 65 and the second starts
    // at 68 and is 132 wide.
    if ((ComponentState() & csLoading) || !panes_[0]) return;
    const TRect c = GetClientRect();
    const int w = c.Width(), h = c.Height();
    // A first pane whose minimum is more than the splitter has keeps its position, but is laid
    // out no larger than the splitter: its children would otherwise reach past what the window
    // shows, and a view among them would scroll its caret under the next control.
    const int first = std::min(position_, style_ == ptstVertical ? w : h);
    if (style_ == ptstVertical) {
        panes_[0]->SetBounds(0, 0, first, h);
        if (panes_[1]) panes_[1]->SetBounds(position_ + splitterWidth_, 0, w - position_ - splitterWidth_, h);
    } else {
        panes_[0]->SetBounds(0, 0, w, first);
        if (panes_[1]) panes_[1]->SetBounds(0, position_ + splitterWidth_, w, h - position_ - splitterWidth_);
    }
}

void TSxSplitter::SetStyle(TSxSplitterStyle Value)
{
    if (Value == style_) return;
    style_ = Value;
    initPanePos();
    Invalidate();
}

void TSxSplitter::SetSplitterWidth(int Value)
{
    if (Value == splitterWidth_) return;
    splitterWidth_ = Value;
    initPanePos();
    Invalidate();
}

void TSxSplitter::recomputeProportion()
{
    const int e = Extent();
    // A splitter without extent gets an even split, which also avoids dividing by zero.
    proportion_ = e == 0 ? 0.5f : float(position_) / float(e);
}

// The one way to move the bar outside a drop, loading and a swap. FixProportion is true when the
// new position is the wish itself, and false when it was computed from proportion_, which must
// then stay as it is. An unchanged position returns early, without layout, new proportion or
// OnChange.
void TSxSplitter::setPosition(int Value, bool FixProportion)
{
    if (panes_[0]) {
        const int min1 = panes_[0]->GetMinSize();
        const int max = Extent() - (panes_[1] ? panes_[1]->GetMinSize() : 0);
        // The first pane's minimum wins when the two cannot both be met.
        if (Value < min1)
            Value = min1;
        else if (Value > max)
            Value = max;
    }
    if (Value == position_) return;
    position_ = Value;
    initPanePos();
    if (FixProportion) recomputeProportion();
    Change();
}

void TSxSplitter::SetProportion(float Value)
{
    proportion_ = Value;
    // Forced, so the bar moves even when Proportional is off. OnResize is raised on this path too.
    InternalResize(true);
}

void TSxSplitter::Change()
{
    if (OnChange) OnChange(this);
}

void TSxSplitter::InternalResize(bool Force)
{
    // The exact proportion survives the rounding, so repeated resizes do not let the bar creep. A
    // proportion of 0.325 gives 65 at extent 200 and 130 at 400; under the default rounding mode a
    // half goes to the even number, so 0.5 of 65 gives 32.
    if (Force || proportional_)
        setPosition(int(std::nearbyint(double(Extent()) * double(proportion_))), false);
    if (OnResize) OnResize(this);
}

void TSxSplitter::Resize()
{
    if (ComponentState() & csLoading) return;
    InternalResize(false);
    // setPosition does no layout when the position stays the same, yet the second pane and the
    // cross size still have to follow the new bounds.
    initPanePos();
}

void TSxSplitter::SplitterDrag(int Position)
{
    if (OnSplitterDrag) OnSplitterDrag(this, Position);
}

void TSxSplitter::SplitterDrop(int Position)
{
    // Comes before the event, so a handler already reads the new proportion, and the next resize
    // starts from the dropped position.
    recomputeProportion();
    if (OnSplitterDrop) OnSplitterDrop(this, Position);
}

bool TSxSplitter::FullDrag() const
{
    // Linux offers no desktop-wide "show window contents while dragging" setting to follow:
    // the user mode reads it as not set.
    return fullDragMode_ == ptfdOn;
}

// Works as a toggle: a visible line is hidden, a hidden one is placed at the current drag
// coordinate and shown. Callers therefore have to call it in pairs, with dragCoord_ changed
// between the two calls.
void TSxSplitter::PaintSizingLine()
{
    QWidget* w = Widget();
    if (!sizingLine_) sizingLine_ = new SizingLine(w);
    if (sizingLine_->isVisible()) {
        sizingLine_->hide();
        return;
    }
    const int at = dragCoord_ - dragOffset_;
    const TRect c = GetClientRect();
    if (style_ == ptstVertical)
        sizingLine_->setGeometry(at, 0, splitterWidth_, c.Height());
    else
        sizingLine_->setGeometry(0, at, c.Width(), splitterWidth_);
    sizingLine_->raise();
    sizingLine_->show();
}

int TSxSplitter::limitDrag(int C) const
{
    const int min1 = panes_[0] ? panes_[0]->GetMinSize() : 0;
    const int max = Extent() - (panes_[1] ? panes_[1]->GetMinSize() : 0);
    // The lower limit is tested last, so the first pane's minimum wins when both do not fit. With
    // extent 30, both minimums 20 and no offset, 25 is first cut to 10 and then raised to 20.
    if (C - dragOffset_ > max) C = max + dragOffset_;
    if (C - dragOffset_ < min1) C = min1 + dragOffset_;
    return C;
}

void TSxSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // Another button press during a drag cancels it without SplitterDrop. In line mode the bar
    // stays where it was; in full drag it stays where it has already been moved.
    if (dragging_) {
        endDrag();
        return;
    }
    const bool starts = Button == mbLeft || (IsDesigning() && Button == mbRight && !(Shift & ssShift));
    if (!starts || !panes_[0]) return;
    SetMouseCapture(true);
    dragButton_ = Button;
    beginDrag(style_ == ptstVertical ? X : Y);
}

void TSxSplitter::beginDrag(int C)
{
    const TRect b = panes_[0]->BoundsRect();
    // The distance from the first pane's edge to the grab point, kept so the bar does not jump to
    // the mouse. With the edge at 65 and a press at 66 the offset is 1, and moving to 100 puts the
    // bar at 99.
    dragOffset_ = C - (style_ == ptstVertical ? b.Right : b.Bottom);
    C = limitDrag(C);
    dragging_ = true;
    // Tells setDragPos that no line is showing yet, so its first call does not toggle one.
    dragCoord_ = -1;
    setDragPos(C);
}

void TSxSplitter::setDragPos(int C)
{
    if (!FullDrag()) {
        // The first call removes the line at the old coordinate, the second shows it at the new
        // one.
        if (dragCoord_ != -1) PaintSizingLine();
        dragCoord_ = C;
        if (C != -1) PaintSizingLine();
    } else if (C >= 0) {
        dragCoord_ = C;
        SetPosition(C - dragOffset_);
    }
    // Handlers get the mouse coordinate with the grab offset still in it, while SplitterDrop gets
    // the bar's position.
    SplitterDrag(dragCoord_);
}

void TSxSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!dragging_) return;
    const int c = limitDrag(style_ == ptstVertical ? X : Y);
    if (c != dragCoord_) setDragPos(c);
}

void TSxSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (!dragging_ || Button != dragButton_) return;
    const int c = limitDrag(style_ == ptstVertical ? X : Y);
    if (c != dragCoord_) setDragPos(c);
    const int before = position_;
    // Has to be read before endDrag, which resets dragCoord_. In full drag the panes have normally
    // moved here already, so before equals position_ and OnChange is not raised again; in line
    // mode this is the actual move.
    position_ = dragCoord_ - dragOffset_;
    endDrag();
    initPanePos();
    SplitterDrop(position_);
    if (position_ != before) Change();
}

void TSxSplitter::endDrag()
{
    if (!dragging_) return;
    if (!FullDrag() && dragCoord_ != -1) PaintSizingLine();
    // Cleared before the capture is released, so a capture or cancel message that leads back here
    // returns at once.
    dragging_ = false;
    if (!FullDrag()) {
        dragCoord_ = -1;
        // In line mode -1 tells the handlers that the drag is over.
        SplitterDrag(-1);
    }
    dragCoord_ = -1;
    if (GetCaptureControl() == this) ReleaseCapture();
}

void TSxSplitter::WndProc(TMessage& M)
{
    switch (M.Msg) {
        case WM_CANCELMODE: endDrag(); break;
        case WM_CAPTURECHANGED:
            // Another window took the mouse; our own release on the button's way up is not a loss.
            if (M.LParam != 0 && HWND(M.LParam) != (HandleAllocated() ? GetHandle() : 0)) endDrag();
            break;
        case WM_SETCURSOR:
            if (widget_) {
                const TPoint p = ScreenToClient(GetMessagePos());
                // A point in neither pane counts as the bar. The message then ends here with
                // result 1, so the inherited handling does not set another cursor.
                bool onBar = true;
                for (TSxPane* pane : panes_)
                    if (pane && PtInRect(pane->BoundsRect(), p)) onBar = false;
                if (onBar) {
                    widget_->setCursor(CursorOf(style_ == ptstVertical ? crHSplit : crVSplit));
                    M.Result = 1;
                    return;
                }
            }
            break;
        case CM_COLORCHANGED: Invalidate(); break;
        default: break;
    }
    TCustomControl::WndProc(M);
}

void TSxSplitter::Loaded()
{
    TCustomControl::Loaded();
    // Collected first and exchanged afterwards, because deleting a pane changes the control list
    // this loop walks. Streamed panes are known by their owner, which GetChildOwner makes differ
    // from the splitter during loading.
    std::vector<TSxPane*> streamed;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TSxPane*>(Controls(i)); p && p->GetOwnerComponent() != this)
            streamed.push_back(p);
    for (TSxPane* p : streamed) {
        // Any index other than 1 goes to the first slot.
        const int slot = p->GetIndex() == 1 ? 1 : 0;
        if (panes_[slot] == p) continue;
        TSxPane* old = panes_[slot];
        panes_[slot] = p;
        // A pane this splitter made for itself gives way to the one the stream holds.
        if (old && old->GetOwnerComponent() == this) delete old;
    }
    if (IsDesigning()) SetActivePane(0);
    initPanePos();
    // The streamed position counts, so the proportion is derived from it once the final size is
    // known.
    recomputeProportion();
}

void TSxSplitter::SetName(const std::string& NewName)
{
    TCustomControl::SetName(NewName);
    // Streamed panes bring their own names. Otherwise a splitter renamed to Split1 renames its
    // panes to Split1_pane1 and Split1_pane2.
    if (ComponentState() & csLoading) return;
    for (int i = 0; i < 2; ++i)
        if (panes_[i] && panes_[i]->GetName() != paneName(i)) panes_[i]->SetName(paneName(i));
}

void TSxSplitter::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    (void)Root;
    for (TSxPane* p : panes_)
        if (p) Proc(p);
}

TComponent* TSxSplitter::GetChildOwner()
{
    if (ComponentState() & csLoading) return GetOwnerComponent();
    return this;
}

void TSxSplitter::SwapPanes(bool Adjust)
{
    std::swap(panes_[0], panes_[1]);
    // The index has to follow the slot, because a click at design time passes it to SetActivePane.
    if (panes_[0]) panes_[0]->SetIndex(0);
    if (panes_[1]) panes_[1]->SetIndex(1);
    if (Adjust) position_ = Extent() - position_;
    initPanePos();
}

void TSxSplitter::SetActivePane(int Index)
{
    TSxPane* p = GetPane(Index);
    // Index values other than 0 and 1 give no pane and end here, so 1 - Index below is always a
    // valid slot.
    if (!p || p->Active == -1) return;
    p->Active = -1;
    p->Invalidate();
    p->SendToBack();
    if (TSxPane* other = GetPane(1 - Index)) {
        other->Active = 0;
        other->Invalidate();
    }
}

void TSxSplitter::SetPaneStyle(int Index, TSxFrameStyle Style)
{
    if (TSxPane* p = GetPane(Index)) p->SetFrameStyle(Style);
}

// Only stores the minimum; the bar is held to it from the next position change or drag on.
void TSxSplitter::SetPaneMinSize(int Index, int Size)
{
    if (TSxPane* p = GetPane(Index)) p->SetMinSize(Size);
}

TColor TSxSplitter::paneColor(int i) const { return panes_[i] ? panes_[i]->GetColor() : clBtnFace; }

void TSxSplitter::setPaneColor(int i, TColor c)
{
    if (panes_[i]) panes_[i]->SetColor(c);
}

TSxFrameStyle TSxSplitter::paneStyle(int i) const
{
    return panes_[i] ? panes_[i]->GetFrameStyle() : ptfsLowered;
}

int TSxSplitter::paneMinSize(int i) const { return panes_[i] ? panes_[i]->GetMinSize() : 20; }
