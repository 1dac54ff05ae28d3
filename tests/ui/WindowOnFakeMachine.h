#pragma once
// The real main window with the real engine over a fake machine (FakeMachine.h): a disk made
// of the fixture disk.img (an MBR with a FAT32 and an NTFS partition) plugged in and out as
// the device monitor reports it, and images mounted by the window's own command.
#include "tests/support/TestSupport.h"
#include "tests/ui/FakeMachine.h"

#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "platform/BlockDeviceMonitor.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uMainEvents.h"
#include "ui/uStatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

class WindowOnFakeMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *fixture : {"disk.img", "fat16.img"})
            if (!plendor::test::haveFixture(QString::fromLatin1(fixture)))
                GTEST_SKIP() << "fixture " << fixture << " missing";
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        SetSettingsFileName(config.filePath(QStringLiteral("Settings.ini")));
        ResetSettingsToDefaults();
        SetMessageHandler([this](const TMsgRequest &r) {
            messages << r.Text;
            return Answer ? Answer(r) : ((r.Buttons & mbOK) ? mbOK : r.Default);
        });
        machine = std::make_unique<TFakeMachine>();
    }

    void TearDown() override
    {
        w.reset();
        MasterHooks = {};
        MainWindowHooks = {};
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
        machine.reset();
        SetLanguageFolder(QString());
        SetMessageHandler(nullptr);
        SetSettingsFileName(QString());
        ResetSettingsToDefaults();
        blnAnalysing = false;
    }

    void Open()
    {
        w = std::make_unique<TfMain>();
        w->show();
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return !w->FLoading; }));
    }

    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    plendor::BlockDeviceMonitor *Monitor() const { return w->findChild<plendor::BlockDeviceMonitor *>(); }

    // The node of the drive's deep-scan folder below its root, or nullptr.
    static TTreeNode *DeepNode(int Drive)
    {
        TTreeNode *root = Folders.GetDriveRootNode(Drive);
        for (int i = 0; root && i < root->Count(); ++i)
            if (!Files.IsWrongNumber(root->Item(i)->Data) && Files.IsDeepAnalyse(root->Item(i)->Data))
                return root->Item(i);
        return nullptr;
    }

    // Every row the status bar shows, caption and value.
    QStringList StatusBarRows() const
    {
        QStringList rows;
        for (int r = 0; r < ::StatusRows && r < int(w->frStatusBar->StatusItems().size()); ++r)
            rows << (w->frStatusBar->arCaptions[r]->text() + u' ' + w->frStatusBar->arValues[r]->text()).trimmed();
        return rows;
    }

    // Plugs the disk in and reports it as the device monitor does; true once its drives
    // (the disk and its two partitions) are in the list.
    bool PlugDisk()
    {
        const int before = Drives.Count();
        if (!machine->PlugDisk(QStringLiteral("sdz"), plendor::test::fixturePath(QStringLiteral("disk.img")),
                               QStringLiteral("FAKE-1")))
            return false;
        emit Monitor()->DeviceAdded();
        return plendor::test::WaitUntil([&] { return Drives.Count() >= before + 3; });
    }

    void UnplugDisk()
    {
        machine->UnplugDisk(QStringLiteral("sdz"));
        emit Monitor()->DeviceRemoved();
    }

    // Mounts an image by the command a second copy hands over; its drive number or -1.
    int Mount(const QString &fixture) { return MountFile(plendor::test::fixturePath(fixture)); }
    int MountFile(const QString &Image)
    {
        w->RunCommand(QStringLiteral("dsk_file ") + Image);
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == Image)
                return i;
        return -1;
    }

    // The drive of the disk's partition with that file system, or -1.
    static int Partition(TDriveSystem System)
    {
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.IsVolume(i) && Drives.List[size_t(i)].DriveSystem == System)
                return i;
        return -1;
    }

    // Captions of the list's rows, in their order.
    QStringList RowCaptions() const
    {
        QStringList r;
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            r << List()->Model()->index(row, 0).data().toString();
        return r;
    }

    QString SelectedRowCaption() const
    {
        const int n = List()->GetSelected();
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            if (List()->Model()->FileNumberAt(row) == n && n >= 0)
                return List()->Model()->index(row, 0).data().toString();
        return {};
    }

    // Captions of the drives a drives view lists.
    static QStringList DriveCaptions()
    {
        QStringList r;
        for (int i = 0; i < Drives.Count(); ++i)
            if (!Drives.IsSubDrive(i))
                r << Drives.List[size_t(i)].Caption;
        r.sort();
        return r;
    }

    QTemporaryDir config;
    QStringList messages;
    std::function<TMsgButton(const TMsgRequest &)> Answer;
    std::unique_ptr<TFakeMachine> machine;
    std::unique_ptr<TfMain> w;
};
