// The clipboard, with text and named formats held together.
#include "platform/visual/clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <map>
#include <mutex>

namespace {

// Gathers text and named formats into one QMimeData and hands it to Qt's clipboard as a whole.
// Format ids are turned into MIME names through one shared table, and a setter whose id is not in
// it does nothing. Opens nest: the first one creates the pending data and the matching last Close
// commits it. The reading methods ask the system clipboard directly, so they do not see data that
// is still pending. Without a QGuiApplication, reads come back empty and a commit frees its data.
struct Formats {
    std::map<std::string, uint32_t> byName;
    std::map<uint32_t, std::string> mime;
    uint32_t next = 0xC000;
};

Formats& formats()
{
    // The table is built on first use and never deleted, so it stays usable while static objects
    // are being destroyed.
    static Formats* f = [] {
        auto* f = new Formats;
        f->mime[CF_TEXT] = "text/plain";
        f->mime[CF_UNICODETEXT] = "text/plain";
        f->mime[CF_HDROP] = "text/uri-list";
        return f;
    }();
    return *f;
}

QClipboard* board()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

QString mimeOf(uint32_t format)
{
    auto& m = formats().mime;
    auto it = m.find(format);
    return it == m.end() ? QString() : QString::fromStdString(it->second);
}

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& Name)
{
    Formats& f = formats();
    std::string key;
    // Names differing only in ASCII case share an id: the first new name gets 0xC000, the next
    // 0xC001. The cast matters because tolower is undefined for negative char values.
    for (char c : Name) key += char(std::tolower(static_cast<unsigned char>(c)));
    auto it = f.byName.find(key);
    if (it != f.byName.end()) return it->second;
    uint32_t id = f.next++;
    f.byName[key] = id;
    f.mime[id] = key == "rich text format" ? std::string("text/rtf") : "application/x-qor-" + key;
    return id;
}

TClipboard* Clipboard()
{
    static TClipboard c;
    return &c;
}

void TClipboard::Open()
{
    if (openCount_++ == 0) pending_ = new QMimeData;
}

void TClipboard::Close()
{
    // A Close without an Open is ignored, which keeps the count from going negative.
    if (openCount_ == 0) return;
    if (--openCount_ == 0) commit();
}

void TClipboard::commit()
{
    auto* data = static_cast<QMimeData*>(pending_);
    // The pointer is dropped first because ownership ends here: setMimeData takes the object, and
    // without a clipboard it is deleted.
    pending_ = nullptr;
    if (!data) return;
    if (QClipboard* b = board())
        b->setMimeData(data);
    else
        delete data;
}

void TClipboard::Clear()
{
    // Inside an Open only the pending data is emptied; the system clipboard keeps its content
    // until the commit.
    if (pending_) {
        static_cast<QMimeData*>(pending_)->clear();
        return;
    }
    if (QClipboard* b = board()) b->clear();
}

std::string TClipboard::GetAsText() const
{
    QClipboard* b = board();
    return b ? b->text().toStdString() : std::string();
}

void TClipboard::SetFormat(uint32_t Format, const std::string& Data)
{
    QString mime = mimeOf(Format);
    if (mime.isEmpty()) return;
    // This pair makes a lone call commit at once. Inside SetAsText the count goes 1, 2, 1, 0, so
    // only the outer Close commits.
    Open();
    auto* data = static_cast<QMimeData*>(pending_);
    if (mime == "text/plain")
        data->setText(QString::fromStdString(Data));
    else
        data->setData(mime, QByteArray(Data.data(), qsizetype(Data.size())));
    Close();
}

void TClipboard::SetAsText(const std::string& Value)
{
    Open();
    // Drops whatever an enclosing Open had gathered so far, so the text stands alone.
    static_cast<QMimeData*>(pending_)->clear();
    SetFormat(CF_TEXT, Value);
    Close();
}

void TClipboard::SetTextAndRichText(const std::string& Text, const std::string& Rtf)
{
    Open();
    static_cast<QMimeData*>(pending_)->clear();
    SetFormat(CF_TEXT, Text);
    SetFormat(RegisterClipboardFormat("Rich Text Format"), Rtf);
    Close();
}

bool TClipboard::HasFormat(uint32_t Format) const
{
    QClipboard* b = board();
    const QMimeData* d = b ? b->mimeData() : nullptr;
    QString mime = mimeOf(Format);
    if (!d || mime.isEmpty()) return false;
    if (mime == "text/plain") return d->hasText();
    if (mime == "text/uri-list") return d->hasUrls();
    return d->hasFormat(mime);
}

std::string TClipboard::GetFormat(uint32_t Format) const
{
    QClipboard* b = board();
    const QMimeData* d = b ? b->mimeData() : nullptr;
    QString mime = mimeOf(Format);
    if (!d || mime.isEmpty()) return std::string();
    if (mime == "text/plain") return d->text().toStdString();
    QByteArray a = d->data(mime);
    return std::string(a.constData(), size_t(a.size()));
}

bool TClipboard::IsOwner() const
{
    QClipboard* b = board();
    return b && b->ownsClipboard();
}
