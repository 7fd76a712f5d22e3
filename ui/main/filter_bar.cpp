/*
 * Builds three flowing lines of controls inside a section card and turns user actions into a
 * TxFilter sent through filter_changed. apply_filter reads and checks every field. The today and
 * quick-range actions write the date entries and emit a filter with only the dates and the type.
 * clear_filter resets every field with its signals blocked and emits an "All" filter. Search
 * typing waits on a 350 ms single-shot timer; the timer and the type menu apply without error
 * boxes, while the Apply button shows them.
 */
#include "ui/main/filter_bar.h"

#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "app/window_context.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/money.h"
#include "ui/main/flow_layout.h"
#include "ui/main/date_field.h"
#include "ui/main/form_helpers.h"

namespace korvi {

namespace {

// Converts a QDate to the store's date triple and formats it for the entry text; iso_of below
// formats it for the filter.
QString display_of(const QDate &d) { return ui::q(format_display({d.year(), d.month(), d.day()})); }
std::string iso_of(const QDate &d) { return format_iso({d.year(), d.month(), d.day()}); }

QWidget *column_of(QWidget *parent, const QString &cap, QWidget *control) {
    auto *w = new QWidget(parent);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(ui::caption(w, cap));
    // The control is reparented into the column, since some controls are created without a parent.
    control->setParent(w);
    l->addWidget(control);
    return w;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name, int w) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A width of 0 leaves the width to the text, as the chips use.
    if (w) b->setFixedWidth(w);
    b->setFixedHeight(28);
    return b;
}

}  // namespace

