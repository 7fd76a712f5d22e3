#pragma once
// A label for a big figure (the balance, the stat cards, the wallet tiles):
// drawn at its font's size while it fits, else smaller, down to half that
// size, so a huge amount never pushes its card past the window's edge.

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace korvi::ui {

class FitLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Half the text's width: what the figure needs at half its size.
    QSize minimumSizeHint() const override {
        const QSize full = QLabel::sizeHint();
        const QMargins m = contentsMargins();
        const int text = std::max(0, full.width() - m.left() - m.right());
        return QSize(text / 2 + m.left() + m.right(), full.height());
    }

    // The point size the text is drawn at in the label's present width.
    qreal drawn_point_size() const {
        const qreal full = font().pointSizeF();
        const int need = QFontMetrics(font()).horizontalAdvance(text());
        const int room = contentsRect().width();
        if (need <= room || need <= 0) return full;
        return std::max(full / 2, full * room / need);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QFont f = font();
        f.setPointSizeF(drawn_point_size());
        p.setFont(f);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment()), text());
    }
};

}  // namespace korvi::ui
