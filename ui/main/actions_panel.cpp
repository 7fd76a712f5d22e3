/*
 * Builds the actions card of the main column: a reports row, a wallet row and a captionless cloud
 * row, each laid out as buttons in a uniform flow layout that wraps. Each click runs through
 * guarded and only emits a signal, so the owner does the work. Four buttons are kept as members:
 * the two export buttons, which the owner reaches through accessors, and the account and sync
 * buttons, which follow_cloud_session updates after construction.
 */
#include "ui/main/actions_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "cloud/session.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// The fixed 130 px width gives the captioned rows the same starting point for their buttons; word
// wrap grows the caption downwards instead.
QLabel *row_caption(QWidget *parent, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setFont(ui_font(10, true));
    l->setFixedWidth(130);
    l->setWordWrap(true);  // longer Myanmar captions take a second line
    set_tone(l, "muted");
    return l;
}

}  // namespace

ActionsPanel::ActionsPanel(QWidget *parent) : QWidget(parent) {
    setObjectName("actions_panel");
    // Colours are read once here, so the buttons keep the theme that is active at construction.
    const ThemeColors &c = theme();
    QFrame *card = make_section_card(this);
    card->setObjectName("actions_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);
    // A row: its caption, then the buttons in equal columns that wrap into
    // balanced rows when they do not fit side by side.
    auto make_row = [&](const char *caption_key, int spacing) {
        // Returns the inner buttons widget, not the row; button() adds to it through layout(), so
        // the FlowLayout must exist before any button is made.
        auto *row = new QWidget(card);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(spacing);
        // A null key leaves the row without a caption, as row 3 does; the caption is top-aligned
        // so it stays level with the first line of buttons when they wrap.
        if (caption_key) h->addWidget(row_caption(row, korvi::tr(caption_key)), 0, Qt::AlignTop);
        auto *buttons = new QWidget(row);
        new ui::FlowLayout(buttons, spacing, spacing, ui::FlowLayout::Fill::Uniform);
        h->addWidget(buttons, 1);
        v->addWidget(row);
        return buttons;
    };
    auto button = [&](QWidget *buttons, const char *key, const char *name) {
        auto *b = new QPushButton(korvi::tr(key), buttons);
        b->setObjectName(name);
        b->setFixedHeight(34);
        buttons->layout()->addWidget(b);
        return b;
    };
    // Row 2 holds eight buttons: a size smaller so the labels fit at 1100 px.
    auto snug = [](QPushButton *b) {
        b->setFont(ui_font(10, true));
        // The replace works only on the exact padding text from paint_button's stylesheet; if that
        // text is absent the stylesheet is left unchanged, so snug must run after painting.
        b->setStyleSheet(b->styleSheet().replace("padding: 2px 6px", "padding: 2px 1px"));
    };

    // Row 1: reports.
    QWidget *r1 = make_row("reports_label", 3);
    struct Report {
        const char *key, *name;
        // A pointer to the signal, so one loop can both build and connect all five report buttons.
        void (ActionsPanel::*signal)();
    };
    for (const Report &r : {Report{"rpt_category", "rpt_category_btn", &ActionsPanel::category_chart_requested},
                            Report{"rpt_stats", "rpt_stats_btn", &ActionsPanel::stats_requested},
                            Report{"rpt_monthly", "rpt_monthly_btn", &ActionsPanel::monthly_chart_requested},
                            Report{"rpt_yearly", "rpt_yearly_btn", &ActionsPanel::yearly_overview_requested},
                            Report{"rpt_cashflow", "rpt_cashflow_btn", &ActionsPanel::wallet_chart_requested}}) {
        auto *b = button(r1, r.key, r.name);
        // Blue text at the shade that reads on the soft fill (AA contrast).
        ui::paint_button(b, c.SURFACE_SOFT, c.HOVER_SOFT, readable_shade(c.BLUE, c.SURFACE_SOFT), c.CARD_BORDER);
        // The pointer is captured by value, since the Report array is a temporary that ends with
        // the loop.
        connect(b, &QPushButton::clicked, this, guarded([this, signal = r.signal] { Q_EMIT(this->*signal)(); }));
    }
    auto *line = new QFrame(card);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.CARD_BORDER));
    v->addWidget(line);

    // Row 2: wallet actions.
    const QString white = QStringLiteral("#ffffff");
    QWidget *r2 = make_row("actions_label", 3);
    auto *budget = button(r2, "act_budget", "budget_btn");
    ui::paint_button(budget, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), white);
    connect(budget, &QPushButton::clicked, this, guarded([this] { Q_EMIT budget_requested(); }));
    auto *debts = button(r2, "act_debts", "debts_btn");
    ui::paint_button(debts, ui::button_fill(c.GOLD_DARK), ui::button_fill(c.GOLD), white);
    connect(debts, &QPushButton::clicked, this, guarded([this] { Q_EMIT debts_requested(); }));
    auto *excel = m_excel = button(r2, "act_excel", "excel_export_btn");
    ui::paint_button(excel, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), white);
    connect(excel, &QPushButton::clicked, this, guarded([this] { Q_EMIT excel_export_requested(); }));
    auto *pdf = m_pdf = button(r2, "act_pdf", "pdf_export_btn");
    ui::paint_button(pdf, ui::button_fill(c.GOLD), ui::button_fill(c.GOLD_DARK), white);
    connect(pdf, &QPushButton::clicked, this, guarded([this] { Q_EMIT pdf_report_requested(); }));
    auto *backup = button(r2, "act_backup", "backup_btn");
    ui::paint_button(backup, ui::button_fill(c.BLUE), QStringLiteral("#3f6fd1"), white);
    connect(backup, &QPushButton::clicked, this, guarded([this] { Q_EMIT backup_requested(); }));
    auto *restore = button(r2, "act_restore", "restore_btn");
    ui::paint_button(restore, ui::button_fill(c.PURPLE), QStringLiteral("#8e44ad"), white);
    connect(restore, &QPushButton::clicked, this, guarded([this] { Q_EMIT restore_requested(); }));
    auto *edit = button(r2, "act_edit", "edit_selected_btn");
    ui::paint_button(edit, ui::button_fill(c.BLUE), QStringLiteral("#3f6fd1"), white);
    connect(edit, &QPushButton::clicked, this, guarded([this] { Q_EMIT edit_requested(); }));
    auto *del = button(r2, "act_delete", "delete_selected_btn");
    ui::paint_button(del, QStringLiteral("transparent"), c.DANGER_SOFT, c.RED, QStringLiteral("#f3b7b1"));
    // Run after every paint_button call in this row, because snug edits the stylesheet those calls
    // set.
    for (auto *b : {budget, debts, excel, pdf, backup, restore, edit, del}) snug(b);
    connect(del, &QPushButton::clicked, this, guarded([this] { Q_EMIT delete_requested(); }));

    // Row 3: cloud.
    QWidget *r3 = make_row(nullptr, 4);
    auto *export_btn = button(r3, "act_cloud_export", "cloud_export_btn");
    ui::paint_button(export_btn, QStringLiteral("#0e7490"), QStringLiteral("#0f766e"), white);
    connect(export_btn, &QPushButton::clicked, this, guarded([this] { Q_EMIT cloud_export_requested(); }));
    // The caption reflects the session found at construction; later changes arrive through
    // follow_cloud_session.
    auto *sign_in = m_account = button(r3, load_cloud_session() ? "act_account" : "act_sign_in", "sign_in_btn");
    ui::paint_button(sign_in, QStringLiteral("#155e75"), QStringLiteral("#0e7490"), white);
    connect(sign_in, &QPushButton::clicked, this, guarded([this] { Q_EMIT account_requested(); }));
    auto *sync = m_sync = button(r3, "act_sync_to_cloud", "sync_to_cloud_btn");
    ui::paint_button(sync, QStringLiteral("#b45309"), QStringLiteral("#92400e"), white);
    connect(sync, &QPushButton::clicked, this, guarded([this] { Q_EMIT sync_requested(); }));
    // Hidden until follow_cloud_session reports a local signed-in state.
    sync->hide();
}

// Sets both from the arguments alone; it is meant to be called each time the session changes.
void ActionsPanel::follow_cloud_session(bool has_session, bool signed_in_local) {
    m_account->setText(korvi::tr(has_session ? "act_account" : "act_sign_in"));
    m_sync->setVisible(signed_in_local);
}

}  // namespace korvi
