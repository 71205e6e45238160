// Long folders and file names shortened in their middle, where the start and the end say the
// most (the top folders and the file's own name).
#include "platform/visual/elide.h"

#include "platform/visual/forms_fit.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <vector>

std::string ElideMiddle(const QFont& Font, const std::string& Text, int Width)
{
    if (Text.empty() || FittingTextWidth(Font, Text) <= Width) return Text;
    const QString whole = QString::fromStdString(Text);
    // Where each character a person sees starts, and where the last one ends.
    std::vector<qsizetype> starts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    for (qsizetype at = 0; at >= 0; at = graphemes.toNextBoundary()) starts.push_back(at);
    const size_t count = starts.size() - 1;
    const auto kept = [&](size_t Keep) {
        const size_t head = (Keep + 1) / 2, tail = Keep / 2;
        return (whole.left(starts[head]) + QChar(0x2026) + whole.mid(starts[count - tail])).toStdString();
    };
    // Each character more can only make it wider: the most that fit, found by halving.
    size_t lo = 0, hi = count - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (FittingTextWidth(Font, kept(mid)) <= Width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return kept(lo);
}
