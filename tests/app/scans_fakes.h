// Stand-ins for the windows a scan opens that other parts of the program
// provide: a booking form and a bookings-by-date list that record how they
// were called (and may change a booking, as a save would), and a window that
// takes the focus from a scan.
#pragma once

#include "core/dict/files.h"
#include "core/frame/procedures.h"
#include "core/request.h"
#include "core/ri/ri.h"
#include "runtime/files.h"
#include "runtime/testing/harness.h"
#include "runtime/text.h"
#include "runtime/window/window.h"

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

namespace sctest {

using namespace vel;
using namespace vel::dict;

// How the booking form was asked: the request and the booking it was handed.
struct FormCall {
    int32_t request = 0;
    int32_t act = 0;      // ACT:ACTNUMBER
    int32_t datesAct = 0; // DAT:ACTNUMBER
    int32_t date = 0, start = 0, end = 0;
};
inline std::vector<FormCall> forms;
inline int browses = 0;
// What the fake form saves: a change moves booking `act`'s date; an insert adds
// a booking of one resource.
struct Move {
    int32_t act = 0, date = 0, start = 0, end = 0;
};
inline Move moveTo;
struct Insert {
    int32_t act = 0, date = 0, start = 0, end = 0;
    const char* resource = "";
};
inline Insert addOnInsert;

inline QCoro::Task<> fakeUpdateAct() {
    const int32_t request = RequestCode;
    RequestCode = 0;
    ResponseCode = 0;
    forms.push_back(
        {request, ACT.ACTNUMBER(), DAT.ACTNUMBER(), DAT.DATE(), DAT.TIME(), DAT.ENDTIME()});
    if (request == REQUEST_CHANGE && moveTo.act == ACT.ACTNUMBER()) {
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = moveTo.act;
        rt::SetKeyValue(DATES, DAT.ACTNUMBER_KEY);
        rt::Next(DATES);
        if (rt::errorCode() == 0 && DAT.ACTNUMBER() == moveTo.act) {
            DAT.DATE = moveTo.date;
            DAT.TIME = moveTo.start + 400;
            DAT.ENDTIME = moveTo.end;
            rt::Put(DATES);
        }
    }
    if (request == REQUEST_INSERT && addOnInsert.act) {
        ri::clearBuffer(ACTIVITY);
        ACT.ACTNUMBER = addOnInsert.act;
        rt::assign(ACT.NAME, "Inserted");
        rt::assign(ACT.CLIENT, "Acme");
        rt::Add(ACTIVITY);
        ri::clearBuffer(DATES);
        DAT.ACTNUMBER = addOnInsert.act;
        DAT.DATE = addOnInsert.date;
        DAT.TIME = addOnInsert.start + 400;
        DAT.ENDTIME = addOnInsert.end;
        rt::Add(DATES);
        ri::clearBuffer(RESACT);
        RAC.ACTNUMBER = addOnInsert.act;
        rt::assign(RAC.RESOURCE, addOnInsert.resource);
        rt::Add(RESACT);
    }
    ResponseCode = RESPONSE_COMPLETED;
    co_return;
}

inline QCoro::Task<> fakeBrowseByDate() {
    RequestCode = 0;
    ++browses;
    ResponseCode = RESPONSE_CANCELLED;
    co_return;
}

// A window of its own that the test clicks to take the focus from a scan.
inline QCoro::Task<> otherWindow() {
    ControlDesc b;
    b.number = 1, b.kind = ControlKind::Button, b.at = {4, 4, 40, 14}, b.text = "Here";
    Window w({.name = "OTHER", .title = "Other", .at = {-1, -1, 60, 24}, .controls = {b}});
    while (auto e = co_await w.accept()) {
    }
}

class FakeForms {
protected:
    void installFakes() {
        forms.clear();
        browses = 0;
        moveTo = {};
        addOnInsert = {};
        overrideProcedure("UPDATEACT", &fakeUpdateAct);
        overrideProcedure("BROWSEBYDATE", &fakeBrowseByDate);
    }
    void removeFakes() {
        clearProcedureOverrides();
    }
};

// The colour a control shows at its centre (0x00BBGGRR), 0 when it does not exist.
inline unsigned shownColour(vel::testing::Harness& h, int control) {
    QWidget* w = h.w() ? h.w()->widget(control) : nullptr;
    if (!w || !h.w()->has(control)) return 0;
    const QColor c = w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2);
    return unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
}

} // namespace sctest
