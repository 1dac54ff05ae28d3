/*
 * Creates the disk tools' dialogs and the hex viewer, passing the main window to each constructor,
 * and stores each in its global pointer. It then fills the main window's OpenSlots with lambdas
 * that read those pointers at call time and check them for null. RemoveDiskTools empties the slots
 * and the pointers again, so a slot called after that does nothing and returns -1 or false.
 */
#include "app/uDiskToolsLink.h"

#include "disktools/uCreateImage.h"
#include "disktools/uCreateVirtualPartition.h"
#include "disktools/uFindPartitions.h"
#include "disktools/uHexViewer.h"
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
        // Returns false when no dialog exists, otherwise the result of Execute converted to bool.
        return fCreateImage && fCreateImage->Execute(aDriveNumber);
    };
    fHexViewer = new TfHexViewer(Main);
    // Main is captured by pointer, so the main window has to outlive any properties request from
    // the hex viewer.
    fHexViewer->OnShowProperties = [Main](const TPropertiesInfo &Info) { return Main->ShowPropertiesForm(Info); };
    Main->OpenSlots.HexViewerColors = [](bool VistaStyle) {
        if (fHexViewer)
            fHexViewer->ChangeColors(VistaStyle);
    };
    Main->OpenSlots.HexViewer = [](const THexViewerInfo &Info) {
        if (fHexViewer)
            fHexViewer->Execute(Info);
    };
    Main->OpenSlots.HexViewerSettings = [] {
        if (fHexViewer)
            fHexViewer->ApplySettings(false);
    };
}

void RemoveDiskTools()
{
    if (fMain) {
        fMain->OpenSlots.CreateVirtualPartition = nullptr;
        fMain->OpenSlots.CreateImage = nullptr;
        fMain->OpenSlots.FindPartitions = nullptr;
        fMain->OpenSlots.HexViewer = nullptr;
        fMain->OpenSlots.HexViewerSettings = nullptr;
        fMain->OpenSlots.HexViewerColors = nullptr;
    }
    fHexViewer = nullptr;
    fCreateVirtualPartition = nullptr;
    fCreateImage = nullptr;
    fFindPartitions = nullptr;
}
