// The password dialog: OK only with a password, Enter confirms and Esc cancels, and a
// cancelled prompt leaves the password kept for the kind as it was.
#include "core/uLanguage.h"
#include "preview/uPasswordPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs steps on the dialog once it is shown modally, then lets the modal loop go on.
void WhenShown(std::function<void(TfPreviewPasswordDialog &)> steps)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [steps, poll] {
        auto *dialog = qobject_cast<TfPreviewPasswordDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, *poll);
            return;
        }
        steps(*dialog);
        *poll = nullptr;  // ends the self-reference
    };
    QTimer::singleShot(0, *poll);
}

TEST(PasswordPromptTest, OkNeedsAPasswordEnterConfirmsEscCancels)
{
    s_PreviewMain.Set(35, QStringLiteral("Password"));
    s_PreviewMain.Set(36, QStringLiteral("Enter the password:"));
    struct TCase {
        const char *Name;
        const char *Typed;  // nullptr: nothing
        Qt::Key Key;
        bool Accepted;
        const char *Kept;
    } cases[] = {
        {"Enter with a password", "s3cret", Qt::Key_Return, true, "s3cret"},
        {"Esc with a password", "other", Qt::Key_Escape, false, "s3cret"},
        {"Enter with nothing typed", nullptr, Qt::Key_Return, false, "s3cret"},
    };
    for (const TCase &c : cases) {
        bool okEnabledBefore = true, okEnabledAfter = false;
        QString title, prompt;
        WhenShown([&](TfPreviewPasswordDialog &d) {
            title = d.windowTitle();
            prompt = d.lblCaption->text();
            okEnabledBefore = d.btnOk->isEnabled();
            if (c.Typed)
                QTest::keyClicks(d.edPassword, QString::fromLatin1(c.Typed));
            okEnabledAfter = d.btnOk->isEnabled();
            QTest::keyClick(d.edPassword, c.Key);
            if (d.isVisible())
                d.reject();  // Enter on a disabled OK does nothing: close it as the user would
        });
        EXPECT_EQ(AskPreviewPassword(nullptr, TPasswordKind::Archive), c.Accepted) << c.Name;
        EXPECT_EQ(title, QStringLiteral("Password")) << c.Name;
        EXPECT_EQ(prompt, QStringLiteral("Enter the password:")) << c.Name;
        EXPECT_FALSE(okEnabledBefore) << c.Name;
        EXPECT_EQ(okEnabledAfter, c.Typed != nullptr) << c.Name;
        EXPECT_EQ(PreviewPasswords.Get(TPasswordKind::Archive), QString::fromLatin1(c.Kept)) << c.Name;
    }
    // Each kind keeps its own.
    EXPECT_TRUE(PreviewPasswords.Get(TPasswordKind::PDF).isEmpty());
}

}  // namespace
