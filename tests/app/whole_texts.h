// Texts a window cuts short: a prompt, radio, check box or button narrower than
// its own text at its own font.
#pragma once

#include "runtime/window/window.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <string>

// "13 "...": 27 of 30 pixels; ..." for each control first..last whose text does not fit.
inline std::string cutTexts(vel::Window& w, int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n) {
        QWidget* x = w.widget(n);
        QString text;
        int needs = 0;
        if (auto* l = qobject_cast<QLabel*>(x)) {
            text = l->text();
            needs = l->sizeHint().width();
        } else if (auto* b = qobject_cast<QPushButton*>(x)) {
            // A push button's hint has a minimum width; its text needs only its own.
            text = b->text();
            needs = b->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 4;
        } else if (auto* b = qobject_cast<QAbstractButton*>(x)) {
            text = b->text();
            needs = b->sizeHint().width();
        }
        if (text.isEmpty() || needs <= x->width()) continue;
        out += std::to_string(n) + " \"" + text.toStdString() +
               "\": " + std::to_string(x->width()) + " of " + std::to_string(needs) + " pixels; ";
    }
    return out;
}
