#pragma once
// What the full wizard's pages ask of the main window: its drive groups, what its list shows,
// its Mount Image command, the partition search, the properties dialog and a found file's
// location. The program sets them when it makes the wizard; a page leaves out what is unset.
#include "engine/e_uWindowRequests.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

// What the main window's list shows when the wizard opens.
struct TMasterDriveView {
    bool ShowsDrives = false;         // a list of drives
    std::vector<int> SelectedDrives;  // the drives of its selected items
};

struct TMasterMainHooks {
    // The drive group (1 fixed volumes, 2 removable volumes, 3 disks, 4 found partitions,
    // 5 mounted images) and the six group headers with their counts.
    std::function<int(int aDriveNumber)> DriveGroupOf;
    std::function<std::array<QString, 6>()> DriveGroupHeaders;
    std::function<TMasterDriveView()> MainDriveView;
    std::function<void()> MountImage;
    // The lost-partition search for a drive; the partition the user chose, -1 for none.
    std::function<int(int aDriveNumber)> FindPartitions;
    std::function<bool(const TPropertiesInfo &Info)> ShowProperties;
    std::function<QString(int FileNumber)> FileLocation;
};
extern TMasterMainHooks MasterMainHooks;
