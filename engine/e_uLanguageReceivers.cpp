/*
 * Registers three engine-level language hooks so the drive list, the found-file list and the
 * folder tree update themselves.
 */
#include "engine/e_uLanguageReceivers.h"

#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"

void InstallLanguageReceivers()
{
    // Later calls return at once, so each hook is added only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    AddChangeLanguageHook([] { Drives.UpdateLanguage(); }, LanguageHookEngine);
    AddChangeLanguageHook([] { Files.UpdateLanguage(); }, LanguageHookEngine);
    AddChangeLanguageHook([] { Folders.UpdateLanguage(); }, LanguageHookEngine);
}
