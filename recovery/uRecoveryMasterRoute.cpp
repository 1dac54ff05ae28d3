/*
 * Maps each wizard page to the page Next and Back lead to, reading only the route state. Next
 * branches at the options page on whether the drive has analysis information, and at the
 * recovery-type page on the chosen output. Back leads to fixed pages except where the state
 * decides. Pages not listed map to themselves, so Next and Back do nothing there.
 */
#include "recovery/uRecoveryMasterRoute.h"

int NextPage(int Page, const TRouteState &s)
{
    switch (Page) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    // Example: without analysis information, options page 4 goes straight to results page 6 and
    // skips re-analysis page 5.
    case 4: return s.HasAnalysisInfo ? 5 : 6;
    case 5: return 6;
    case 6: return 7;
    case 7:
        switch (s.RecoverType) {
        case rtBurnToCD_DVD: return 12;
        case rtCreateISO: return 17;
        case rtUploadFTP: return 18;
        // Saving to a hard disk, and any other value, goes to the save options.
        default: return 10;
        }
    case 8: return -1;
    case 10: return 11;
    case 11: return 11;  // Next cancels the running save
    case 12: return 13;
    case 13: return s.HaveMultisession ? 14 : 15;
    case 14: return 15;
    case 15: return 16;
    case 16: return -1;
    case 17: return 15;
    case 18: return 19;
    case 19: return 20;
    case 20: return 21;
    case 21: return 22;
    case 22: return -1;
    default: return Page;
    }
}

int BackPage(int Page, const TRouteState &s)
{
    switch (Page) {
    case 1: case 2: case 3: case 4: case 5: return Page - 1;
    case 6: return s.MasterResultBackPage;
    // Back from the recovery type leads to the results only in a full run; otherwise Back does
    // nothing there.
    case 7: return s.FullMaster ? 6 : 7;
    // The closing pages of every output lead back to the drive page in a full run and to the
    // recovery type otherwise.
    case 8: case 16: case 22: return s.FullMaster ? 1 : 7;
    case 10: case 12: case 17: case 18: return 7;
    case 13: return 12;
    case 14: return 13;
    // The file selection goes back to whichever page led to it: the image options when writing an
    // image, the tracks page when a further session was possible, and the burn options otherwise.
    case 15: return s.IsISO ? 17 : s.HaveMultisession ? 14 : 13;
    case 19: return 18;
    case 20: return 19;
    case 21: return 20;
    default: return Page;
    }
}

const char *PageHelpTopic(int Page, bool IsISO)
{
    // Page 15 serves both burning and image writing, so only its topic depends on IsISO; any page
    // without a topic of its own gets the general one.
    switch (Page) {
    case 0: return "master_introduction.htm";
    case 1: return "master_choose_drive.htm";
    case 2: return "master_analyse_type.htm";
    case 3: return "master_file_types.htm";
    case 4: return "master_options.htm";
    case 5: return "master_reanalyse.htm";
    case 6: return "master_result.htm";
    case 10: return "rec_hard_disk.htm";
    case 12: return "rec_burn_select_device.htm";
    case 13: return "rec_burn_options.htm";
    case 14: return "rec_burn_multisession.htm";
    case 15: return IsISO ? "rec_iso_file_selection.htm" : "rec_burn_file_selection.htm";
    case 17: return "rec_iso_options.htm";
    case 18: return "rec_ftp_rec_options.htm";
    case 19: return "rec_ftp_file_selection.htm";
    case 20: return "rec_ftp_options.htm";
    case 21: return "rec_ftp_client.htm";
    default: return "rec.htm";
    }
}
