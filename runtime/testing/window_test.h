// window_test.h: a GoogleTest fixture around the harness. Each test ends with a close-down
// of what is left and a check that no window leaked and no procedure is still running.
#pragma once

#include "runtime/testing/harness.h"

#include <gtest/gtest.h>

namespace vel::testing {

class WindowTest : public ::testing::Test {
protected:
    Harness h;
    void SetUp() override {
        h.onFailure = [](const QString& why) { ADD_FAILURE() << why.toStdString(); };
    }
    void TearDown() override {
        h.closeDown();
        EXPECT_TRUE(h.leakedTopLevels().isEmpty()) << h.leakedTopLevels().join(", ").toStdString();
        EXPECT_EQ(liveProcedures(), 0);
        EXPECT_TRUE(h.escapes.empty()) << (h.escapes.empty() ? "" : h.escapes[0].toStdString());
    }
};

} // namespace vel::testing
