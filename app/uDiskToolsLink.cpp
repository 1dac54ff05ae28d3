#include "app/uDiskToolsLink.h"

#include "disktools/uCreateImage.h"
#include "disktools/uCreateVirtualPartition.h"
#include "disktools/uFindPartitions.h"
#include "ui/uMain.h"

void InstallDiskTools(TfMain *Main)
{
    fCreateVirtualPartition = new TfCreateVirtualPartition(Main);
    Main->OpenSlots.CreateVirtualPartition = [](int aDriveNumber) {
        return fCreateVirtualPartition ? fCreateVirtualPartition->Execute(aDriveNumber) : -1;
    };
    fFindPartitions = new TfFindPartitions(Main);
    Main->OpenSlots.FindPartitions = [](int aDriveNumber) {
        return fFindPartitions ? fFindPartitions->Execute(aDriveNumber) : -1;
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
        fMain->OpenSlots.FindPartitions = nullptr;
    }
    fCreateVirtualPartition = nullptr;
    fCreateImage = nullptr;
    fFindPartitions = nullptr;
}
