// Glyphs of the menus and toolbars from the icon theme, with drawn stand-ins.
#include "editor/main/icons.h"

#include "platform/visual/graphics.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

const int GlyphSize = 16;
const TColor MaskColor = clFuchsia;

// A drawn stand-in: a sheet of paper for document commands, a coloured disc for the rest,
// each marked with the first letter of the name's last word, so buttons stay told apart.
QImage drawnGlyph(const std::string& IconName)
{
    QImage img(GlyphSize, GlyphSize, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool document = IconName.rfind("document-", 0) == 0;
    const size_t dash = IconName.find_last_of('-');
    const char letter = char(std::toupper(static_cast<unsigned char>(
        IconName.empty() ? '?' : IconName[dash == std::string::npos ? 0 : dash + 1])));
    uint32_t hash = 2166136261u;
    for (char c : IconName) hash = (hash ^ uint8_t(c)) * 16777619u;
    const QColor tone = QColor::fromHsv(int(hash % 360), 150, 170);
    if (document) {
        QPainterPath sheet;
        sheet.moveTo(3, 1);
        sheet.lineTo(10, 1);
        sheet.lineTo(13, 4);
        sheet.lineTo(13, 15);
        sheet.lineTo(3, 15);
        sheet.closeSubpath();
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.setPen(tone.darker(130));
    } else {
        p.setPen(tone.darker(140));
        p.setBrush(tone);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::white);
    }
    QFont f("DejaVu Sans");
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 2, GlyphSize, GlyphSize - 2), Qt::AlignCenter, QString(QChar(letter)));
    return img;
}

}  // namespace

int AddThemeGlyph(TImageList* List, const std::string& IconName)
{
    QImage img;
    // Without a desktop (a plain X server, a window manager that sets no theme) the
    // freedesktop names are looked up in the Adwaita theme the program installs with. Qt keeps
    // the theme chain of its first lookup (a message box's icon may come first), and only a
    // new theme name makes it read the chain again: a fallback name alone would go unseen.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
        QIcon::setFallbackThemeName("Adwaita");
        QIcon::setThemeName("Adwaita");
    }
    const QIcon icon = QIcon::fromTheme(QString::fromStdString(IconName));
    if (!icon.isNull()) img = icon.pixmap(GlyphSize, GlyphSize).toImage();
    if (img.isNull() || img.width() == 0) img = drawnGlyph(IconName);
    img = img.convertToFormat(QImage::Format_ARGB32).scaled(GlyphSize, GlyphSize);
    // The list keeps a mask colour, not an alpha channel: the glyph goes onto that colour, and
    // what was half transparent is decided one way or the other.
    TBitmap bmp;
    bmp.SetSize(GlyphSize, GlyphSize);
    QImage& out = bmp.Image();
    const QRgb mask = qRgb(255, 0, 255);
    for (int y = 0; y < GlyphSize; ++y)
        for (int x = 0; x < GlyphSize; ++x) {
            const QRgb c = img.pixel(x, y);
            out.setPixel(x, y, qAlpha(c) < 96 ? mask : qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    return List->AddMasked(&bmp, MaskColor);
}
