// A required field left empty: OK says which field is required, where the cursor
// now stands, instead of doing nothing without a word.
#include "runtime/testing/window_test.h"

#include <QToolTip>
#include <cstring>

using namespace vel;
using vel::testing::WindowTest;

namespace {

char client[30], phone[20], code[10];
bool saved = false;

const WindowDesc requiredWindow{
    .name = "TEST$REQUIRED",
    .title = "Required",
    .at = {-1, -1, 220, 90},
    .controls = {
        {.number = 1, .kind = ControlKind::Prompt, .at = {4, 4}, .text = "&Client: (Required)"},
        {.number = 2,
         .kind = ControlKind::Entry,
         .at = {60, 4, 100, 12},
         .picture = "@s30",
         .use = Binding::text(client),
         .flags = ControlFlag::Required},
        {.number = 3, .kind = ControlKind::Prompt, .at = {4, 20}, .text = "Phone && &Fax :"},
        {.number = 4,
         .kind = ControlKind::Entry,
         .at = {60, 20, 80, 12},
         .picture = "@s20",
         .use = Binding::text(phone),
         .flags = ControlFlag::Required},
        {.number = 5,
         .kind = ControlKind::Entry,
         .at = {60, 36, 40, 12},
         .picture = "@s10",
         .use = Binding::text(code),
         .flags = ControlFlag::Required,
         .tip = "Client code"},
        {.number = 6,
         .kind = ControlKind::Button,
         .at = {60, 60, 40, 14},
         .text = "OK",
         .flags = ControlFlag::Default},
    }};

QCoro::Task<> REQUIRED() {
    Window w(requiredWindow);
    while (auto e = co_await w.accept())
        if (e.code == EventCode::Accepted && e.control == 6 && w.validateAll() == 0) {
            saved = true;
            w.close();
        }
}

} // namespace

TEST_F(WindowTest, AnEmptyRequiredFieldIsNamedAndGetsTheCursor) {
    std::memset(client, ' ', sizeof client);
    std::memset(phone, ' ', sizeof phone);
    std::memset(code, ' ', sizeof code);
    saved = false;
    h.open(REQUIRED);
    struct Step {
        int field;        // the one left empty
        const char* text; // what OK says
    };
    // The prompt up to its colon names the field (its mnemonic mark left out, "&&" is "&");
    // a field without a prompt before it is named by its tip.
    const Step steps[] = {{2, "Client is required."},
                          {4, "Phone & Fax is required."},
                          {5, "Client code is required."}};
    for (const Step& s : steps) {
        const int beeps = h.beeps();
        h.click(6);
        EXPECT_FALSE(saved);
        EXPECT_EQ(h.focused(), s.field);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), s.text);
        EXPECT_EQ(h.beeps(), beeps + 1);
        h.type(s.field, "x");
    }
    h.click(6);
    EXPECT_TRUE(saved);
    QToolTip::hideText();
}

TEST_F(WindowTest, TheRequiredFieldsWordGoesWhenTheFocusMovesOrTheWindowCloses) {
    std::memset(client, ' ', sizeof client);
    saved = false;
    h.open(REQUIRED);
    h.click(6);
    ASSERT_TRUE(QToolTip::isVisible());
    h.focus(4);
    EXPECT_FALSE(QToolTip::isVisible());
    h.click(6);
    ASSERT_TRUE(QToolTip::isVisible());
    h.closeBox();
    EXPECT_EQ(h.windowCount(), 0);
    EXPECT_TRUE(h.waitUntil([] { return !QToolTip::isVisible(); }, 2000));
}
