// The standard buttons of the library's dialogs and the size of a check box.
#include "components/base/visual/zccommon_stdbuttons.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

void UpdateStandardButtons(TButton* OkButton, TButton* CancelButton, TButton* HelpButton)
{
    HelpButton->SetVisible(boolShowHelpButton);
    if (!boolShowHelpButton) {
        OkButton->SetLeft(CancelButton->GetLeft());
        CancelButton->SetLeft(HelpButton->GetLeft());
    }
    OkButton->SetCaption("OK");
    CancelButton->SetCaption("Cancel");
    HelpButton->SetCaption("&Help");
}

namespace {
struct CheckSize {
    int width;
    int height;
};

// The classic box, for a caller that asks before the application (and its style) exists.
const CheckSize kFallbackCheckSize{13, 13};

CheckSize checkSize()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return kFallbackCheckSize;
    // The style's indicator is the box a check box draws; never 0, so callers may divide.
    static const CheckSize size = [] {
        QStyle* style = QApplication::style();
        return CheckSize{std::max(1, style->pixelMetric(QStyle::PM_IndicatorWidth)),
                         std::max(1, style->pixelMetric(QStyle::PM_IndicatorHeight))};
    }();
    return size;
}
}  // namespace

int DefaultCheckWidth() { return checkSize().width; }
int DefaultCheckHeight() { return checkSize().height; }
