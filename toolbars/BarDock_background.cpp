// Backgrounds of docks: a bitmap tiled behind the rows (and, when asked, behind the toolbars).
#include "toolbars/BarDock.h"

#include <QPainter>

// Keeps a bitmap and paints it tiled over any rectangle a dock asks for. The setters end in
// changed(), which drops the cached pixmap and calls the registered handlers, and the next Draw
// builds the pixmap again. With an empty bitmap UsingBackground is false and Draw paints nothing.
QOR_IMPLEMENT_CLASS(TBarBasicBackground, TComponent, "Bardock") {}
QOR_IMPLEMENT_CLASS(TBarBackground, TBarBasicBackground, "Bardock") {}

TBarBackground::TBarBackground(TComponent* AOwner) : TBarBasicBackground(AOwner), bitmap_(new TBitmap) {}

TBarBackground::~TBarBackground() { delete bitmap_; }

void TBarBackground::changed()
{
    // The cache goes first, so a handler that draws at once gets the new look. The handlers run
    // from a copy of the list, which lets one of them register or unregister during the loop.
    prepared_ = QPixmap();
    std::vector<TNotifyEvent> list = changes_;
    for (TNotifyEvent& e : list)
        if (e) e(this);
}

void TBarBackground::SetBitmap(TBitmap* Value)
{
    if (Value)
        bitmap_->Assign(Value);
    else
        bitmap_->SetSize(0, 0);
    changed();
}

void TBarBackground::SetBkColor(TColor Value)
{
    if (Value == bkColor_) return;
    bkColor_ = Value;
    // An opaque bitmap is drawn without this colour, so its cache stays valid.
    if (transparent_) changed();
}

void TBarBackground::SetTransparent(bool Value)
{
    if (Value == transparent_) return;
    transparent_ = Value;
    changed();
}

void TBarBackground::SysColorChanged()
{
    // The high bit marks a colour that names a system colour; its real value was fixed into
    // prepared_ and has to be looked up again.
    if (transparent_ && (uint32_t(bkColor_) & 0x80000000u)) changed();
}

bool TBarBackground::UsingBackground() const { return bitmap_->GetWidth() > 0 && bitmap_->GetHeight() > 0; }

void TBarBackground::RegisterChanges(TNotifyEvent Proc)
{
    // A handler registered twice is still called once per change.
    for (const TNotifyEvent& e : changes_)
        if (static_cast<const TMethod&>(e) == static_cast<const TMethod&>(Proc)) return;
    changes_.push_back(Proc);
}

void TBarBackground::UnregisterChanges(TNotifyEvent Proc)
{
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [&](const TNotifyEvent& e) {
                                      return static_cast<const TMethod&>(e) ==
                                             static_cast<const TMethod&>(Proc);
                                  }),
                   changes_.end());
}

void TBarBackground::Draw(QPainter* Painter, const TRect& DrawRect)
{
    if (!UsingBackground() || IsRectEmpty(DrawRect)) return;
    if (prepared_.isNull()) {
        QImage img = bitmap_->Image().convertToFormat(QImage::Format_ARGB32);
        if (transparent_) {
            // The colour of the bottom-left pixel lets the background colour through.
            QRgb key = img.pixel(0, img.height() - 1);
            QImage out(img.size(), QImage::Format_ARGB32);
            out.fill(ToQColor(bkColor_));
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != key) out.setPixel(x, y, img.pixel(x, y));
            img = out;
        }
        prepared_ = QPixmap::fromImage(img);
    }
    QRect r(DrawRect.Left, DrawRect.Top, DrawRect.Width(), DrawRect.Height());
    Painter->drawTiledPixmap(r, prepared_);
}
