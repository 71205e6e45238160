// The row of tabs of a tab control, drawn by the style. Each tab's width is measured once, when
// its text is set, and the row is laid out only when it is drawn or clicked: adding, removing
// or renaming a tab costs the same with ten tabs as with ten thousand (QTabBar lays out every
// tab on each insertion, which made opening N documents take N^2 measurements).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;

class TabRow : public QWidget {
public:
    explicit TabRow(QWidget* parent);

    int count() const { return int(tabs_.size()); }
    QString tabText(int index) const;
    void insertTab(int index, const QString& text);
    void removeTab(int index);
    void setTabText(int index, const QString& text);
    void clear();
    int currentIndex() const { return current_; }
    // Selects the tab and scrolls it into view; the choice callback is not called.
    void setCurrentIndex(int index);
    // Where the tab is in the row's coordinates (empty when it is scrolled out of view).
    QRect tabRect(int index) const;
    int tabAt(const QPoint& position) const;
    // The height of a tab in the current font and style.
    int rowHeight() const { return height_; }
    // How many times the tabs' places were computed: once per drawing after a change at most.
    int layouts() const { return layouts_; }
    // A tab the person chose with the mouse (not the current one).
    std::function<void(int)> chosen;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    // Redraws the chosen tab's focus mark when the owning control gains or loses the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tab {
        QString text;
        int width;
    };
    int measure(const QString& text) const;
    int measureHeight() const;
    void remeasure();
    void changed();
    // Computes the tabs' places when they changed; the arrows show when the tabs do not fit.
    void layout() const;
    int visibleWidth() const;
    void scrollTo(int pixels);
    void scrollStep(int direction);
    std::vector<Tab> tabs_;
    // Where each tab begins, and the end of the last one; valid when dirty_ is false.
    mutable std::vector<int> starts_;
    mutable bool dirty_ = true;
    mutable int layouts_ = 0;
    mutable bool showCurrent_ = false;
    mutable int scroll_ = 0;
    int current_ = -1;
    int height_ = 0;
    QToolButton* left_;
    QToolButton* right_;
};
