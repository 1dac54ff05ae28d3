#pragma once
// A main window with the real engine, listening on its own command channel so that a test
// hands images over as a second copy of the program would; message boxes are recorded and
// answered by Answer.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uMessages.h"
#include "app/uCommandChannel.h"
#include "app/uMainWindowLink.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uMain.h"

#include <QApplication>
#include <QPersistentModelIndex>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class MainWindowFixture {
protected:
    // Call from SetUp; fails the test when the window cannot be made. The Language menu lists
    // the program's languages, or those of LanguageFolder.
    void OpenWindow(const QString &LanguageFolder = {})
    {
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(LanguageFolder.isEmpty() ? plendor::test::sourcePath(QStringLiteral("resources/Language"))
                                                   : LanguageFolder);
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        SetMessageHandler([this](const TMsgRequest &r) {
            questions << r.Text;
            if (Answer)
                return Answer(r);
            return (r.Buttons & mbOK) ? mbOK : r.Default;
        });
        channelPath = dir.filePath(QStringLiteral("channel"));
        channel = std::make_unique<TCommandChannel>();
        ASSERT_EQ(channel->Open(channelPath), TChannelOpen::coListening);
        CommandMailslot = channel.get();
        InstallMainWindowHooks();
        w = std::make_unique<TfMain>();
        w->show();
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return !w->FLoading; }));
    }

    // Saves a picture of Window when PLENDOR_SCREENSHOT_DIR names a folder (run under xvfb-run
    // with the xcb platform to see what a user sees).
    static void Picture(QWidget *Window, const char *Name)
    {
        const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            Window->grab().save(folder + QLatin1Char('/') + QLatin1String(Name));
    }

    // Call from TearDown.
    void CloseWindow()
    {
        w.reset();
        CommandMailslot = nullptr;
        MainWindowHooks = {};
        SetLanguageFolder(QString());
        channel.reset();
        SetMessageHandler(nullptr);
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Drives.VMwares.clear();
        Files.List.clear();
        Folders.List.clear();
    }

    // Hands the image over and waits for the root node of the drive it became (the image's
    // own, whatever drives its table adds after it); an invalid index when none came.
    QPersistentModelIndex MountByCommand(const QString &Image)
    {
        const int first = Drives.Count();
        if (SendCommand(channelPath, QStringLiteral("dsk_file ") + Image) != TSendResult::srSent)
            return {};
        if (!plendor::test::WaitUntil([&] { return Folders.GetDriveRootNode(first) != nullptr; }))
            return {};
        return Index(Folders.GetDriveRootNode(first));
    }

    // Opens a node as a click on its expand button does, and waits for what that started.
    bool Expand(const QPersistentModelIndex &i)
    {
        w->tvFolders->expand(i);
        return plendor::test::WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); });
    }

    TTreeNode *Node(const QPersistentModelIndex &i) const { return w->FolderModel->NodeOf(i); }
    QPersistentModelIndex Index(const TTreeNode *n) const { return QPersistentModelIndex(w->FolderModel->IndexOf(n)); }

    // The drive roots below a node (the partitions below a disk image's node).
    std::vector<QPersistentModelIndex> DriveRootsBelow(const QPersistentModelIndex &i) const
    {
        std::vector<QPersistentModelIndex> out;
        if (const TTreeNode *n = Node(i))
            for (int c = 0; c < n->Count(); ++c)
                if (Folders.IsDriveRootNode(n->Item(c)))
                    out.push_back(Index(n->Item(c)));
        return out;
    }

    // Every folder's node carries its own entry, and every node with a number is a folder's.
    void ExpectConsistentTree() const
    {
        for (const TFolder &f : Folders.List) {
            ASSERT_FALSE(Files.IsWrongNumber(f.Id));
            if (f.TN) {
                EXPECT_EQ(f.TN->Data, f.Id);
                EXPECT_TRUE(w->FolderModel->IndexOf(f.TN).isValid());
            }
        }
        w->FolderModel->ForEach([&](TTreeNode *n) {
            if (n->Data >= 0) {
                EXPECT_GE(Folders.FolderOfNode(n), 0) << n->Text.toStdString();
            }
        });
    }

    QTemporaryDir dir, config;
    QString channelPath;
    QStringList questions;
    std::function<TMsgButton(const TMsgRequest &)> Answer;
    std::unique_ptr<TCommandChannel> channel;
    std::unique_ptr<TfMain> w;
};
