// The calendar windows from the frame, on the real engine in a data folder of
// their own: the menu items and the toolbar button open them. And a browse
// reading the shared record buffers while a form is open elsewhere: the form
// saves what the user typed into it, nothing the browse read meanwhile.
#include "calendar_fixture.h"

#include "calendar/browsebydate.h"
#include "core/frame/mainframe.h"
#include "core/resources.h"
#include "core/usecounts.h"
#include "masterdata/browseclient.h"

#include <gtest/gtest.h>

using namespace caltest;

namespace {

// The frame opens its own files in the folder: nothing is open beforehand.
class CalendarFrame : public vel::testing::WindowTest {
protected:
    QTemporaryDir dir{QDir::tempPath() + "/velcal-XXXXXX"};
    QString home = QDir::currentPath();
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        initAppResources();
        rt::installEngine();
        UseCount = FileUseCounts{};
        QDir::setCurrent(dir.path());
    }
    void TearDown() override {
        WindowTest::TearDown();
        QDir::setCurrent(home);
    }
    Window* frame() { return h.window("Velmoran 1.0"); }
    // Chooses a frame control and returns the window it opened, then closes that one.
    QString opened(int control) {
        h.target(frame());
        h.click(control);
        h.target(nullptr);
        Window* w = h.top();
        if (!w || w == frame()) return {};
        const QString title = w->title();
        h.target(w);
        h.closeBox();
        h.target(nullptr);
        return title;
    }
};

} // namespace

TEST_F(CalendarFrame, MenuAndToolbarOpenTheWindows) {
    h.open(MAIN);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(opened(frameButtonControl(2)), "Browse Bookings");
    EXPECT_EQ(opened(frameItemControl(2, 3)), "Browse Bookings");
    EXPECT_EQ(opened(frameItemControl(2, 4)), "Browse Bookings By Booking Name");
    EXPECT_EQ(opened(frameMenuControl(6)), "Calendar Options");
    EXPECT_EQ(h.windowCount(), 1);
}

namespace {

using SharedBuffers = BookingSet;

enum { CLIENT_LIST = 1, CLIENT_CHANGE = 4, CONTACT = 13, CLIENT_OK = 30 };

} // namespace

// A client form is open from the client list; meanwhile a bookings browse,
// started on its own, reads CLIENT into the shared buffer for its client
// look-up and pages through bookings. The form saves its own client, with what
// was typed into it, and the other client stays as it was.
TEST_F(SharedBuffers, ABrowseReadingTheBuffersNeverChangesWhatAFormSaves) {
    bookingSet();
    h.open(BROWSECLIENT); // Acme, Acme Trading, Baker..., No Client
    h.choose(CLIENT_LIST, 1);
    h.click(CLIENT_CHANGE);
    Window* form = h.window("Update Client");
    ASSERT_NE(form, nullptr);
    h.target(form);
    h.type(CONTACT, "Mrs Smith");
    h.target(nullptr);

    h.open(BROWSEBYDATE);
    Window* browse = h.window("Browse Bookings");
    ASSERT_NE(browse, nullptr);
    h.target(browse);
    h.choose(browsebydate::SHEET, 4);
    h.click(browsebydate::CLIENT_PICK); // the client list reads every client
    h.target(h.top());                  // that list, modal to the browse
    h.choose(1, 2);
    h.click(2); // Acme Trading
    h.target(browse);
    EXPECT_EQ(rt::clip(rt::view(CLI.CLIENT)), "Acme Trading");
    h.choose(browsebydate::SHEET, 1);
    h.press(Qt::Key_End, browsebydate::LIST);
    EXPECT_NE(rt::clip(rt::view(ACT.CLIENT)), "Acme"); // the buffers hold the browse's rows
    h.target(nullptr);

    h.target(form);
    h.click(CLIENT_OK);
    h.target(nullptr);
    EXPECT_EQ(h.window("Update Client"), nullptr);
    EXPECT_TRUE(h.messages.empty());
    ri::clearBuffer(CLIENT);
    rt::assign(CLI.CLIENT, "Acme");
    find(CLIENT, CLI_t::CLIENT_KEY);
    EXPECT_EQ(text(rt::view(CLI.CONTACT)), "Mrs Smith");
    rt::assign(CLI.CLIENT, "Acme Trading");
    find(CLIENT, CLI_t::CLIENT_KEY);
    EXPECT_EQ(text(rt::view(CLI.CONTACT)), "");
    EXPECT_EQ(clients(), (Strings{"Acme", "Acme Trading", kLongClient, "No Client"}));
}
