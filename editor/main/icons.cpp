// Glyphs of the menus and toolbars from the icon theme, with drawn stand-ins.
#include "editor/main/icons.h"

#include "platform/visual/graphics.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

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

// The list keeps a mask colour, not an alpha channel: the image goes onto that colour, and
// what was half transparent is decided one way or the other.
int addMasked(TImageList* List, const QImage& Image)
{
    TBitmap bmp;
    bmp.SetSize(Image.width(), Image.height());
    QImage& out = bmp.Image();
    const QRgb mask = qRgb(255, 0, 255);
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) {
            const QRgb c = Image.pixel(x, y);
            out.setPixel(x, y, qAlpha(c) < 96 ? mask : qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    return List->AddMasked(&bmp, MaskColor);
}

}  // namespace

const QColor ResultImageColors[5] = {QColor(0xD0, 0x28, 0x28), QColor(0xF0, 0xA8, 0x00),
                                     QColor(0x28, 0x60, 0xC8), QColor(0x98, 0x98, 0x98),
                                     QColor(0x90, 0x90, 0x90)};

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
    return addMasked(List, img.convertToFormat(QImage::Format_ARGB32).scaled(GlyphSize, GlyphSize));
}

void AddResultImages(TImageList* List)
{
    const int size = List->GetWidth();
    const qreal s = size;
    // Below this the signs inside the shapes would be a smudge: the shapes and colours alone
    // tell the kinds apart.
    const bool signs = size >= 10;
    auto draw = [&](auto Paint) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        Paint(p);
        p.end();
        addMasked(List, img);
    };
    const QRectF disc(0.5, 0.5, s - 1, s - 1);
    // Errors: a red disc with a white cross.
    draw([&](QPainter& p) {
        p.setPen(QColor(0x90, 0x10, 0x10));
        p.setBrush(ResultImageColors[0]);
        p.drawEllipse(disc);
        if (!signs) return;
        p.setPen(QPen(Qt::white, s / 7));
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    });
    // Warnings: an amber triangle with a dark bar.
    draw([&](QPainter& p) {
        const QPointF corners[] = {{s / 2, 0.5}, {s - 0.5, s - 0.5}, {0.5, s - 0.5}};
        p.setPen(QColor(0x90, 0x60, 0x00));
        p.setBrush(ResultImageColors[1]);
        p.drawPolygon(corners, 3);
        if (!signs) return;
        p.setPen(QPen(Qt::black, s / 8));
        p.drawLine(QPointF(s / 2, s * 0.38), QPointF(s / 2, s * 0.66));
        p.drawPoint(QPointF(s / 2, s * 0.82));
    });
    // Messages: a blue disc with a white stroke.
    draw([&](QPainter& p) {
        p.setPen(QColor(0x10, 0x30, 0x80));
        p.setBrush(ResultImageColors[2]);
        p.drawEllipse(disc);
        if (!signs) return;
        p.setPen(QPen(Qt::white, s / 7));
        p.drawPoint(QPointF(s / 2, s * 0.28));
        p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.75));
    });
    // Comments: a grey speech bubble.
    draw([&](QPainter& p) {
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(ResultImageColors[3]);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(0.5, 0.5, s - 1, s * 0.7), s / 5, s / 5);
        QPolygonF tail;
        tail << QPointF(s * 0.25, s * 0.6) << QPointF(s * 0.25, s - 0.5) << QPointF(s * 0.55, s * 0.6);
        bubble.addPolygon(tail);
        p.drawPath(bubble.simplified());
    });
    // None: an empty ring.
    draw([&](QPainter& p) {
        p.setPen(QPen(ResultImageColors[4], std::max<qreal>(1, s / 8)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(s / 8, s / 8, -s / 8, -s / 8));
    });
}
