// StandardWarning: shows a message of the catalogue by number, with the error
// text of the last file operation, and returns the button pressed. The "stop"
// messages halt the program with their closing text instead of returning.
#pragma once

#include <qcoro/qcorotask.h>
#include <string>

namespace vel {

// The arguments are text as the record buffers hold it (Windows-1252 bytes);
// trailing blanks do not matter.
QCoro::Task<int> StandardWarning(int number, std::string a1 = {}, std::string a2 = {},
                                 std::string a3 = {}, std::string a4 = {});

// The error text of the last file operation, as the messages show it.
std::string lastErrorText();

} // namespace vel
