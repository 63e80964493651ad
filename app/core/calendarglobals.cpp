/*
 * Defines the calendar options and binds them by name for expressions. Each binding is a function
 * that reads its global when called, so later assignments are seen without binding again; the
 * texts are passed on without their trailing blanks.
 */
#include "core/calendarglobals.h"

#include "runtime/expr.h"

namespace vel {

int32_t Calstart = 0;
int32_t CalEnd = 0;
PaddedText<8> CalResourceChoice;
PaddedText<10> CalResource;
PaddedText<10> CalGroup;
uint8_t CalIncludeNotes = 0;

void bindCalendarGlobals() {
    auto& b = rt::Bindings::global();
    b.bindValue("Calstart", [] { return rt::Value::of(Calstart); });
    b.bindValue("CalEnd", [] { return rt::Value::of(CalEnd); });
    b.bindValue("CalResourceChoice",
                [] { return rt::Value::of(std::string(CalResourceChoice.text())); });
    b.bindValue("CalResource", [] { return rt::Value::of(std::string(CalResource.text())); });
    b.bindValue("CalGroup", [] { return rt::Value::of(std::string(CalGroup.text())); });
    b.bindValue("CalIncludeNotes", [] { return rt::Value::of(CalIncludeNotes); });
}

} // namespace vel
