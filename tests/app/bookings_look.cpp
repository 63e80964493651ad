// The windows of changing and deleting bookings held open on a real display
// for a look at them:
//   VEL_LOOK=5000 QT_QPA_PLATFORM=xcb app_tests --gtest_filter='BookingLook.*'
// shows each for five seconds. Skipped unless VEL_LOOK is set.
#include "bookings/windows.h"
#include "bookings_fixture.h"
#include "core/request.h"

#include <gtest/gtest.h>

using namespace bktest;

namespace {

QCoro::Task<> changeForm() {
    RequestCode = REQUEST_CHANGE;
    co_await call(UPDATEACT);
}

QCoro::Task<> deleteWindow() {
    rt::GetByKey(DATES, DAT_t::ACTDATES_KEY); // the DATES buffer names the highlighted date
    co_await call(DELACT);
}

class BookingLook : public BookingTest {
protected:
    int ms = 0;
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VEL_LOOK")) GTEST_SKIP() << "set VEL_LOOK to look";
        ms = qEnvironmentVariableIntValue("VEL_LOOK");
        BookingTest::SetUp();
        client("Acme Ltd");
        resources({"ANNA", "ROOM1"});
        stored(1, "Quarterly planning with the regional sales team", 5);
        stored(2, "Interview", 1);
    }
    void stored(int32_t act, const char* name, int weeks) {
        ri::clearBuffer(ACTIVITY);
        ri::clearMemos(ACTIVITY);
        ACT.ACTNUMBER = act;
        rt::assign(ACT.NAME, name);
        rt::assign(ACT.CLIENT, "Acme Ltd");
        rt::assign(ACT.REPEATTYPE, weeks > 1 ? "Fixed Weeks" : "No Repeats");
        ACT.REPNUMBER = int16_t(1);
        ACT.REPEND = d(1, 5) + 7 * (weeks - 1);
        added(ACTIVITY);
        for (int w = 0; w < weeks; ++w)
            highlight(act, d(1, 5) + 7 * w), added(DATES);
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = act;
        rt::assign(RAC.RESOURCE, "ROOM1");
        added(RESACT);
    }
    static void highlight(int32_t act, Date day) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = act;
        DAT.DATE = day;
        DAT.TIME = t(10) + 400;
        DAT.ENDTIME = t(11);
    }
};

} // namespace

TEST_F(BookingLook, ChangeRepeatedBooking) {
    ACT.ACTNUMBER = 1;
    highlight(1, d(1, 19));
    h.open(changeForm);
    h.type(12, "12:00PM");
    h.click(21); // OK: the scope question
    h.wait(ms);
}

TEST_F(BookingLook, DeleteARepeatedBooking) {
    highlight(1, d(1, 19));
    h.open(deleteWindow);
    h.wait(ms);
}

TEST_F(BookingLook, DeleteASingleBooking) {
    highlight(2, d(1, 5));
    h.open(deleteWindow);
    h.wait(ms);
}

TEST_F(BookingLook, BatchDelete) {
    h.open(BATCHDELETE);
    h.type(2, "Jan 9,2026"); // refused: the status line says so
    h.wait(ms);
}
