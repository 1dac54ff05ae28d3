// The window tests start the engine as the program's start-up does, so every window in
// these tests reads drives through the same readers as the running program.
#include "engine/e_uGeneral.h"

#include <gtest/gtest.h>

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InstallEngine(); }
};

[[maybe_unused]] ::testing::Environment *const kEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
