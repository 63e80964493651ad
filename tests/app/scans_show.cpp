// The scans on the fixture week on a real display, for a look or a screenshot:
//
//   QT_QPA_PLATFORM=xcb VEL_SCAN_SHOW=6000 shot free.png 4 --
//       build/release/tests/app_tests --gtest_filter=ScanShow.Free
// (one command line; shot is the Xvfb screenshot tool).
//
// Skipped unless VEL_SCAN_SHOW names how long (ms) to keep the window open.
#include "scans_fakes.h"
#include "scans_fixture.h"

#include "scans/scans.h"

#include <gtest/gtest.h>

using namespace sctest;

namespace {

class ScanShow : public ScanTest, public FakeForms {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_SCAN_SHOW")) GTEST_SKIP() << "only for a look";
        ScanTest::SetUp();
        installFakes();
        fixtureWeek();
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VEL_SCAN_SHOW")) return;
        removeFakes();
        ScanTest::TearDown();
    }
    void show() { h.wait(qEnvironmentVariableIntValue("VEL_SCAN_SHOW")); }
};

} // namespace

TEST_F(ScanShow, Free) {
    h.open(vel::SCANFREE);
    h.type(1, "SALES");
    show();
}

TEST_F(ScanShow, Single) {
    h.open(vel::SCANSINGLE);
    h.type(2, "ROOM1");
    show();
}

TEST_F(ScanShow, Group) {
    h.open(vel::SCANGROUP);
    h.type(5, "SALES");
    show();
}
