#pragma once
// The frame every small settings window of the main window starts from.

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app/look.h"

namespace korvi {

struct SideDialog {
    QDialog *win;
    QVBoxLayout *layout;
};

// Makes `win` a 320×300 window deleted on close, with `heading` centred in
// bold 15 at the top of its column; returns the column.
inline QVBoxLayout *start_side_dialog(QDialog *win, const char *object_name, const QString &title,
                                      const QString &heading, int spacing) {
    win->setAttribute(Qt::WA_DeleteOnClose);
    win->setObjectName(object_name);
    win->setWindowTitle(title);
    win->resize(320, 300);
    auto *l = new QVBoxLayout(win);
    l->setContentsMargins(16, 18, 16, 16);
    l->setSpacing(spacing);
    auto *label = new QLabel(heading, win);
    label->setFont(ui_font(15, true));
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
    return l;
}

// The same on a new plain dialog owned by `parent`.
inline SideDialog make_side_dialog(QWidget *parent, const char *object_name, const QString &title,
                                   const QString &heading, int spacing) {
    auto *win = new QDialog(parent);
    return {win, start_side_dialog(win, object_name, title, heading, spacing)};
}

}  // namespace korvi
