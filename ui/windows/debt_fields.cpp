/*
 * Shared building blocks for the debt windows. `captioned_field` stacks a caption above a field.
 * `bind_labels_to_entries` walks a widget tree and registers captions and their frames with a
 * single `CaptionFocus` event filter, which moves focus to the bound entry on a left click. The
 * remaining functions format a debt's due date, rate and interest, and turn a typed date into
 * stored form.
 */
#include "ui/windows/debt_fields.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/records.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// Focuses the bound entry on a left click on a caption or its frame.
class CaptionFocus : public QObject {
public:
    // Parented to its owner, so the filter is deleted along with the container.
    explicit CaptionFocus(QObject *owner) : QObject(owner) {}

    void bind(QWidget *clicked, QLineEdit *entry) {
        // Binding a widget again replaces its entry in the map.
        m_targets[clicked] = entry;
        clicked->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only left-button presses are handled; every other event passes through untouched.
        if (event->type() != QEvent::MouseButtonPress ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        auto it = m_targets.find(watched);
        // A destroyed entry leaves a null `QPointer`, and the press then passes through.
        if (it == m_targets.end() || !it->second) return false;
        QPointer<QLineEdit> entry = it->second;
        run_guarded([&] { entry->setFocus(Qt::MouseFocusReason); });
        // Returning true consumes the press, so the caption or frame does not also handle it.
        return true;
    }

private:
    std::map<QObject *, QPointer<QLineEdit>> m_targets;
};

void bind_inside(QWidget *container, CaptionFocus *focus) {
    // Each level looks only at direct children and the recursion covers deeper levels. The caption
    // must be a direct `QLabel` child, but the entry may be the first `QLineEdit` anywhere below
    // the frame.
    for (QWidget *frame : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QLabel *caption = frame->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        const auto entries = frame->findChildren<QLineEdit *>();
        if (caption && !entries.isEmpty()) {
            focus->bind(caption, entries.front());
            focus->bind(frame, entries.front());
        }
        bind_inside(frame, focus);
    }
}

}  // namespace

QWidget *captioned_field(QWidget *parent, const QString &caption, QWidget *field) {
    auto *col = new QWidget(parent);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    QLabel *cap = ui::caption(col, caption);
    cap->setObjectName("field_caption");
    v->addWidget(cap);
    field->setParent(col);
    // A plain entry takes the column's width; anything of its own width
    // (a date with its button, a menu) keeps to the left.
    auto *entry = qobject_cast<QLineEdit *>(field);
    // An entry with no width limits spans the column. The debt edit window's fixed 260 px entries
    // fail this test and stay left-aligned.
    const bool full = entry && entry->minimumWidth() == 0 && entry->maximumWidth() == QWIDGETSIZE_MAX;
    v->addWidget(field, 0, full ? Qt::Alignment() : Qt::AlignLeft);
    return col;
}

void bind_labels_to_entries(QWidget *container) {
    if (!container) return;
    // A fresh filter is made on each call, owned by `container`.
    bind_inside(container, new CaptionFocus(container));
}

QString fmt_due(const std::optional<std::string> &due_date) {
    if (!due_date || due_date->empty()) return korvi::tr("debt_no_due_date");
    return ui::q(to_display_date(*due_date));
}

// For example, 2.5 gives `2.5`, 3.0 gives `3` and 1.23456789 gives `1.23457`.
QString short_rate(double rate) { return QString::number(rate, 'g', 6); }

QString interest_breakdown(const DebtRecord &d, const std::optional<std::string> &as_of) {
    const DebtInterest di = debt_interest_until(d.amount, d.interest_rate, d.start_date, as_of);
    return korvi::tr("debt_interest_breakdown",
                     {{"months", di.months}, {"rate", short_rate(d.interest_rate)}, {"interest", ui::whole(di.interest)}});
}

std::optional<std::string> typed_date(const QLineEdit *entry, bool &ok) {
    const std::string text = entry->text().trimmed().toStdString();
    // `ok` is reset on every call, so an empty field yields no value with `ok` true. Callers tell
    // an empty field from bad text by `ok`.
    ok = true;
    if (text.empty()) return std::nullopt;
    auto iso = to_iso_date(text);
    ok = iso.has_value();
    return iso;
}

}  // namespace korvi
