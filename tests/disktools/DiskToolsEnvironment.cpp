// The disk tools' window tests start the engine as the program's start-up does.
#include "engine/e_uGeneral.h"

#include <gtest/gtest.h>

namespace {

class DiskToolsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallEngine(); }
};

[[maybe_unused]] ::testing::Environment *const kEngine =
    ::testing::AddGlobalTestEnvironment(new DiskToolsEnvironment);

}  // namespace
