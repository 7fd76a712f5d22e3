#pragma once
// A word-wrapped label that a flow line sizes by its text: it asks for the
// width of its text spread over `lines` lines, so it stays on one line (or
// shares a line at that many lines) while there is room, and wraps further
// only when its line is narrower. A plain word-wrapped label asks for a width
// of its own choosing instead.

#include <QLabel>

#include <algorithm>

namespace korvi::ui {

class WrapLabel : public QLabel {
public:
    WrapLabel(const QString &text, QWidget *parent, int lines = 1) : QLabel(text, parent), lines_(std::max(1, lines)) {
        setWordWrap(true);
    }

    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        const int text = fontMetrics().horizontalAdvance(this->text());
        const int w = (text + lines_ - 1) / lines_ + m.left() + m.right() + 2;
        return QSize(w, heightForWidth(w));
    }

private:
    int lines_;
};

}  // namespace korvi::ui
