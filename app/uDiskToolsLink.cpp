#include "app/uDiskToolsLink.h"

#include "disktools/uCreateImage.h"
#include "disktools/uCreateVirtualPartition.h"
#include "ui/uMain.h"

void InstallDiskTools(TfMain *Main)
{
    fCreateVirtualPartition = new TfCreateVirtualPartition(Main);
    Main->OpenSlots.CreateVirtualPartition = [](int aDriveNumber) {
        return fCreateVirtualPartition ? fCreateVirtualPartition->Execute(aDriveNumber) : -1;
    };
    fCreateImage = new TfCreateImage(Main);
    Main->OpenSlots.CreateImage = [](int aDriveNumber) {
        return fCreateImage && fCreateImage->Execute(aDriveNumber);
    };
}

void RemoveDiskTools()
{
    if (fMain) {
        fMain->OpenSlots.CreateVirtualPartition = nullptr;
        fMain->OpenSlots.CreateImage = nullptr;
    }
    fCreateVirtualPartition = nullptr;
    fCreateImage = nullptr;
}
