#include "app/uDiskToolsLink.h"

#include "disktools/uCreateVirtualPartition.h"
#include "ui/uMain.h"

void InstallDiskTools(TfMain *Main)
{
    fCreateVirtualPartition = new TfCreateVirtualPartition(Main);
    Main->OpenSlots.CreateVirtualPartition = [](int aDriveNumber) {
        return fCreateVirtualPartition ? fCreateVirtualPartition->Execute(aDriveNumber) : -1;
    };
}

void RemoveDiskTools()
{
    if (fMain) {
        fMain->OpenSlots.CreateVirtualPartition = nullptr;
    }
    fCreateVirtualPartition = nullptr;
}
