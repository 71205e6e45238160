/*
 * Lays out, scrolls and paints a row of tabs in the look of the current Qt style, keeping its own
 * list of texts and measured widths. Changes to the tabs, the selection or the size mark the row
 * dirty, and layout() works out the tab starts, the scroll place and the two arrow buttons when
 * they are next needed. Code that reads those results therefore calls layout() first. A click does
 * not select a tab: it passes the index to the chosen callback, and setCurrentIndex makes the
 * selection.
 */
#include "platform/visual/tabrow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

TabRow::TabRow(QWidget* parent) : QWidget(parent)
{
    setObjectName("tabs");
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto arrow = [this](Qt::ArrowType type, int direction) {
        auto* b = new QToolButton(this);
        b->setArrowType(type);
        // Holding an arrow down keeps scrolling, as Qt emits clicked at each repeat.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Hidden until layout() finds the tabs wider than the row.
        b->hide();
        QObject::connect(b, &QToolButton::clicked, this, [this, direction] { scrollStep(direction); });
        return b;
    };
    left_ = arrow(Qt::LeftArrow, -1);
    right_ = arrow(Qt::RightArrow, 1);
    height_ = measureHeight();
    // The row takes no focus itself: the control it belongs to does, and the chosen tab shows it.
    if (parent) parent->installEventFilter(this);
}

// Repaints when the parent gains or loses focus, because paintEvent marks the current tab by the
// parent's focus. Returning false lets the parent handle the event as usual.
bool TabRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return false;
}

QString TabRow::tabText(int index) const
{
    return index >= 0 && index < count() ? tabs_[size_t(index)].text : QString();
}

int TabRow::measure(const QString& text) const
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.text = text;
    const QFontMetrics fm = fontMetrics();
    const QSize contents(
        fm.horizontalAdvance(text) + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this),
        fm.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
    // At least 1, so that no two tabs share a start in starts_.
    return std::max(1, style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, this).width());
}

int TabRow::measureHeight() const
{
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    const QFontMetrics fm = fontMetrics();
    // One height serves the whole row, so no text is measured; the font height fills in for a
    // width that has no part in the result.
    const QSize contents(fm.height(),
                         fm.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, this).height();
}

// Widths are stored per tab, so a new font or style makes them stale. updateGeometry() tells the
// parent's layout that the size hints may differ.
void TabRow::remeasure()
{
    for (Tab& t : tabs_) t.width = measure(t.text);
    height_ = measureHeight();
    changed();
    updateGeometry();
}

void TabRow::changed()
{
    dirty_ = true;
    update();
}

void TabRow::insertTab(int index, const QString& text)
{
    // An index out of range inserts at the nearer end.
    index = std::clamp(index, 0, count());
    tabs_.insert(tabs_.begin() + index, Tab{text, measure(text)});
    // With no current tab, the first becomes current. Otherwise the same tab stays current:
    // inserting at 2 while 2 is current moves it to 3.
    if (current_ < 0)
        current_ = 0;
    else if (index <= current_)
        ++current_;
    changed();
}

void TabRow::removeTab(int index)
{
    if (index < 0 || index >= count()) return;
    tabs_.erase(tabs_.begin() + index);
    // Keeps the same tab current if one before it goes. Removing the current tab selects the one
    // that takes its place, or the new last one if it was at the end; removing the only tab gives
    // -1.
    if (index < current_ || current_ >= count()) --current_;
    changed();
}

void TabRow::setTabText(int index, const QString& text)
{
    if (index < 0 || index >= count() || tabs_[size_t(index)].text == text) return;
    tabs_[size_t(index)] = Tab{text, measure(text)};
    changed();
}

void TabRow::clear()
{
    tabs_.clear();
    current_ = -1;
    scroll_ = 0;
    changed();
}

