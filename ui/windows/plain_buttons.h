#pragma once
// Buttons of a side window that Enter in a text field must not press: a
// dialog's auto-default button would otherwise take the Enter that the
// field already handles (add a name, save a limit).

#include <QPushButton>
#include <QWidget>

namespace korvi {

inline void no_auto_default(QWidget *root) {
    for (auto *b : root->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

}  // namespace korvi
