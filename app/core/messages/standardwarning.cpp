/*
 * Shows a numbered warning and turns the answer into a return value or a halt. The error state is
 * copied first, then the entry is looked up, its text is filled and converted for display, and the
 * coroutine waits for a button.
 */
#include "core/messages/standardwarning.h"

#include "core/messages/catalogue.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "runtime/window/message.h"
#include "runtime/window/procedure.h"

namespace vel {

std::string lastErrorText() {
    return buildErrorText(rt::errorCode(), rt::errorText(), rt::fileError(), rt::fileErrorCode());
}

QCoro::Task<int> StandardWarning(int number, std::string a1, std::string a2, std::string a3,
                                 std::string a4) {
    // Built once, before anything else can change the last error.
    WarningArgs args{lastErrorText(), rt::errorCode(), std::move(a1),
                     std::move(a2),   std::move(a3),   std::move(a4)};
    const WarningEntry* entry = findWarning(number);
    if (!entry) {
        // An unknown number still gets a box with a plain OK, and no halt follows it.
        co_await Message(rt::fromAnsi(warningText(number, args)), "Velmoran", MessageIcon::Error,
                         Button::Ok, Button::Ok);
        co_return Button::Ok;
    }
    int pressed = co_await Message(rt::fromAnsi(warningText(*entry, args)), entry->title,
                                   entry->icon, entry->buttons, entry->defaultButton);
    if (entry->after == AfterWarning::Stops) haltProgram(entry->stopText);
    // Only No halts here; whatever else closed the box is reported to the caller as Yes.
    if (entry->after == AfterWarning::StopsOnNo) {
        if (pressed == Button::No) haltProgram(entry->stopText);
        co_return Button::Yes;
    }
    co_return pressed;
}

} // namespace vel