void TabRow::setCurrentIndex(int index)
{
    // -1 is accepted and means no current tab; other indexes out of range are ignored.
    if (index < -1 || index >= count()) return;
    current_ = index;
    // Scrolled into view when the row is next laid out: a burst of selections costs nothing.
    showCurrent_ = true;
    changed();
}

int TabRow::visibleWidth() const
{
    layout();
    // isVisibleTo gives the arrow's own state even while the row itself is hidden. Its x is the
    // room that layout() left for the tabs.
    return left_->isVisibleTo(this) ? std::max(0, left_->x()) : width();
}

void TabRow::layout() const
{
    if (!dirty_) return;
    dirty_ = false;
    ++layouts_;
    // One entry more than tabs, the last being the total width, so tab i spans starts_[i] to
    // starts_[i + 1]. Widths 60, 80 and 50 give 0, 60, 140, 190.
    starts_.resize(tabs_.size() + 1);
    int x = 0;
    for (size_t i = 0; i < tabs_.size(); ++i) {
        starts_[i] = x;
        x += tabs_[i].width;
    }
    starts_.back() = x;
    const bool arrows = x > width();
    const int buttonWidth = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    // Both arrows sit at the right end: a row of 150 with buttons of 16 leaves 118 for the tabs.
    const int room = arrows ? std::max(0, width() - 2 * buttonWidth) : width();
    if (arrows) {
        left_->setGeometry(room, 0, buttonWidth, height_);
        right_->setGeometry(room + buttonWidth, 0, buttonWidth, height_);
    }
    left_->setVisible(arrows);
    right_->setVisible(arrows);
    // Scrolls just far enough. With room 118 and scroll 0, a tab from 60 to 140 moves the scroll
    // to 22. A tab wider than the room is shown from its start.
    if (showCurrent_ && current_ >= 0) {
        const int begin = starts_[size_t(current_)], end = starts_[size_t(current_) + 1];
        if (begin < scroll_)
            scroll_ = begin;
        else if (end > scroll_ + room)
            scroll_ = std::min(begin, end - room);
    }
    showCurrent_ = false;
    // Leaves no gap after the last tab: a total of 190 in a room of 118 scrolls to 72 at most.
    scroll_ = std::clamp(scroll_, 0, std::max(0, x - room));
    left_->setEnabled(scroll_ > 0);
    right_->setEnabled(scroll_ < x - room);
}

void TabRow::scrollTo(int pixels)
{
    // Settles a pending request to show the current tab first; otherwise the next layout would
    // override the place set here.
    layout();
    scroll_ = pixels;
    dirty_ = true;  // clamps the place and the arrows' states
    update();
}

void TabRow::scrollStep(int direction)
{
    layout();
    if (tabs_.empty()) return;
    // To the start of the tab before the first shown, or of the one after it.
    const size_t first =
        size_t(std::upper_bound(starts_.begin(), starts_.end() - 1, scroll_) - starts_.begin()) - 1;
    // first is the tab at the left edge. With starts 0, 60, 140 and scroll 72, a step left goes to
    // 60, the start of the tab that is cut off, and the next one to 0. A step right may aim past
    // the end; layout() clamps it.
    if (direction < 0)
        scrollTo(starts_[first] < scroll_ || first == 0 ? starts_[first] : starts_[first - 1]);
    else
        scrollTo(starts_[first + 1]);
}

QRect TabRow::tabRect(int index) const
{
    if (index < 0 || index >= count()) return {};
    layout();
    const QRect r(starts_[size_t(index)] - scroll_, 0, tabs_[size_t(index)].width, height_);
    // A tab that is partly in view gives its full rectangle, which may start left of 0; one wholly
    // out of view gives an empty one.
    return r.intersected(QRect(0, 0, visibleWidth(), height_)).isEmpty() ? QRect() : r;
}

