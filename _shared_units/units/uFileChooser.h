#pragma once
// Every file the user picks in an open or save dialog goes through ChooseFilesToOpen or
// ChooseFileToSave, so tests can answer without a modal dialog, as AskUser does for message
// boxes (uMessages.h).
// The widgets layer installs a QFileDialog-based handler at start-up; until then, and in
// tests that install nothing, the dialog counts as cancelled.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One line of the dialog's type list: its caption and the name patterns it shows ("*.img").
struct TFileFilter {
    QString Name;
    QStringList Patterns;
};

struct TFileChooseRequest {
    QString Caption;                  // empty: the product caption
    QString Folder;                   // where the dialog opens
    std::vector<TFileFilter> Filters;  // the first one is chosen when the dialog opens
    bool Multiple = false;            // several files may be picked at once
    bool Save = false;                // a file to write: the dialog asks before it replaces one
    QString FileName;                 // save: the name the dialog proposes
    QString DefaultSuffix;            // save: given to a name chosen without one ("dai")
    bool FolderOnly = false;          // a folder is chosen, not a file
};

// The chosen files (absolute paths), in the order given; empty when the user cancelled.
using TFileChooserHandler = std::function<QStringList(const TFileChooseRequest &)>;

// Installs the handler (nullptr restores "cancelled"); returns the previous one.
TFileChooserHandler SetFileChooserHandler(TFileChooserHandler handler);

// Shows the request through the installed handler.
QStringList ChooseFilesToOpen(const TFileChooseRequest &request);

// Shows the request as a save dialog; the chosen file (absolute path, with DefaultSuffix
// when it was chosen without a suffix), or empty when the user cancelled.
QString ChooseFileToSave(const TFileChooseRequest &request);

// Shows the request as a folder choice; the chosen folder (absolute path), or empty when the
// user cancelled.
QString ChooseFolder(const TFileChooseRequest &request);

// The filter line as Qt's file dialogs take it: "Disk images (*.dsk *.vmdk)".
QString FileFilterText(const TFileFilter &filter);

// The filters of a language text written "Name|*.a;*.b|Name|*.*": pairs of a caption and its
// patterns. A caption that already ends in its patterns in brackets loses them (the dialog
// adds them again); "*.*" stands for every file. An unpaired last caption is dropped.
std::vector<TFileFilter> ParseFileFilters(const QString &text);
