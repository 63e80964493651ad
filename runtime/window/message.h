// message.h: the one message box service.
//
//   int b = co_await Message("Do you want to save the changes to this record?",
//                            "Update Cancelled", MessageIcon::Question,
//                            Button::Yes | Button::No | Button::Cancel, Button::No);
//
// The box is window-modal to the current window (application-modal only when no window is
// open); no nested event loop runs. A test responder, when installed, answers every box
// instead of showing it.
#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vel {

namespace Button {
enum : int { Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64, Help = 128 };
}

namespace MessageIcon {
enum : int {
    None = 0,
    Question = 0x7F03, // questions
    Error = 0x7F04,    // errors and warnings
    Hand = 0x7F01,     // stop sign
    Information = 0x7F05,
};
}

struct MessageRecord {
    QString text;
    QString title;
    int icon = 0;
    int buttons = Button::Ok; // bit set
    int defaultButton = 0;    // 0: the first button of the set
};

// Shows the box and returns the button pressed (one bit of buttons). Closing the box with
// Escape or its close box answers Cancel, else No, else the only/first button. During the
// program's close-down it answers the default button at once.
QCoro::Task<int> Message(QString text, QString title = {}, int icon = MessageIcon::None,
                         int buttons = Button::Ok, int defaultButton = 0);

// Answers boxes in tests: receives each box and returns the button pressed (0: the default).
// The answer reaches the procedure through a queued call, as a real box's would.
using MessageResponder = std::function<int(const MessageRecord&)>;
void setMessageResponder(MessageResponder responder); // empty: real boxes

} // namespace vel
