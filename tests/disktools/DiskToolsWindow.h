#pragma once
// The real main window over the fake machine, with the disk tools installed as the program's
// start-up installs them; a dialog the main window's command opens is worked by a callback
// that runs once the dialog is the modal window.
#include "tests/ui/WindowOnFakeMachine.h"

#include "app/uDiskToolsLink.h"

#include <QTimer>

class DiskToolsWindow : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        Open();
        InstallDiskTools(w.get());
    }
    void TearDown() override
    {
        RemoveDiskTools();
        WindowOnFakeMachine::TearDown();
    }

    // Runs Work on the dialog of type T once it shows modally; Work must close it.
    template <class T> void WhenShown(std::function<void(T *)> Work)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [Work, poll] {
            if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
                Work(d);
                return;
            }
            QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
    }
};
