#pragma once
// Waiting in tests: for an effect of the event loop, a worker thread or a helper process,
// never for a fixed time. The bound only ends a hang; it leaves room for a two-core machine
// running other suites and a build beside this one.
#include "tests/support/TestSupport.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace plendor::test {

// The bound of a wait in milliseconds: Ms times PLENDOR_TEST_WAIT_SCALE when that is set
// (e.g. 3 under a sanitizer). WaitUntil applies it too.
int WaitBoundMs(int Ms = 60000);

// Pumps events until Done holds, for ASSERT_TRUE/EXPECT_TRUE: on a timeout the failure says
// what was waited for and how long, e.g.
//   ASSERT_TRUE(WaitFor("the frame to finish", [&] { return finished; }));
::testing::AssertionResult WaitFor(const std::string &What, const std::function<bool()> &Done, int Ms = 60000);

}  // namespace plendor::test
