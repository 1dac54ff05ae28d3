#pragma once
// The main window over the fake machine, for suites that look at its drive map. The window
// loads the interface language: the suites after these find none, as before them.
#include "tests/ui/WindowOnFakeMachine.h"
#include "ui/uDiskManager.h"

class DriveMapWindow : public WindowOnFakeMachine {
protected:
    void TearDown() override
    {
        WindowOnFakeMachine::TearDown();
        for (const auto *sections : {&CommonLanguageSections(), &MainLanguageSections()})
            for (TLanguageTexts *texts : *sections)
                texts->Clear();
    }

    TfrDiskManager *Map() const { return static_cast<TfrDiskManager *>(w->frDiskManager); }
};
