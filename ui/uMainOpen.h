#pragma once
// The windows that the program's other subsystems build, as the main window opens them: the
// recovery wizard, the properties dialog, the lost-partition search, the virtual-partition and
// image dialogs, the hex viewer and the full-window preview. The code that creates each window
// at start-up sets its slot; a slot left unset opens nothing. The main window's routines
// (TfMain::ShowRecoveryMaster, ShowPropertiesForm, ...) call them and do around them what the
// window itself must do before and after a modal window; the commands build the requests.
#include "engine/e_uWindowRequests.h"

#include <QString>
#include <functional>

struct TMainOpenSlots {
    // Shows the recovery wizard modally: FullMaster starts at the drive choice, otherwise the
    // wizard recovers the selection Sender names.
    std::function<void(TRecoverySender Sender, bool FullMaster)> RecoveryMaster;
    // Shows the properties dialog modally; true when it closed with OK.
    std::function<bool(const TPropertiesInfo &Info)> Properties;
    // Shows the image dialog for a drive modally; true when an image was made.
    std::function<bool(int aDriveNumber)> CreateImage;
    // Shows the lost-partition search for a drive modally; the found partition the user chose,
    // -1 for none.
    std::function<int(int aDriveNumber)> FindPartitions;
    // Shows the virtual-partition dialog for a drive modally; the new drive, -1 for none.
    std::function<int(int aDriveNumber)> CreateVirtualPartition;
    // Shows the hex viewer modally.
    std::function<void(const THexViewerInfo &Info)> HexViewer;
    // Puts the hex viewer's panel states back into the settings before they are written.
    std::function<void()> HexViewerSettings;
    // Gives the hex viewer the colour scheme the main window has chosen.
    std::function<void(bool VistaStyle)> HexViewerColors;
    // Lets the main window's preview prepare, shows the file in the full-window preview
    // modally and clears that preview afterwards.
    std::function<void(int FileNumber, bool IsRecoveryListPreview)> PreviewFullWindow;
};

// The path shown as a found entry's location: for the entries of the system folders (Desktop,
// My Documents, My Music, My Pictures, My Video) their own folder on this machine, for any
// other entry the folder that holds it (GetFileLocation); empty for a wrong number.
QString GetFilePathByIndex(int FileNumber);
