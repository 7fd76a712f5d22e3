/*
 * Asks for a From and To month for the PDF report and hands back their month codes. The
 * constructor takes the month list from pdf_month_choices for the clock's current year and month
 * and fills both menus with the same labels. generate maps the chosen labels back to codes through
 * code_of, checks them, and only then closes and emits range_chosen. On a bad choice the dialog
 * stays open with the reason in the red label.
 */
#include "ui/windows/pdf_range_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "store/clock.h"
#include "ui/main/form_helpers.h"

namespace korvi {

PdfRangeDialog::PdfRangeDialog(const WindowContext &ctx, QWidget *parent) : QDialog(parent) {
    const ThemeColors &c = theme();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("pdf_range_dialog");
    setWindowTitle("PDF report period");
    setFixedSize(380, 320);
    // The date comes from the context's clock, not the system date, so the month list follows
    // whatever clock the context supplies.
    const QDate today = ctx.clock()->now().date();
    m_choices = pdf_month_choices(today.year(), today.month());

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(25, 16, 25, 14);
    col->setSpacing(4);
    auto *heading = new QLabel("PDF report period", this);
    heading->setFont(ui_font(15, true));
    col->addWidget(heading);
    auto *intro = new QLabel("Choose the month range to include in the report.", this);
    intro->setFont(ui_font(12));
    intro->setWordWrap(true);
    intro->setMaximumWidth(330);
    set_tone(intro, "muted");
    col->addWidget(intro);
    m_error = new QLabel(this);
    m_error->setObjectName("pdf_range_error");
    m_error->setFont(ui_font(11));
    set_tone(m_error, "red");
    col->addWidget(m_error);

    QStringList labels;
    for (const auto &m : m_choices) labels << QString::fromStdString(m.label);
    // Captures col and labels by reference; it is only called here in the constructor, while both
    // still exist.
    auto menu = [&](const char *caption, const char *name) {
        col->addWidget(ui::caption(this, caption));
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->setFixedWidth(320);
        box->addItems(labels);
        box->setCurrentIndex(0);
        col->addWidget(box);
        return box;
    };
    m_from = menu("From month", "pdf_from_menu");
    m_to = menu("To month", "pdf_to_menu");
    col->addSpacing(8);

    auto *generate_btn = new QPushButton("Generate", this);
    generate_btn->setObjectName("pdf_generate_btn");
    generate_btn->setFixedHeight(34);
    ui::paint_button(generate_btn, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), "#ffffff");
    col->addWidget(generate_btn);
    auto *cancel = new QPushButton(korvi::tr("btn_cancel"), this);
    cancel->setObjectName("pdf_cancel_btn");
    cancel->setFixedHeight(32);
    ui::paint_button(cancel, "transparent", c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED);
    col->addWidget(cancel);
    connect(generate_btn, &QPushButton::clicked, this, guarded([this] { generate(); }));
    connect(cancel, &QPushButton::clicked, this, guarded([this] { close(); }));
}

// Linear search by label text: with duplicate labels the first match wins, and an unknown or empty
// label gives an empty code.
QString PdfRangeDialog::code_of(const QString &label) const {
    for (const auto &m : m_choices)
        if (QString::fromStdString(m.label) == label) return QString::fromStdString(m.code);
    return {};
}

void PdfRangeDialog::generate() {
    m_error->clear();
    const QString first = code_of(m_from->currentText());
    const QString last = code_of(m_to->currentText());
    // Happens when a menu has no items, so its current text is empty, or its text matches no
    // choice.
    if (first.isEmpty() || last.isEmpty()) {
        m_error->setText("Pick both From and To months.");
        return;
    }
    // Codes are compared as strings; equal codes pass, giving a one-month report.
    if (first > last) {
        m_error->setText("From month must be on or before To month.");
        return;
    }
    // Closing first is fine because deletion on close is deferred, so the signal still reaches its
    // receivers.
    close();
    Q_EMIT range_chosen(first, last);
}

}  // namespace korvi
