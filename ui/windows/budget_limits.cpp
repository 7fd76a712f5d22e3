/*
 * Shows each expense category as an editable row holding its stored limit, and writes a row's
 * limit back when its Save button or Return is pressed. The constructor builds the scrolling
 * column with a heading and a waiting label, then reads categories and budgets. In local mode it
 * reads them at once; in cloud mode the task runner reads them and the answer arrives later.
 * Either way paint replaces the waiting label with the rows, so rows appear only after a
 * successful read. save_budget_limit validates, stores, shows a toast and signals; the window does
 * not reread after a save.
 */
#include "ui/windows/budget_limits.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>
#include <cmath>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/task_runner.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "store/form_input.h"
#include "store/ledger.h"
#include "store/store_error.h"
#include "ui/main/form_helpers.h"
#include "ui/windows/elide_label.h"
#include "ui/windows/plain_buttons.h"

namespace korvi {

using ui::q;

namespace {

using Budgets = std::vector<std::pair<std::string, double>>;
using Loaded = std::pair<std::vector<std::string>, Budgets>;

// The limit as a whole number, any fraction dropped (1500.75 -> 1500).
QString whole_limit(double limit) { return q(plain_number_text(std::trunc(limit))); }

}  // namespace

// Deleted on close, which is how the QPointer in the cloud callbacks sees that the window is gone.
BudgetLimitsWindow::BudgetLimitsWindow(const WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("budget_window");
    setWindowTitle("Budget");
    resize(420, 480);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(this);
    area->setObjectName("budget_scroll");
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(QStringLiteral("QScrollArea#budget_scroll, QWidget#budget_column { background: transparent; }"));
    auto *content = new QWidget(area);
    content->setObjectName("budget_column");
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 16, 20, 16);
    m_column->setSpacing(4);
    area->setWidget(content);
    outer->addWidget(area);
    auto *heading = new QLabel(korvi::tr("budget_title"), content);
    heading->setObjectName("budget_heading");
    heading->setFont(ui_font(16, true));
    set_tone(heading, "dark");
    m_column->addWidget(heading);
    m_column->addSpacing(8);
    m_loading = new QLabel(korvi::tr("busy_working"), content);
    m_loading->setObjectName("budget_loading");
    m_loading->setFont(ui_font(12));
    m_loading->setWordWrap(true);
    set_tone(m_loading, "muted");
    m_column->addWidget(m_loading);
    // The stretch stays the column's last item, and paint relies on that to insert its rows above
    // it.
    m_column->addStretch(1);

    // One reader for both paths, so local and cloud mode show the same Expense categories and the
    // same budgets.
    auto load = []() -> Loaded { return {get_categories_for_type("Expense"), get_budgets()}; };
    if (!is_cloud_mode()) {
        auto [cats, budgets] = load();
        paint(cats, budgets);
        return;
    }
    // Cloud: a quiet read; a window closed meanwhile drops the answer.
    QPointer<BudgetLimitsWindow> self(this);
    m_ctx.runner().run_cloud_task(
        [load]() -> std::any { return load(); },
        [self](std::any r) {
            if (!self) return;
            // The cast names Loaded, the exact type the task lambda returned into the std::any.
            // Any other type would throw std::bad_any_cast.
            auto [cats, budgets] = std::any_cast<Loaded>(std::move(r));
            self->paint(cats, budgets);
        },
        [self](std::exception_ptr e) {
            if (!self) return;
            const QString text = korvi::tr("err_cloud_task", {{"err", error_message(e)}});
            // On failure the waiting label stays and shows the error text, so the window without
            // rows still says why.
            if (self->m_loading) self->m_loading->setText(text);
            self->m_ctx.dialogs().error(self, korvi::tr("migrate_failed_title"), text);
        },
        std::nullopt, {}, false);
}

void BudgetLimitsWindow::paint(const std::vector<std::string> &categories, const Budgets &budgets) {
    if (m_loading) {
        m_loading->hide();
        // Hidden at once but deleted later. The pointer is cleared so the failure path and any
        // later paint skip it.
        m_loading->deleteLater();
        m_loading = nullptr;
    }
    // Emitted before any row is built, with the list exactly as read, even when it is empty.
    Q_EMIT expense_categories_read(categories);
    const ThemeColors &c = theme();
    QWidget *content = m_column->parentWidget();
    // For example, the heading, the spacing, the waiting label and the stretch make count() 4. The
    // first card goes at 3, and at++ keeps later cards in category order above the stretch.
    int at = m_column->count() - 1;  // above the closing stretch
    for (const auto &cat : categories) {
        auto *card = new QFrame(content);
        card->setObjectName("budget_limit_row");
        card->setProperty("category", q(cat));
        card->setStyleSheet(QStringLiteral("QFrame#budget_limit_row { background-color: %1; border-radius: 10px; }").arg(c.CARD_BG));
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(0);
        auto *name = new ElideLabel(q(cat), card);
        name->setObjectName("budget_category");
        name->setFont(ui_font(12, true));
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        name->setFixedWidth(140);
        set_tone(name, "dark");
        auto *field = new QLineEdit(card);
        field->setObjectName("budget_entry");
        field->setProperty("category", q(cat));
        field->setFixedWidth(120);
        field->setPlaceholderText("Limit (Ks)");
        // The loop has no break, so if a category is listed twice, the last limit wins. A category
        // with no budget leaves the field empty, so the placeholder shows.
        for (const auto &[bcat, limit] : budgets)
            if (bcat == cat) field->setText(whole_limit(limit));
        auto *save = new QPushButton("Save", card);
        save->setObjectName("budget_save_btn");
        save->setFixedWidth(70);
        ui::paint_button(save, ui::button_fill(c.BLUE), QStringLiteral("#3f6fd1"), QStringLiteral("#ffffff"));
        h->addWidget(name);
        h->addSpacing(8);
        h->addWidget(field);
        h->addStretch(1);
        h->addWidget(save);
        const QString category = q(cat);
        // A guarded pointer, so a click or Return never reaches a field that has been destroyed.
        QPointer<QLineEdit> f(field);
        connect(save, &QPushButton::clicked, this, guarded([this, category, f] {
                    if (f) save_budget_limit(category, f);
                }));
        connect(field, &QLineEdit::returnPressed, this, guarded([this, category, f] {
                    if (f) save_budget_limit(category, f);
                }));
        m_column->insertWidget(at++, card);
    }
    WindowContext::apply_button_cursors(this);
    no_auto_default(this);
}

void BudgetLimitsWindow::save_budget_limit(const QString &category, QLineEdit *field) {
    // An empty result means the text is not an acceptable limit, and nothing is stored.
    const auto limit = parse_budget_limit(field->text().toStdString());
    if (!limit) {
        m_ctx.dialogs().error(this, "Invalid amount", "Enter a valid budget limit.");
        return;
    }
    try {
        set_budget(category.toStdString(), *limit);
    } catch (const StoreError &e) {
        m_ctx.dialogs().error(this, "Cannot set budget", QString::fromUtf8(e.what()));
        return;
    }
    // The toast and the signal follow only a successful store.
    m_ctx.show_toast(korvi::tr("toast_budget", {{"cat", category}, {"amt", ui::whole(*limit)}}));
    Q_EMIT budget_saved();
}

}  // namespace korvi
