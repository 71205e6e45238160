// The windows that belong to another window.
#include "platform/visual/owners.h"

#include "platform/visual/forms.h"
#include "platform/visual/xdisplay.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

QWidget* mainWindow()
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    return main ? main->WidgetIfAllocated() : nullptr;
}

QWidget* widgetOf(QWindow* Window)
{
    if (!Window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == Window) return w;
    return nullptr;
}

bool shownWhole(const QWidget* W) { return W && W->isVisible() && !W->isMinimized(); }

// A floating toolbar, a drop target or a start-up picture: shown without taking the keyboard,
// nothing is opened from them as from a window of their own.
bool takesKeyboard(const QWidget* W)
{
    return !W->testAttribute(Qt::WA_ShowWithoutActivating) &&
           !(W->windowFlags() & Qt::WindowDoesNotAcceptFocus) && W->windowType() != Qt::SplashScreen;
}

// Whether Candidate is Window or belongs to it, following the windows each belongs to.
bool belongsTo(const QWidget* Candidate, const QWidget* Window)
{
    int depth = 0;
    for (const QWidget* w = Candidate; w && depth < 64; ++depth) {
        if (w == Window) return true;
        const QWindow* handle = w->windowHandle();
        w = handle ? widgetOf(handle->transientParent()) : nullptr;
    }
    return false;
}

// A window this copy of the layer answers for: one of its forms, or a dialog of the toolkit's
// own. A library with windows of its own carries another copy, which knows nothing of the
// program's main window and must leave the program's forms alone.
bool answersFor(const QWidget* W)
{
    if (W->inherits("QDialog")) return true;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (Screen->CustomForms(i)->WidgetIfAllocated() == W) return true;
    return false;
}

bool ownedKind(const QWidget* W)
{
    switch (W->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::Desktop:
        case Qt::SubWindow:
        case Qt::ForeignWindow: return false;
        default: return true;
    }
}

// A window whose frame is known: the frame is its frame geometry less its own.
bool hasKnownFrame(const QWidget* W) { return W->isVisible() && W->frameGeometry() != W->geometry(); }

}  // namespace

namespace {
std::optional<QSize> frameSizeByPixels(const QWidget* W);

// The frame a window manager gave the window, measured in the server's pixels where it can be.
QSize frameOf(const QWidget* W)
{
    return frameSizeByPixels(W).value_or(W->frameGeometry().size()) - W->geometry().size();
}
}  // namespace

QSize FrameAllowance(const QWidget* Window)
{
    if (Window && hasKnownFrame(Window)) return frameOf(Window);
    if (QGuiApplication::platformName() != "xcb" || !WindowManagerRuns()) return QSize(0, 0);
    // Not framed yet: as thick as another window's frame, else a caption's and borders' worth.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != Window && hasKnownFrame(w) && !(w->windowFlags() & Qt::FramelessWindowHint))
            return frameOf(w);
    const int caption = QFontMetrics(QApplication::font()).height() * 2;
    return QSize(caption / 2, caption + caption / 4);
}

QSize KnownFrameAllowance()
{
    if (QGuiApplication::platformName() != "xcb" || !WindowManagerRuns()) return QSize(0, 0);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (hasKnownFrame(w) && !(w->windowFlags() & Qt::FramelessWindowHint)) return frameOf(w);
    return QSize(0, 0);
}

