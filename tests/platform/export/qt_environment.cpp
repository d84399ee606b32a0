// One Qt application for this test program, created before the first test.
#include <gtest/gtest.h>

#include "support/QtApp.h"

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qz::test::EnsureApplication(); }
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
