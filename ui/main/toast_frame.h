#pragma once
// The toast: the message on the card's inverted colours, with an optional
// Undo button, laid over the main window.

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvi {

class ToastFrame : public QFrame {
public:
    ToastFrame(QWidget *parent, const QString &text, bool with_undo);
    QString text() const { return label_->text(); }
    QPushButton *undo_button() const { return undo_; }

private:
    QLabel *label_ = nullptr;
    QPushButton *undo_ = nullptr;
};

}  // namespace korvi
