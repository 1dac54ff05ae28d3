#pragma once
// What the preview's fixture suites share: a fixture image mounted and analysed as the window
// does it, its found files found by name, and a preview pane that opens one and waits until
// it is shown. A suite derives from PreviewFixture, mounts its image in SetUp and adds only
// what its format needs.
#include "preview/pane/uPreview.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

class PreviewFixture : public ::testing::Test {
protected:
    // The engine's hooks and the decoding helper the pane starts.
    static void SetUpTestSuite();

    // Mounts the fixture image Name and analyses its volume. False when the image was not
    // built (the caller skips) or could not be mounted (a failure is recorded).
    [[nodiscard]] static bool MountFixture(const QString &Name);

    // Closes the pane and forgets the found files, the drive and the preview link's hooks.
    void TearDown() override;

    // A found file (not a folder) by name: an existing one, a deleted one (whose first letter a
    // short name may have lost), or either (nullopt). -1 when there is none.
    static int Find(const QString &Name, std::optional<bool> Deleted = false);

    // Pumps events until Done holds; the failure names the condition and the bound.
    static ::testing::AssertionResult WaitFor(const std::function<bool()> &Done);

    // The pane, shown at Size; its OnPreviewFinish sets Finished.
    TfrPreview &OpenPane(QSize Size = {900, 900});
    // Previews the found file in the pane and waits until it is shown; its number.
    int PreviewShown(const QString &Name, std::optional<bool> Deleted = false);
    // Answers the next password dialog with Text once it shows (empty: cancels it).
    static void AnswerPasswordDialog(const QString &Text);

    std::unique_ptr<TfrPreview> Pane;
    int Finished = -1;
};