namespace {

// The size hints a window manager gets with a top-level window. Qt leaves a window's base size
// unset, which the X platform at a scale above 1 passes on as a negative base size (-2 by -2 at
// 200 %); a manager that obeys the hints to the letter sizes the window from it, up to 65,534
// pixels square. And a minimum size larger than the screen (one made for a larger screen, or
// the same points at a larger scale) would keep the window from fitting it. Called as the window
// is shown, before the manager takes it on: what is set now goes into the hints it reads.
void keepHintsSound(QWidget* W)
{
    if (QWindow* window = W->windowHandle()) window->setBaseSize(QSize(0, 0));
    const QScreen* screen = W->screen();
    if (!screen) return;
    // The frame counts: a minimum as tall as the work area keeps a maximised window's status bar
    // below the screen's edge.
    const QSize room = screen->availableGeometry().size() - FrameAllowance(W), least = W->minimumSize();
    if (least.width() > room.width() || least.height() > room.height())
        W->setMinimumSize(least.boundedTo(room));
}

// Makes a shown window, frame and all, fit the work area of the screen it is on: a place and
// size kept from a larger screen would put its far edges (the status bar) off this one. The
// frame is known only once the window manager has framed the window.
// The frame goes where the program put it (At), where the manager put it otherwise: a manager
// that places the inside where the frame was asked for (fluxbox, by its border) would move a
// window kept in the same place one pixel at every start.
void fitOnScreen(QWidget* W, std::optional<QPoint> At)
{
    if (W->isMaximized() || W->isFullScreen() || W->isMinimized()) return;
    const QRect inside = W->geometry();
    QRect frame = W->frameGeometry();
    if (const std::optional<QSize> size = frameSizeByPixels(W)) frame.setSize(*size);
    const QRect before = frame;
    if (At) frame.moveTopLeft(*At);
    const TRect work =
        Screen->MonitorFromRect(Bounds(frame.x(), frame.y(), frame.width(), frame.height())).WorkareaRect;
    const int width = std::min(frame.width(), work.Width()), height = std::min(frame.height(), work.Height());
    const int left = std::clamp(frame.x(), work.Left, work.Right - width);
    const int top = std::clamp(frame.y(), work.Top, work.Bottom - height);
    if (QRect(left, top, width, height) == before) return;
    // Its minimum may not keep the frame off the screen's edges.
    const QSize fitted(inside.width() - (frame.width() - width), inside.height() - (frame.height() - height));
    if (W->minimumWidth() > fitted.width() || W->minimumHeight() > fitted.height())
        W->setMinimumSize(W->minimumSize().boundedTo(fitted));
    if (fitted != inside.size()) W->resize(fitted);
    MoveFrame(W, QPoint(left, top));
}

// The flag of WM_NORMAL_HINTS that says its last number is the window's gravity.
const uint32_t WinGravityHint = 1u << 9;

// A property of 32-bit numbers of one of the program's windows, as the server has it.
std::vector<uint32_t> cardinals(xcb_connection_t* C, xcb_window_t W, xcb_atom_t Name, uint32_t Count)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(C, xcb_get_property(C, 0, W, Name, XCB_ATOM_ANY, 0, Count), nullptr);
    if (r && r->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

xcb_atom_t atomNamed(xcb_connection_t* C, const char* Name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// The frame's size in points from the borders the manager wrote in the server's pixels, each
// side's pixels not rounded to whole points on their own: at 200 % the toolkit makes a border of
// 5 pixels 3 points, and a frame that fits the screen to the pixel (icewm's, 9 points from the
// left edge with a window 498 points wide on 512) was taken for 1 point too wide and moved in.
// Empty off an X server, at a scale of 1 and before the manager has written the borders.
std::optional<QSize> frameSizeByPixels(const QWidget* W)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    const qreal scale = W->devicePixelRatioF();
    if (QGuiApplication::platformName() != "xcb" || !x11 || !x11->connection() || scale == 1.0) return {};
    xcb_connection_t* c = x11->connection();
    const std::vector<uint32_t> e =
        cardinals(c, xcb_window_t(W->winId()), atomNamed(c, "_NET_FRAME_EXTENTS"), 4);
    if (e.size() != 4) return {};
    const auto points = [scale](uint32_t Pixels) { return int(std::ceil(Pixels / scale)); };
    return W->geometry().size() + QSize(points(e[0] + e[1]), points(e[2] + e[3]));
}

// A manager reads a window's title as it frames the window: a title set meanwhile (the page a
// start opens) was missed, and fluxbox showed "[Untitled]" beside an open page. Written again
// once the window is framed, the title is read anew.
void retellTitle(xcb_connection_t* C, xcb_window_t W)
{
    for (const xcb_atom_t name : {atomNamed(C, "_NET_WM_NAME"), xcb_atom_t(XCB_ATOM_WM_NAME),
                                  atomNamed(C, "_NET_WM_ICON_NAME"), xcb_atom_t(XCB_ATOM_WM_ICON_NAME)}) {
        if (!name) continue;
        auto* r = xcb_get_property_reply(
            C, xcb_get_property(C, 0, W, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 16384), nullptr);
        if (r && r->type != XCB_NONE && (r->format == 8 || r->format == 16 || r->format == 32) &&
            r->bytes_after == 0)
            xcb_change_property(C, XCB_PROP_MODE_REPLACE, W, name, r->type, r->format,
                                uint32_t(xcb_get_property_value_length(r)) / (r->format / 8u),
                                xcb_get_property_value(r));
        std::free(r);
    }
    xcb_flush(C);
}

// Learns of a frame as the window manager writes its extents on one of the program's windows.
// The toolkit reads them only when the window is next moved or resized, and a manager may write
// them after its last move (fluxbox leaving full screen): the window then took its inside's place
// for its frame's, and a place asked for anew while the manager was on its way was never asked
// (the frame stayed at 9,-10, its caption above the screen, where 10,10 was kept).
// Then the window tells its title again (above).
class FrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    explicit FrameExtentsWatch(xcb_connection_t* C)
        : connection_(C), atom_(atomNamed(C, "_NET_FRAME_EXTENTS"))
    {}
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t" || !atom_) return false;
        auto* e = static_cast<xcb_generic_event_t*>(Message);
        if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->atom != atom_) return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->testAttribute(Qt::WA_WState_Created) || w->winId() != WId(p->window)) continue;
            if (p->state == XCB_PROPERTY_NEW_VALUE) retellTitle(connection_, p->window);
            // After the toolkit has read the event: told as a move of the frame, once to the
            // window, which takes the frame's new extents, then to the widget and its form.
            QPointer<QWidget> window(w);
            QMetaObject::invokeMethod(
                w,
                [window] {
                    QWindow* handle = window ? window->windowHandle() : nullptr;
                    if (!handle) return;
                    QMoveEvent toWindow(handle->position(), handle->position());
                    QCoreApplication::sendEvent(handle, &toWindow);
                    if (!window) return;
                    QMoveEvent toWidget(window->pos(), window->pos());
                    QCoreApplication::sendEvent(window, &toWidget);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t atom_ = 0;
};

class OwnedWindows : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if ((Event->type() == QEvent::Expose || Event->type() == QEvent::Move) && !toFit_.empty()) {
            // Shown on the screen: framed where a manager frames. The toolkit may learn of the
            // frame only after the first exposure: then on a later one, or on the move the
            // manager reports once it has framed the window.
            QWindow* window = qobject_cast<QWindow*>(Watched);
            if (!window)
                if (auto* w = qobject_cast<QWidget*>(Watched); w && w->isWindow()) window = w->windowHandle();
            auto at = std::find_if(toFit_.begin(), toFit_.end(), [window](const ToFit& F) {
                return F.window && F.window->windowHandle() == window;
            });
            if (window && window->isExposed() && at != toFit_.end() && framed(at->window)) {
                const ToFit f = *at;
                toFit_.erase(at);
                fitOnScreen(f.window, f.at);
            }
            toFit_.erase(std::remove_if(toFit_.begin(), toFit_.end(), [](const ToFit& F) { return !F.window; }),
                         toFit_.end());
            return false;
        }
        // The show event comes before the window system is asked to show the window: what is
        // set now is what the window manager reads as it takes the window on.
        if (Event->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(Watched);
        if (!w || !w->isWindow()) return false;
        keepHintsSound(w);
        if (!ownedKind(w) || !answersFor(w)) return false;
        placeOwned(w);
        // Fitted once framed, its frame where the program put it (a toolkit's dialog placed just
        // now included: the toolkit takes a place given while it shows a window for the inside's).
        if (std::none_of(toFit_.begin(), toFit_.end(), [w](const ToFit& F) { return F.window == w; }))
            toFit_.push_back({w, w->testAttribute(Qt::WA_Moved) ? std::optional<QPoint>(w->pos()) : std::nullopt});
        return false;
    }

private:
    // Whether the window's frame is known, or it has none: off an X server (the platform frames
    // or nobody does), no manager, or a window without decoration.
    static bool framed(const QWidget* W)
    {
        return W->frameGeometry() != W->geometry() || QGuiApplication::platformName() != "xcb" ||
               !WindowManagerRuns() ||
               (W->windowFlags() & Qt::FramelessWindowHint) || W->windowType() == Qt::ToolTip ||
               W->windowType() == Qt::Popup || W->windowType() == Qt::SplashScreen;
    }

    // Makes a window that belongs to another transient for it, off the task bar, and centres a
    // dialog of the toolkit's own on it.
    static void placeOwned(QWidget* w)
    {
        if (w == mainWindow()) return;
        QWindow* handle = w->windowHandle();
        if (!handle) return;
        QWidget* owner = widgetOf(handle->transientParent());
        if (!shownWhole(owner)) {
            owner = OwnerForNewWindow(w);
            handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
        }
        // The toolkit writes WM_TRANSIENT_FOR as it maps a dialog and clears it on a window of
        // the plain kind (the Open dialog): such a window goes to the window system as a dialog,
        // with the buttons and frame of its own kind, so that its owner is there before the map.
        // Written afterwards, a manager that reads it only at map time (fluxbox) would leave the
        // window alone on the desktop when its owner is minimised.
        if (owner && (handle->flags() & Qt::WindowType_Mask) == Qt::Window)
            handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
        // A window that belongs to none (a question asked before the main window is there)
        // stands alone with its own button on the task bar.
        if (owner || w->windowType() != Qt::Window) KeepOffTaskBar(w);
        // The toolkit's own dialogs (files, printers): the program's forms place themselves,
        // and a box places itself once it has its size.
        if (qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w) && !w->testAttribute(Qt::WA_Moved))
            PlaceOnOwner(w, owner);
    }

    // A window shown and not yet framed, with the place of its frame the program asked for.
    struct ToFit {
        QPointer<QWidget> window;
        std::optional<QPoint> at;
    };
    std::vector<ToFit> toFit_;
};

}  // namespace

