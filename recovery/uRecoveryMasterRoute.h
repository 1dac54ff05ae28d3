#pragma once
// Where the recovery wizard's Next and Back lead from each page, as a pure function of the
// page and the choices made, so that every row can be checked without a window.
//
// Pages: 0 welcome, 1 drive, 2 analysis type, 3 file types, 4 file options, 5 re-analysis,
// 6 results, 7 recovery type, 8 finish, 10 save options, 11 save progress, 12 burner,
// 13 burn options, 14 tracks, 15 file selection, 16 burn or image writing, 17 image options,
// 18 to 22 FTP options, files, connection, client and upload.
enum TRecoverType : int { rtSaveToHardDisk, rtBurnToCD_DVD, rtCreateISO, rtUploadFTP };

struct TRouteState {
    bool FullMaster = false;
    TRecoverType RecoverType = rtSaveToHardDisk;
    bool HasAnalysisInfo = false;  // page 2: the drive has analysis information
    bool HaveMultisession = false; // page 13: a further session is possible
    bool IsISO = false;            // pages 15 and 16 write an image file, not a disc
    int MasterResultBackPage = 4;
};

// The page Next shows after a passed check of Page; -1: the wizard closes; Page itself: the
// page stays (a long step or its cancel question runs there).
int NextPage(int Page, const TRouteState &State);
// The page Back shows; Page itself when Back does nothing.
int BackPage(int Page, const TRouteState &State);
// The help topic of a page.
const char *PageHelpTopic(int Page, bool IsISO);
