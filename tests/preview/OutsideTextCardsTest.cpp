// The cards the list and the pane draw (a program's, a text file's or a mail's, an archive's,
// a contact's, a workbook's) show names and fields from the file with their marks: a name holding a
// right-to-left override or a character that draws nothing never draws as the name it imitates.
#include "_shared_units/units/widgets/uThumbnailItem.h"
#include "preview/contacts/uContactReaders.h"
#include "preview/decode/sheets/SheetThumbnail.h"
#include "preview/frames/uArchiveThumbnail.h"
#include "preview/frames/uContactCard.h"
#include "preview/frames/uPreviewExe.h"
#include "preview/uDecodeWait.h"

#include <QApplication>
#include <QPalette>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Each case draws one card twice with the same drawer: once with a text holding a right-to-left
// override (U+202E) or characters that draw nothing (U+200B, U+2060), and once with the plain text
// it would look like on screen. If the card drops or applies those characters, the two pictures
// come out equal and the test fails.
TEST(OutsideTextCards, NoCardDrawsANameAsTheOneItImitates)
{
    const int w = 160, h = 160;
    // A null picture goes to every picture argument, so the only difference between the two
    // drawings is the text under test.
    const QImage none;
    const QColor back(Qt::white), ink(Qt::black);
    const struct {
        const char *Name;
        std::function<QImage(const QString &)> Draw;
        QString Hiding, LookAlike;
    } cases[] = {
        {"program card: the file's name",
         [&](const QString &s) { return DrawProgramCard(s, QStringLiteral("Application"), TProgramFacts{}, none, w, h, back); },
         QStringLiteral("photo\u202Egpj.exe"), QStringLiteral("photoexe.jpg")},
        {"program card: a version text",
         [&](const QString &s) {
             // Only the first value of the facts is filled; the rest stay at their defaults.
             TProgramFacts facts;
             facts.Values[0] = s;
             return DrawProgramCard(QStringLiteral("setup.exe"), QStringLiteral("Application"), facts, none, w, h, back);
         },
         QStringLiteral("Trusted\u202Etfos"), QStringLiteral("Trustedsoft")},
        {"a mail's text card",
         [&](const QString &s) {
             return TextThumbnail(QStringLiteral("From: Ann\nSubject: ") + s + QStringLiteral("\n\nSee the picture."), QSize(w, h),
                                  QApplication::palette(), QFont(), Qt::LeftToRight);
         },
         QStringLiteral("Holiday pic\u200B\u2060.png"), QStringLiteral("Holiday pic.png")},
        {"archive card",
         [&](const QString &s) {
             // An archive of one entry, so the hiding name is the only name on the card.
             TArchiveEntries entries(1);
             entries[0].strName = s;
             return DrawArchiveThumbnail(entries, w, h, back, ink, none, none, false);
         },
         QStringLiteral("invoice\u202Efdp.scr"), QStringLiteral("invoicercs.pdf")},
        {"contact card: the name",
         [&](const QString &s) {
             TContactInfo c;
             c.sFormattedName = s;
             return DrawContactCard(c, QImage(), w, h, back);
         },
         QStringLiteral("Ann\u200B Smith"), QStringLiteral("Ann Smith")},
        {"contact card: a line",
         [&](const QString &s) {
             TContactInfo c;
             c.sFormattedName = QStringLiteral("Ann");
             c.sEmails = {s};
             return DrawContactCard(c, QImage(), w, h, back);
         },
         QStringLiteral("ann@\u202Emoc.knab"), QStringLiteral("ann@bank.com")},
        {"workbook card: a cell",
         [&](const QString &s) {
             plendor::decode::sheets::Sheet sheet;
             // One row keyed 0 holding one cell keyed 0 that holds the text.
             sheet.Rows = {{0, {{0, s}}}};
             return plendor::decode::sheets::DrawSheetThumbnail(sheet, w, h);
         },
         QStringLiteral("pay\u202Efdp.exe"), QStringLiteral("payexe.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage hiding = c.Draw(c.Hiding), lookAlike = c.Draw(c.LookAlike);
        // Two null pictures compare equal, so this check gives a clearer failure than the
        // comparison below when a drawer returns nothing.
        ASSERT_FALSE(hiding.isNull());
        EXPECT_NE(hiding, lookAlike);
    }
}

// A decoder's reason for stopping may quote the file: the note shows it with its marks.
TEST(OutsideTextCards, AStoppedPreviewsNoteShowsTheReasonsMarks)
{
    // The reason holds an override and a line break. The note must show both as <U+XXXX> marks
    // while keeping the plain quote as it is.
    const QString note = HelperStopNote(QStringLiteral("cannot read entry \"invoice\u202Efdp.scr\"\nhere"));
    EXPECT_TRUE(note.contains(QStringLiteral("invoice<U+202E>fdp.scr\"<U+000A>here"))) << note.toStdString();
}

}  // namespace
