/*
 * Shows Qt file dialogs for open, folder and save requests and installs them as the program's
 * file-chooser handler. Each one returns the chosen paths, or an empty list when the dialog is
 * cancelled.
 */
#include "_shared_units/units/widgets/uFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

void SetFilters(QFileDialog &dialog, const TFileChooseRequest &request)
{
    QStringList filters;
    for (const TFileFilter &f : request.Filters)
        filters << FileFilterText(f);
    // Without filters the dialog keeps its own default filter.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
}

}  // namespace

QStringList ShowOpenFileDialog(const TFileChooseRequest &request, QWidget *parent)
{
    QFileDialog dialog(parent, request.Caption, request.Folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.FolderOnly) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        // A folder choice returns one path at most.
        return dialog.selectedFiles().mid(0, 1);
    }
    dialog.setFileMode(request.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    SetFilters(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QStringList ShowSaveFileDialog(const TFileChooseRequest &request, QWidget *parent)
{
    // A request that names no folder opens in the home folder, never in the program's
    // working folder.
    const QString folder = request.Folder.isEmpty() ? QDir::homePath() : request.Folder;
    QFileDialog dialog(parent, request.Caption, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    SetFilters(dialog, request);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    if (!request.FileName.isEmpty())
        dialog.selectFile(QDir(folder).filePath(request.FileName));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().mid(0, 1);
}

void InstallFileChooserHandler()
{
    SetFileChooserHandler(
        [](const TFileChooseRequest &request) {
            // Save requests get the save dialog and all others the open dialog; the active window,
            // which may be none, becomes the parent.
            return request.Save ? ShowSaveFileDialog(request, QApplication::activeWindow())
                                : ShowOpenFileDialog(request, QApplication::activeWindow());
        });
}