QWidget* OwnerForNewWindow(QWidget* Window)
{
    if (!TApplication::HasGui()) return nullptr;
    QWidget* main = mainWindow();
    if (Window && Window == main) return nullptr;
    auto fits = [Window](QWidget* W) { return shownWhole(W) && takesKeyboard(W) && !belongsTo(W, Window); };
    // The active window, or the window it belongs to when it takes no keyboard itself (a
    // dialog opened from the drop window's menu belongs to the main window). A library with
    // windows of its own knows no main window: it finds it so too.
    QWidget* active = QApplication::activeWindow();
    for (int depth = 0; active && depth < 64; ++depth) {
        if (fits(active)) return active;
        const QWindow* handle = active->windowHandle();
        active = handle ? widgetOf(handle->transientParent()) : nullptr;
    }
    if (main && fits(main)) return main;
    return nullptr;
}

TRect CentredOn(const TRect& Owner, int Width, int Height, const TRect& WorkArea)
{
    const int width = std::min(Width, WorkArea.Width()), height = std::min(Height, WorkArea.Height());
    const int left =
        std::clamp(Owner.Left + (Owner.Width() - width) / 2, WorkArea.Left, WorkArea.Right - width);
    const int top =
        std::clamp(Owner.Top + (Owner.Height() - height) / 2, WorkArea.Top, WorkArea.Bottom - height);
    return Bounds(left, top, width, height);
}

