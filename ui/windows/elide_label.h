#pragma once
// A one-line label for a user's name (category, wallet, person): the whole
// text while it fits, else cut with "…" at the right and the whole text in
// the tool tip, so a long name never pushes the row's buttons away.

#include <QLabel>
#include <QPainter>

namespace korvi {

class ElideLabel : public QLabel {
public:
    ElideLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);  // names are data, shown as typed
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

    // The text as drawn at the label's present width.
    QString shown_text() const {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment() | Qt::AlignVCenter), shown_text());
    }
};

}  // namespace korvi
