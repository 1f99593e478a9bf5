#pragma once

#include <gtest/gtest.h>

#include "linux/app/QuorvilanderApplication.h"
#include "support/TestEnvironment.h"

namespace quorvilander::testing {

// A test with the app running in its process, its window on screen, in an XDG environment of its
// own (a fresh preferences store).
class RunningAppTest : public ::testing::Test {
protected:
    void SetUp() override;

    IsolatedXdg xdg;
    linux_host::QuorvilanderApplication app{linux_host::QuorvilanderApplication::Instance::separate};
};

}  // namespace quorvilander::testing
