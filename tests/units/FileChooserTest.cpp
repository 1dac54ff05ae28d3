// The file dialogs' type lists taken from language texts, and what a save dialog hands back.
#include "_shared_units/units/uFileChooser.h"

#include <gtest/gtest.h>

namespace {

// Filters written as one line: "Name: pattern pattern; Name: pattern".
std::string Written(const std::vector<TFileFilter> &filters)
{
    QStringList r;
    for (const TFileFilter &f : filters)
        r << f.Name + QStringLiteral(": ") + f.Patterns.join(u' ');
    return r.join(QStringLiteral("; ")).toStdString();
}

TEST(FileChooser, FiltersOfALanguageText)
{
    const struct {
        const char *Text, *Filters;
    } cases[] = {
        {"Analysis files|*.dai", "Analysis files: *.dai"},
        // The caption's own bracketed patterns would be shown twice by the dialog.
        {"Analysis files (*.dai)|*.dai|All files|*.*", "Analysis files: *.dai; All files: *"},
        {"Disk images|*.dsk;*.vmdk; *.vhd|All|*", "Disk images: *.dsk *.vmdk *.vhd; All: *"},
        {"Images (*.a)|*.b", "Images (*.a): *.b"},
        {"Lonely caption", ""},
        {"Analysis files|*.dai|Broken", "Analysis files: *.dai"},
        {"No patterns||Analysis files|*.dai", "Analysis files: *.dai"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Written(ParseFileFilters(QString::fromLatin1(c.Text))), c.Filters) << c.Text;
}

TEST(FileChooser, SaveDialogAnswer)
{
    TFileChooseRequest asked;
    const struct {
        const char *Chosen;  // what the dialog hands back; nullptr: cancelled
        const char *Suffix;
        const char *File;
    } cases[] = {
        {"/tmp/analysis", "dai", "/tmp/analysis.dai"},
        {"/tmp/analysis.dai", "dai", "/tmp/analysis.dai"},
        {"/tmp/analysis.old", "dai", "/tmp/analysis.old"},
        {"/tmp/analysis", "", "/tmp/analysis"},
        {nullptr, "dai", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Chosen ? c.Chosen : "cancelled");
        SetFileChooserHandler([&](const TFileChooseRequest &r) {
            asked = r;
            return c.Chosen ? QStringList{QString::fromLatin1(c.Chosen), QStringLiteral("/tmp/second")} : QStringList();
        });
        TFileChooseRequest r;
        r.DefaultSuffix = QString::fromLatin1(c.Suffix);
        r.Multiple = true;
        EXPECT_EQ(ChooseFileToSave(r), QString::fromLatin1(c.File));
        EXPECT_TRUE(asked.Save);
        EXPECT_FALSE(asked.Multiple);
    }
    // Without a dialog nothing is chosen.
    SetFileChooserHandler(nullptr);
    EXPECT_TRUE(ChooseFileToSave(TFileChooseRequest{}).isEmpty());
}

}  // namespace
