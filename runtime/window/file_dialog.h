// file_dialog.h: choosing a file, awaited (window-modal to the current window).
#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace vel {

enum class FileChoice { Open, Save };

// Returns the chosen path, empty when cancelled (or when the program closes down meanwhile).
// filter as Qt takes it: "Tarnwell files (*.TWL);;All files (*)".
QCoro::Task<QString> chooseFile(QString title, QString filter = {}, QString directory = {},
                                FileChoice mode = FileChoice::Open);

// Tests answer file choices instead of showing the dialog; returns the path (empty: cancel).
using FileResponder = std::function<QString(const QString& title)>;
void setFileResponder(FileResponder responder);

} // namespace vel
