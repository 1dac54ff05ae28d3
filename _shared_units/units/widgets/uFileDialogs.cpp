#include "_shared_units/units/widgets/uFileDialogs.h"

#include <QApplication>
#include <QFileDialog>

QStringList ShowOpenFileDialog(const TFileChooseRequest &request, QWidget *parent)
{
    QFileDialog dialog(parent, request.Caption, request.Folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList filters;
    for (const TFileFilter &f : request.Filters)
        filters << FileFilterText(f);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void InstallFileChooserHandler()
{
    SetFileChooserHandler(
        [](const TFileChooseRequest &request) { return ShowOpenFileDialog(request, QApplication::activeWindow()); });
}