TRect PlaceOnOwner(QWidget* Owner, const TRect& Fallback, int Width, int Height)
{
    const auto rectOf = [](const QRect& R) { return Bounds(R.x(), R.y(), R.width(), R.height()); };
    if (!Owner) {
        // Its frame, not yet known, is kept inside the work area too.
        const TRect work = Screen->MonitorFromRect(Fallback).WorkareaRect;
        const QSize frame = FrameAllowance(nullptr);
        const TRect r = CentredOn(work, Width + frame.width(), Height + frame.height(), work);
        return Bounds(r.Left, r.Top, r.Width() - frame.width(), r.Height() - frame.height());
    }
    // A window's place is where its frame goes; its size is the inside's. Its frame is not
    // known before the window manager has it: taken to be as wide as its owner's.
    const QRect frame = Owner->frameGeometry(), inside = Owner->geometry();
    const int frameWidth = frame.width() - inside.width(), frameHeight = frame.height() - inside.height();
    const TRect around = rectOf(frame);
    const TRect r = CentredOn(around, Width + frameWidth, Height + frameHeight,
                              Screen->MonitorFromRect(around).WorkareaRect);
    return Bounds(r.Left, r.Top, r.Width() - frameWidth, r.Height() - frameHeight);
}

void PlaceOnOwner(QWidget* Window, QWidget* Owner)
{
    if (!Window) return;
    const QRect g = Window->geometry();
    const TRect r = PlaceOnOwner(Owner, Bounds(g.x(), g.y(), g.width(), g.height()), g.width(), g.height());
    if (r.Width() != g.width() || r.Height() != g.height()) Window->resize(r.Width(), r.Height());
    // The place is the frame's, as the program's forms are placed, also while the window is
    // being shown (the toolkit would take it for the inside's then).
    Window->move(r.Left, r.Top);
    if (QWindow* handle = Window->windowHandle()) handle->setFramePosition(QPoint(r.Left, r.Top));
}

