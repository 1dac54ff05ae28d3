#pragma once
// A fresh stick image (MakeStickImage) in a temporary folder for each test, with the record
// of what the script wrote on it. A fixture that needs more tools checks them in its own
// SetUp and then calls this one; the test is skipped when mkfs.vfat or mtools is missing.
#include "tests/support/SleuthKit.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace plendor::test {

class StickFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FImage = FDir.filePath(QStringLiteral("stick.img"));
        const QString why = MakeStickImage(FImage, FRecord);
        if (why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }

    QTemporaryDir FDir;
    QString FImage;
    std::vector<TStickFile> FRecord;
};

}  // namespace plendor::test