FilterBar::FilterBar(const WindowContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName("filter_bar");
    const ThemeColors &c = ctx.colors();
    QFrame *card = make_section_card(this);
    card->setObjectName("filter_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    make_accent_title(card, korvi::tr("filter_title"), 16);

    // Three lines of controls; each flows onto more lines when the card is narrow.
    auto flow_line = [card, v]() {
        auto *line = new QWidget(card);
        auto *flow = new ui::FlowLayout(line, 8, 6);
        v->addWidget(line);
        return std::pair{line, flow};
    };

    // Line 1: dates, apply, today, chips, clear.
    auto [line1, h1] = flow_line();
    QWidget *from_row = date_field(line1, m_from_entry);
    QWidget *to_row = date_field(line1, m_to_entry);
    m_from_entry->setObjectName("filter_from_entry");
    m_to_entry->setObjectName("filter_to_entry");
    h1->addWidget(column_of(line1, korvi::tr("filter_from"), from_row));
    h1->addWidget(column_of(line1, korvi::tr("filter_to"), to_row));
    auto *apply = button(line1, korvi::tr("apply_filter"), "apply_filter_btn", 100);
    ui::paint_button(apply, ui::button_fill(c.BLUE), QStringLiteral("#3f6fd1"), QStringLiteral("#ffffff"), QString(), 8, 10);
    auto *today_btn = button(line1, korvi::tr("today_only"), "today_only_btn", 100);
    const QString green = ui::button_fill(c.GREEN);
    ui::paint_button(today_btn, green, readable_shade(green, QStringLiteral("#ffffff"), 5.5), QStringLiteral("#ffffff"),
                     QString(), 8, 10);
    h1->addWidget(apply);
    h1->addWidget(today_btn);
    for (auto [key, range] : {std::pair{"this_week", "week"}, std::pair{"this_month", "month"},
                              std::pair{"last_month", "last_month"}}) {
        // The key is both the text key and the object-name prefix, so "this_week" becomes
        // "this_week_chip".
        auto *chip = button(line1, korvi::tr(key), (std::string(key) + "_chip").c_str(), 0);
        ui::paint_button(chip, c.SURFACE_SOFT, c.HOVER_SOFT, c.TEXT_DARK, c.CARD_BORDER, 14, 11);
        chip->setFont(ui_font(11));
        const QString which = QString::fromLatin1(range);
        connect(chip, &QPushButton::clicked, this, guarded([this, which] { filter_quick_range(which); }));
        h1->addWidget(chip);
    }
    auto *clear = button(line1, korvi::tr("clear"), "clear_filter_btn", 100);
    ui::paint_button(clear, QStringLiteral("transparent"), c.HOVER_SOFT, c.TEXT_MUTED, c.TEXT_MUTED, 8, 10);
    h1->addWidget(clear);

    // Line 2: search, wallet, category, type.
    auto [line2, h2] = flow_line();
    h2->set_vertical_alignment(Qt::AlignTop);  // captions in one row
    m_search_entry = new QLineEdit;
    m_search_entry->setObjectName("search_entry");
    m_search_entry->setFixedWidth(160);
    m_search_entry->setPlaceholderText(korvi::tr("search_ph"));
    m_wallet_menu = new QComboBox;
    m_wallet_menu->setObjectName("filter_wallet_menu");
    m_wallet_menu->setFixedWidth(120);
    // "All" is the first item and the value apply_filter passes on when no wallet is chosen.
    m_wallet_menu->addItem("All");
    m_category_menu = new QComboBox;
    m_category_menu->setObjectName("filter_category_menu");
    m_category_menu->setFixedWidth(150);
    m_category_menu->addItem("All");
    m_type_menu = new QComboBox;
    m_type_menu->setObjectName("type_filter_menu");
    m_type_menu->setFixedWidth(120);
    m_type_menu->addItems({"All", "Income", "Expense", "Transfer"});
    h2->addWidget(column_of(line2, korvi::tr("search_label"), m_search_entry));
    h2->addWidget(column_of(line2, korvi::tr("filter_wallet"), m_wallet_menu));
    h2->addWidget(column_of(line2, korvi::tr("filter_category"), m_category_menu));
    h2->addWidget(column_of(line2, korvi::tr("col_Type"), m_type_menu));

    // Line 3: amount range.
    auto [line3, h3] = flow_line();
    h3->set_vertical_alignment(Qt::AlignTop);
    m_min_entry = new QLineEdit;
    m_min_entry->setObjectName("min_entry");
    m_min_entry->setFixedWidth(110);
    m_min_entry->setPlaceholderText(korvi::tr("min_ph"));
    m_max_entry = new QLineEdit;
    m_max_entry->setObjectName("max_entry");
    m_max_entry->setFixedWidth(110);
    m_max_entry->setPlaceholderText(korvi::tr("max_ph"));
    h3->addWidget(column_of(line3, korvi::tr("filter_amount"), m_min_entry));
    // An empty caption keeps the max entry level with the min entry under the shared caption.
    h3->addWidget(column_of(line3, QString(), m_max_entry));

    // Typing filters once the keys pause, not at every key.
    m_search_debounce = new QTimer(this);
    m_search_debounce->setObjectName("search_debounce");
    m_search_debounce->setSingleShot(true);
    m_search_debounce->setInterval(350);
    // start() restarts a running timer, so keys typed at 0, 200 and 400 ms give one filter at 750
    // ms.
    connect(m_search_debounce, &QTimer::timeout, this, guarded([this] { apply_filter(false); }));
    connect(m_search_entry, &QLineEdit::textChanged, m_search_debounce, qOverload<>(&QTimer::start));
    // Automatic triggers pass false, so a half-typed bad date or amount blocks silently instead of
    // raising a box.
    connect(m_type_menu, &QComboBox::currentTextChanged, this, guarded([this] { apply_filter(false); }));
    connect(apply, &QPushButton::clicked, this, guarded([this] { apply_filter(true); }));
    connect(today_btn, &QPushButton::clicked, this, guarded([this] { filter_today(); }));
    connect(clear, &QPushButton::clicked, this, guarded([this] { clear_filter(); }));
}

QWidget *FilterBar::date_field(QWidget *parent, QLineEdit *&entry) {
    auto *field = new DateField(parent);
    entry = field->entry();
    // Empty is allowed because an empty date entry means no bound on that side.
    attach_date_validation(entry, true);
    return field;
}

void FilterBar::apply_filter(bool show_errors) {
    TxFilter f;
    // From and to are handled alike; the first unreadable date returns with nothing emitted, so a
    // partial filter is never sent.
    for (auto [entry, out] : {std::pair{m_from_entry, &f.date_from}, std::pair{m_to_entry, &f.date_to}}) {
        const std::string t = entry->text().trimmed().toStdString();
        if (t.empty()) continue;
        auto iso = to_iso_date(t);
        if (!iso) {
            if (show_errors)
                m_ctx.dialogs().error(m_ctx.window(), korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
            return;
        }
        *out = *iso;
    }
    const QString kw = m_search_entry->text().trimmed();
    if (!kw.isEmpty()) f.keyword = kw.toStdString();
    // Wallet and category are always set, "All" included; what "All" means is left to the
    // listener.
    f.wallet = m_wallet_menu->currentText().toStdString();
    f.category = m_category_menu->currentText().toStdString();
    f.type_filter = type_filter();
    for (auto [entry, out] : {std::pair{m_min_entry, &f.amount_min}, std::pair{m_max_entry, &f.amount_max}}) {
        const std::string t = entry->text().trimmed().toStdString();
        if (t.empty()) continue;
        auto n = parse_amount(t);
        // A number beyond the ledger limit is rejected like a non-number, with its own message
        // showing the maximum.
        if (!n || !within_ledger_limit(*n)) {
            if (show_errors)
                m_ctx.dialogs().error(m_ctx.window(), korvi::tr("err_invalid_amount_title"),
                                      !n ? korvi::tr("err_amount_number")
                                         : korvi::tr("err_amount_too_large", {{"max", ui::whole(MAX_LEDGER_AMOUNT)}}));
            return;
        }
        *out = *n;
    }
    Q_EMIT filter_changed(f);
}

void FilterBar::emit_dates(const QDate &from, const QDate &to) {
    m_from_entry->setText(display_of(from));
    m_to_entry->setText(display_of(to));
    // Only the range and the type: the other fields stay as typed but do not count.
    TxFilter f;
    // The entries get display format while the filter gets ISO dates.
    f.date_from = iso_of(from);
    f.date_to = iso_of(to);
    f.type_filter = type_filter();
    Q_EMIT filter_changed(f);
}

void FilterBar::filter_today() {
    // Today comes from the context's clock, not directly from the system time.
    const QDate d = m_ctx.clock()->now().date();
    emit_dates(d, d);
}

void FilterBar::filter_quick_range(const QString &which) {
    const QDate d = m_ctx.clock()->now().date();
    QDate from, to = d;
    // Monday of this week: on a Thursday (dayOfWeek 4) this goes back 3 days. The range ends
    // today.
    if (which == "week") from = d.addDays(1 - d.dayOfWeek());
    else if (which == "month") from = QDate(d.year(), d.month(), 1);
    else if (which == "last_month") {
        // On 15 March, from is 1 February and to is the day before 1 March; in January, addMonths
        // crosses into December of the year before.
        from = QDate(d.year(), d.month(), 1).addMonths(-1);
        to = QDate(d.year(), d.month(), 1).addDays(-1);
    } else return;
    emit_dates(from, to);
}

void FilterBar::clear_filter() {
    for (QLineEdit *e : {m_from_entry, m_to_entry, m_search_entry, m_min_entry, m_max_entry}) {
        // Blocking signals stops the clear from starting the debounce or running the validation
        // slot, which is why the invalid flag is reset and repolished by hand.
        const QSignalBlocker block(e);
        e->clear();
        e->setProperty("invalid", false);
        e->style()->unpolish(e);
        e->style()->polish(e);
    }
    for (QComboBox *m : {m_wallet_menu, m_category_menu, m_type_menu}) {
        const QSignalBlocker block(m);
        // With signals blocked, resetting the type menu does not trigger its own apply.
        m->setCurrentText("All");
    }
    // Stops a pending search filter so text typed before the clear is not applied after it.
    m_search_debounce->stop();
    TxFilter f;
    // Wallet, category and type match the reset menus; dates, keyword and amounts stay unset.
    f.wallet = f.category = f.type_filter = "All";
    Q_EMIT filter_changed(f);
}

void FilterBar::focus_search() {
    // The window is activated first so the focus request takes effect when the shortcut comes from
    // elsewhere.
    window()->activateWindow();
    m_search_entry->setFocus(Qt::ShortcutFocusReason);
    m_search_entry->selectAll();
    // The nearest page that scrolls brings the field into view.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            // Only the nearest enclosing scroll area is scrolled.
            area->ensureWidgetVisible(m_search_entry);
            break;
        }
}

void FilterBar::set_wallets(const std::vector<std::string> &wallets) {
    // The current choice is passed through so it can be kept, with "All" as the fallback.
    ui::set_menu_items(m_wallet_menu, QStringList{QStringLiteral("All")} + ui::qlist(wallets),
                       m_wallet_menu->currentText(), QStringLiteral("All"));
}

void FilterBar::set_categories(const std::vector<std::string> &income, const std::vector<std::string> &expense) {
    QStringList items{QStringLiteral("All")};
    // Income first, then expense, with duplicates dropped at the first occurrence: income {Gift}
    // and expense {Food, Gift} give All, Gift, Food.
    for (const auto *list : {&income, &expense})
        for (const auto &n : *list)
            if (!items.contains(ui::q(n))) items << ui::q(n);
    ui::set_menu_items(m_category_menu, items, m_category_menu->currentText(), QStringLiteral("All"));
}

// Passes the menu text on unchanged, "All" included.
std::string FilterBar::type_filter() const { return m_type_menu->currentText().toStdString(); }

}  // namespace korvi
