// The desktop's clipboard as the editor's buffers see it: plain text, and whether this program
// put it there (a column block is pasted as a column only then).
#include "components/editor/view/zovedu_sysclip.h"

#include "components/editor/buffer/zcstring_ui.h"
#include "components/editor/view/zovedu_session.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

class TQtMemoClipboard : public TMemoClipboard {
public:
    TQtMemoClipboard()
    {
        changed_ = QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [this] {
            if (!settingOwn_) ownText_ = false;
            NotifyChanged();
        });
    }
    // The session that installed it ends: the desktop's clipboard outlives it.
    ~TQtMemoClipboard() override { QObject::disconnect(changed_); }
    TQtMemoClipboard(const TQtMemoClipboard&) = delete;
    TQtMemoClipboard& operator=(const TQtMemoClipboard&) = delete;
    bool HasText() override
    {
        const QMimeData* m = QApplication::clipboard()->mimeData();
        return m && m->hasText();
    }
    std::string GetText() override { return QApplication::clipboard()->text().toStdString(); }
    void SetText(const std::string& Text) override
    {
        settingOwn_ = true;
        ownText_ = true;
        QApplication::clipboard()->setText(QString::fromStdString(Text));
        settingOwn_ = false;
    }
    void Empty() override
    {
        settingOwn_ = true;
        ownText_ = true;
        QApplication::clipboard()->clear();
        settingOwn_ = false;
    }
    bool OwnedByThisProgram() override { return ownText_; }
    void OwnChange(const std::function<void()>& F)
    {
        const bool was = settingOwn_;
        settingOwn_ = true;
        ownText_ = true;
        try {
            F();
        } catch (...) {
            settingOwn_ = was;
            throw;
        }
        settingOwn_ = was;
    }

private:
    QMetaObject::Connection changed_;
    bool ownText_ = false;
    bool settingOwn_ = false;
};

// The desktop's clipboard of the current session, installed once a view needs it.
TQtMemoClipboard* qtClipboard() { return static_cast<TQtMemoClipboard*>(ZoveduSession().QtClipboard.get()); }

}  // namespace

void ZoveduInstallSystemClipboard()
{
    TZoveduSession& z = ZoveduSession();
    if (z.QtClipboard || !QApplication::instance()) return;
    z.QtClipboard = std::make_unique<TQtMemoClipboard>();
    SetMemoClipboard(z.QtClipboard.get());
}

void ZoveduOwnClipboardChange(const std::function<void()>& F)
{
    ZoveduInstallSystemClipboard();
    if (TQtMemoClipboard* c = qtClipboard())
        c->OwnChange(F);
    else
        F();
}
