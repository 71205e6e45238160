// The desktop's folder chooser behind TZcPathDialog and QueryDir.
#include "components/base/visual/zccommon_pathdialog.h"

#include "platform/visual/controls.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

// Shows a Qt file dialog as the folder chooser and registers it for the rest of the program.
// Choose runs the dialog modally and keeps a pointer to it while it is open, so that Select can
// move that same dialog to another folder.
std::function<void(QFileDialog*)> OnFolderDialogShown;

namespace {

class QtFolderChooser : public TZcFolderChooser {
public:
    bool Choose(TZcPathDialog* Dialog, const std::string& Start, std::string& Folder) override
    {
        QWidget* parent = nullptr;
        if (TWinControl* c = Dialog->ParentWnd ? FindControl(Dialog->ParentWnd) : nullptr)
            parent = c->WidgetIfAllocated();
        if (!parent) parent = QApplication::activeWindow();
        QFileDialog d(parent, QString::fromStdString(Dialog->GetTitle()));
        // The dialog drawn by the toolkit looks the same on every desktop and in tests.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        d.setDirectory(QString::fromStdString(Start));
        shown_ = &d;
        // The zero timer fires only once exec runs its event loop, so the hook can fill in and
        // close a dialog that is already modal.
        if (OnFolderDialogShown) QTimer::singleShot(0, &d, [&d] { OnFolderDialogShown(&d); });
        const bool accepted = d.exec() == QDialog::Accepted;
        shown_ = nullptr;
        if (!accepted) return false;
        const QStringList chosen = d.selectedFiles();
        if (chosen.isEmpty()) return false;
        Folder = chosen.first().toStdString();
        return true;
    }
    void Select(const std::string& Folder) override
    {
        // Outside Choose the pointer is null and the call does nothing.
        if (shown_) shown_->setDirectory(QString::fromStdString(Folder));
    }

private:
    QPointer<QFileDialog> shown_;
};

}  // namespace

void InstallFolderChooser()
{
    static QtFolderChooser chooser;
    // A chooser set earlier is kept, whoever set it.
    if (!FolderChooser()) SetFolderChooser(&chooser);
}