namespace {

// Asks the window manager for the frame's place in the server's pixels; false when the window is
// not a shown window on an X server under a manager, where that does not apply, or when the
// manager takes the inside's place and has not told the frame's extents yet.
bool placeFrameOnServer(QWidget* Window, QPoint At)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != "xcb" || !x11 || !x11->connection() || !Window->isWindow() ||
        !Window->isVisible() || !WindowManagerRuns())
        return false;
    const qreal scale = Window->devicePixelRatioF();
    xcb_connection_t* c = x11->connection();
    const auto w = xcb_window_t(Window->winId());
    const QPoint origin = Window->screen() ? Window->screen()->geometry().topLeft() : QPoint();
    int x = origin.x() + int(std::lround((At.x() - origin.x()) * scale));
    int y = origin.y() + int(std::lround((At.y() - origin.y()) * scale));
    // The manager takes the place for its frame's under the gravity the toolkit names for a
    // window placed by its frame (north-west), for the inside's under the static one.
    const std::vector<uint32_t> hints = cardinals(c, w, XCB_ATOM_WM_NORMAL_HINTS, 18);
    const bool byInside = hints.size() == 18 && (hints[0] & WinGravityHint) &&
                          hints[17] == XCB_GRAVITY_STATIC;
    if (byInside) {
        // Without the frame's extents the inside would be put where the frame should be, the
        // caption above the screen: left to the toolkit, which knows the frame its own way.
        const std::vector<uint32_t> frame = cardinals(c, w, atomNamed(c, "_NET_FRAME_EXTENTS"), 4);
        if (frame.size() != 4) return false;
        x += int(frame[0]), y += int(frame[2]);
    }
    const uint32_t place[] = {uint32_t(x), uint32_t(y)};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(c);
    return true;
}

}  // namespace

void MoveFrame(QWidget* Window, QPoint At)
{
    if (!Window) return;
    if (Window->devicePixelRatioF() == 1.0 || !placeFrameOnServer(Window, At)) Window->move(At);
}

void PlaceFrameAgain(QWidget* Window, QPoint At)
{
    if (Window) placeFrameOnServer(Window, At);
}

int WidthForTitle(QWidget* Window)
{
    if (!Window || Window->windowTitle().isEmpty()) return 0;
    // Window managers write captions in a bold face, larger than the program's text in some
    // (icewm's 12 points), and put the window's menu button and three more beside it, with
    // room around each (openbox cut the title of a box 304 pixels wide, icewm too).
    QFont font = Window->font();
    font.setBold(true);
    if (font.pointSizeF() > 0 && font.pointSizeF() < 12) font.setPointSizeF(12);
    const QFontMetrics m(font);
    return m.horizontalAdvance(Window->windowTitle()) + 8 * m.height();
}

void WatchOwnedWindows()
{
    static bool watching = false;
    if (watching || !TApplication::HasGui()) return;
    watching = true;
    // A child of the application, so that it goes with it at the program's end.
    auto* filter = new OwnedWindows;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // Another platform may answer for X too (offscreen), without a connection.
    if (QGuiApplication::platformName() == "xcb" && x11 && x11->connection()) {
        static FrameExtentsWatch extents(x11->connection());
        qApp->installNativeEventFilter(&extents);
    }
}
