/*
 * Test fixture that, before each test, replaces the global format settings with ones built from
 * the C locale with fixed separators and date and time formats, and writes English names into the
 * first five entries of e_General. After each test it puts back the settings and the entries it
 * saved first, so one test's values never reach the next.
 */
#pragma once
// Fixed number and date settings and English size units for the helper tests, so the
// expected texts do not depend on the machine's locale.
#include "_shared_units/units/uFormatSettings.h"
#include "core/uLanguage.h"

#include <gtest/gtest.h>

class FixedFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = FormatSettings();
        TFormatSettings s = FormatSettingsFromLocale(QLocale::c());
        s.ThousandSeparator = QStringLiteral(",");
        s.DecimalSeparator = QStringLiteral(".");
        s.DateSeparator = QStringLiteral(".");
        s.TimeSeparator = QStringLiteral(":");
        s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        s.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
        s.ShortTimeFormat = QStringLiteral("hh:nn");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        s.TimeAMString = QStringLiteral("AM");
        s.TimePMString = QStringLiteral("PM");
        SetFormatSettings(s);
        // Entries 0 to 4 are saved one by one before each is overwritten, so TearDown can restore
        // exactly these five.
        const char *units[] = {"bytes", "KB", "MB", "GB", "TB"};
        for (int i = 0; i < 5; ++i) {
            savedUnits_[i] = e_General[i];
            e_General.Set(i, QString::fromLatin1(units[i]));
        }
    }
    void TearDown() override
    {
        SetFormatSettings(saved_);
        for (int i = 0; i < 5; ++i)
            e_General.Set(i, savedUnits_[i]);
    }

private:
    TFormatSettings saved_;
    QString savedUnits_[5];
};