int TabRow::tabAt(const QPoint& position) const
{
    layout();
    if (tabs_.empty() || position.y() < 0 || position.y() >= height_ || position.x() < 0 ||
        position.x() >= visibleWidth())
        return -1;
    const int x = position.x() + scroll_;
    // The total width is searched too, so a point after the last tab yields count() and ends as
    // -1.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), x);
    const int index = int(after - starts_.begin()) - 1;
    return index < count() ? index : -1;
}

QSize TabRow::sizeHint() const
{
    layout();
    return QSize(starts_.back(), height_);
}

// A minimum width of 0 lets the row shrink below its tabs, and the arrows then take over.
QSize TabRow::minimumSizeHint() const { return QSize(0, height_); }

void TabRow::paintEvent(QPaintEvent*)
{
    layout();
    QPainter p(this);
    const int room = visibleWidth();

    QStyleOptionTabBarBase base;
    base.initFrom(this);
    base.shape = QTabBar::RoundedNorth;
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    base.rect = QRect(0, height_ - overlap, width(), overlap);
    // Tells the style where the selected tab meets the base line.
    if (current_ >= 0) base.selectedTabRect = tabRect(current_);
    base.tabBarRect = QRect(0, 0, room, height_);
    style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &p, this);

    if (tabs_.empty()) return;
    // Keeps a tab that is cut off at the right from being painted into the arrows' space.
    p.setClipRect(0, 0, room, height_);
    const int first =
        int(std::upper_bound(starts_.begin(), starts_.end() - 1, scroll_) - starts_.begin()) - 1;
    const auto draw = [&](int i) {
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.shape = QTabBar::RoundedNorth;
        opt.text = tabs_[size_t(i)].text;
        opt.rect = QRect(starts_[size_t(i)] - scroll_, 0, tabs_[size_t(i)].width, height_);
        // initFrom copies the state of the row as a whole; selection and focus belong to the
        // current tab alone and are added below.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (i == current_) {
            opt.state |= QStyle::State_Selected;
            // The style draws the mark only when the window is used from the keyboard.
            if (parentWidget() && parentWidget()->hasFocus()) opt.state |= QStyle::State_HasFocus;
        }
        const int last = count() - 1;
        opt.position = last == 0   ? QStyleOptionTab::OnlyOneTab
                       : i == 0    ? QStyleOptionTab::Beginning
                       : i == last ? QStyleOptionTab::End
                                   : QStyleOptionTab::Middle;
        opt.selectedPosition = current_ == i - 1   ? QStyleOptionTab::PreviousIsSelected
                               : current_ == i + 1 ? QStyleOptionTab::NextIsSelected
                                                   : QStyleOptionTab::NotAdjacent;
        style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
    };
    // The chosen tab is drawn last: styles let it reach over its neighbours.
    for (int i = std::max(0, first); i < count() && starts_[size_t(i)] < scroll_ + room; ++i)
        if (i != current_) draw(i);
    if (current_ >= 0 && starts_[size_t(current_) + 1] > scroll_ &&
        starts_[size_t(current_)] < scroll_ + room)
        draw(current_);
}

void TabRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = tabAt(event->position().toPoint());
    // A press on the current tab, an arrow's space or the empty part reports nothing.
    if (index < 0 || index == current_) return;
    if (chosen) chosen(index);
}

void TabRow::wheelEvent(QWheelEvent* event)
{
    const QPoint turn = event->angleDelta();
    const int delta = std::abs(turn.x()) > std::abs(turn.y()) ? turn.x() : turn.y();
    // Without arrows there is nothing to scroll, so the event is left for the parent.
    if (delta == 0 || !left_->isVisible()) {
        event->ignore();
        return;
    }
    // One event moves by one tab, however large its delta.
    scrollStep(delta > 0 ? -1 : 1);
}

void TabRow::resizeEvent(QResizeEvent*)
{
    // The chosen tab stays in view when the row narrows.
    if (current_ >= 0) showCurrent_ = true;
    dirty_ = true;
}

void TabRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) remeasure();
    QWidget::changeEvent(event);
}
