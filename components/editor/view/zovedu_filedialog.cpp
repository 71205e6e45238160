// The buffer UI's file choosers over the desktop's file dialog.
#include "components/editor/view/zovedu_filedialog.h"
#include "components/editor/view/zovedu_session.h"

#include "platform/visual/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

bool TZoveduFileDialog::Execute()
{
    QFileDialog d(QApplication::activeWindow(), QString::fromStdString(Title));
    // The dialog drawn by the toolkit itself looks the same on every desktop (and in tests);
    // it never offers a read-only check box, so HideReadOnly holds as it is.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(forSaving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(forSaving_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const std::string filter = QtFileFilter(Filter);
    if (!filter.empty()) d.setNameFilter(QString::fromStdString(filter));
    if (!FileName.empty()) d.selectFile(QString::fromStdString(FileName));
    if (ZoveduSession().OnFileDialogShown)
        QTimer::singleShot(0, &d, [&d] {
            if (const auto& shown = ZoveduSession().OnFileDialogShown) shown(&d);
        });
    if (d.exec() != QDialog::Accepted) return false;
    const QStringList chosen = d.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = chosen.first().toStdString();
    return true;
}
