// The transaction list: filter bar, table card, list-only refresh, sorting.

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/dialogs.h"
#include "app/error_guard.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/money.h"
#include "store/rates.h"
#include "store/tx_filter.h"
#include "ui/main/date_field.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"
#include "ui/main/wrap_label.h"

namespace korvi {

using ui::q;

namespace {

struct ColumnSpec {
    const char *name;
    int initial, least;
    double share;
};
// Shown columns, model columns 1..6.
constexpr ColumnSpec COLUMNS[] = {{"Time", 110, 95, 0.12},     {"Type", 110, 95, 0.12},
                                  {"Category", 150, 120, 0.19}, {"Wallet", 150, 110, 0.17},
                                  {"Amount", 160, 120, 0.18},   {"Note", 230, 140, 0.22}};

QString display_of(const QDate &d) {
    return q(format_display({d.year(), d.month(), d.day()}));
}
std::string iso_of(const QDate &d) { return format_iso({d.year(), d.month(), d.day()}); }

// Stable sort of `rows` by `key_of(row)`, computed once per row.
template <class KeyOf>
void sort_by_key(std::vector<const TransactionRow *> &rows, bool desc, KeyOf key_of) {
    using Key = decltype(key_of(rows.front()));
    std::vector<std::pair<Key, const TransactionRow *>> keyed;
    keyed.reserve(rows.size());
    for (const auto *r : rows) keyed.emplace_back(key_of(r), r);
    auto less = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (desc) std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(b, a); });
    else std::stable_sort(keyed.begin(), keyed.end(), less);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].second;
}

}  // namespace

namespace {

// Date header rows: the label runs across the Time to Wallet cells, each cell
// drawing its own slice, so no cell spans are needed.
class HeaderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const auto *model = static_cast<const TransactionModel *>(index.model());
        const int col = index.column();
        if (!model->is_header(index.row()) || col < COL_TIME || col > COL_WALLET) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        auto *view = static_cast<const QTableView *>(parent());
        QStyleOptionViewItem bg = option;
        initStyleOption(&bg, index);
        bg.text.clear();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &bg, p, view);
        const int left = view->columnViewportPosition(COL_TIME);
        const int right = view->columnViewportPosition(COL_WALLET) + view->columnWidth(COL_WALLET);
        QRect span(left + 12, option.rect.top(), right - left - 12, option.rect.height());
        p->save();
        p->setClipRect(option.rect);
        p->setFont(index.model()->index(index.row(), COL_TIME).data(Qt::FontRole).value<QFont>());
        p->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        p->drawText(span, Qt::AlignLeft | Qt::AlignVCenter,
                    index.model()->index(index.row(), COL_TIME).data().toString());
        p->restore();
    }
};

}  // namespace

TransactionTable::TransactionTable(QWidget *parent) : QTableView(parent) {
    setItemDelegate(new HeaderRowDelegate(this));
    setObjectName("tx_table");
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(42);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(50);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TransactionTable::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    if (on_resized) on_resized();
}

void TransactionTable::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Delete && on_delete_key) {
        on_delete_key();
        return;
    }
    QTableView::keyPressEvent(event);
}

// ------------------------------------------------------------ filter bar

void KorviWallet::build_filter() {
    const ThemeColors &c = theme();
    QFrame *card = _shadow_card();
    card->setObjectName("filter_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    _accent_title(card, korvi::tr("filter_title"), 16);

    auto column_of = [](QWidget *parent, const QString &cap, QWidget *control) {
        auto *w = new QWidget(parent);
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(ui::caption(w, cap));
        control->setParent(w);
        l->addWidget(control);
        return w;
    };
    auto button = [&](QWidget *parent, const QString &text, const char *name, int w) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(name);
        if (w) b->setFixedWidth(w);
        b->setFixedHeight(28);
        return b;
    };

    // Three lines of controls; each flows onto more lines when the card is narrow.
    auto flow_line = [card, v]() {
        auto *line = new QWidget(card);
        auto *flow = new ui::FlowLayout(line, 8, 6);
        v->addWidget(line);
        return std::pair{line, flow};
    };

    // Line 1: dates, apply, today, chips, clear.
    auto [line1, h1] = flow_line();
    auto *from_row = new DateField(line1);
    auto *to_row = new DateField(line1);
    QLineEdit *from = from_row->entry(), *to = to_row->entry();
    from->setObjectName("filter_from_entry");
    to->setObjectName("filter_to_entry");
    filter_from_entry = from;
    filter_to_entry = to;
    attach_date_validation(from, true);
    attach_date_validation(to, true);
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
    auto *search = new QLineEdit;
    search->setObjectName("search_entry");
    search->setFixedWidth(160);
    search->setPlaceholderText(korvi::tr("search_ph"));
    search_entry = search;
    auto *wallets = new QComboBox;
    wallets->setObjectName("filter_wallet_menu");
    wallets->setFixedWidth(120);
    wallets->addItem("All");
    filter_wallet_menu = wallets;
    auto *cats = new QComboBox;
    cats->setObjectName("filter_category_menu");
    cats->setFixedWidth(150);
    cats->addItem("All");
    filter_category_menu = cats;
    auto *types = new QComboBox;
    types->setObjectName("type_filter_menu");
    types->setFixedWidth(120);
    types->addItems({"All", "Income", "Expense", "Transfer"});
    type_filter_menu = types;
    h2->addWidget(column_of(line2, korvi::tr("search_label"), search));
    h2->addWidget(column_of(line2, korvi::tr("filter_wallet"), wallets));
    h2->addWidget(column_of(line2, korvi::tr("filter_category"), cats));
    h2->addWidget(column_of(line2, korvi::tr("col_Type"), types));

    // Line 3: amount range.
    auto [line3, h3] = flow_line();
    h3->set_vertical_alignment(Qt::AlignTop);
    auto *mn = new QLineEdit;
    mn->setObjectName("min_entry");
    mn->setFixedWidth(110);
    mn->setPlaceholderText(korvi::tr("min_ph"));
    auto *mx = new QLineEdit;
    mx->setObjectName("max_entry");
    mx->setFixedWidth(110);
    mx->setPlaceholderText(korvi::tr("max_ph"));
    min_entry = mn;
    max_entry = mx;
    h3->addWidget(column_of(line3, korvi::tr("filter_amount"), mn));
    h3->addWidget(column_of(line3, QString(), mx));

    auto *timer = new QTimer(card);
    timer->setSingleShot(true);
    timer->setInterval(350);
    _search_after_id = timer;
    connect(timer, &QTimer::timeout, this, guarded([this] { apply_filter(false); }));
    connect(search, &QLineEdit::textChanged, timer, qOverload<>(&QTimer::start));
    connect(types, &QComboBox::currentTextChanged, this, guarded([this] { apply_filter(false); }));
    connect(apply, &QPushButton::clicked, this, guarded([this] { apply_filter(true); }));
    connect(today_btn, &QPushButton::clicked, this, guarded([this] { filter_today(); }));
    connect(clear, &QPushButton::clicked, this, guarded([this] { clear_filter(); }));

    refresh_wallet_menus(_cached_wallets.empty() ? std::nullopt : std::optional(_cached_wallets));
    refresh_category_menus();
}

void KorviWallet::apply_filter(bool show_errors) {
    if (!filter_from_entry) return;
    TxFilter f;
    for (auto [entry, out] : {std::pair{filter_from_entry.data(), &f.date_from}, std::pair{filter_to_entry.data(), &f.date_to}}) {
        const std::string t = entry->text().trimmed().toStdString();
        if (t.empty()) continue;
        auto iso = to_iso_date(t);
        if (!iso) {
            if (show_errors) dialogs().error(this, korvi::tr("err_invalid_date_title"), korvi::tr("err_invalid_date"));
            return;
        }
        *out = *iso;
    }
    const QString kw = search_entry->text().trimmed();
    if (!kw.isEmpty()) f.keyword = kw.toStdString();
    f.wallet = filter_wallet_menu->currentText().toStdString();
    f.category = filter_category_menu->currentText().toStdString();
    f.type_filter = type_filter_menu->currentText().toStdString();
    for (auto [entry, out] : {std::pair{min_entry.data(), &f.amount_min}, std::pair{max_entry.data(), &f.amount_max}}) {
        const std::string t = entry->text().trimmed().toStdString();
        if (t.empty()) continue;
        auto n = parse_number(t);
        if (!n || !within_ledger_limit(*n)) {
            if (show_errors)
                dialogs().error(this, korvi::tr("err_invalid_amount_title"),
                                !n ? korvi::tr("err_amount_number")
                                   : korvi::tr("err_amount_too_large", {{"max", ui::whole(MAX_LEDGER_AMOUNT)}}));
            return;
        }
        *out = *n;
    }
    _refresh_transaction_list_only(f);
}

void KorviWallet::filter_today() {
    const QDate d = today();
    filter_from_entry->setText(display_of(d));
    filter_to_entry->setText(display_of(d));
    TxFilter f;
    f.date_from = f.date_to = iso_of(d);
    f.type_filter = type_filter_menu->currentText().toStdString();
    _refresh_transaction_list_only(f);
}

void KorviWallet::filter_quick_range(const QString &which) {
    const QDate d = today();
    QDate from, to = d;
    if (which == "week") from = d.addDays(1 - d.dayOfWeek());
    else if (which == "month") from = QDate(d.year(), d.month(), 1);
    else if (which == "last_month") {
        from = QDate(d.year(), d.month(), 1).addMonths(-1);
        to = QDate(d.year(), d.month(), 1).addDays(-1);
    } else return;
    filter_from_entry->setText(display_of(from));
    filter_to_entry->setText(display_of(to));
    TxFilter f;
    f.date_from = iso_of(from);
    f.date_to = iso_of(to);
    f.type_filter = type_filter_menu->currentText().toStdString();
    _refresh_transaction_list_only(f);
}

void KorviWallet::clear_filter() {
    for (QLineEdit *e : {filter_from_entry.data(), filter_to_entry.data(), search_entry.data(), min_entry.data(),
                         max_entry.data()}) {
        const QSignalBlocker block(e);
        e->clear();
        e->setProperty("invalid", false);
        e->style()->unpolish(e);
        e->style()->polish(e);
    }
    for (QComboBox *m : {filter_wallet_menu.data(), filter_category_menu.data(), type_filter_menu.data()}) {
        const QSignalBlocker block(m);
        m->setCurrentText("All");
    }
    if (_search_after_id) _search_after_id->stop();
    TxFilter f;
    f.wallet = f.category = f.type_filter = "All";
    _refresh_transaction_list_only(f);
}

void KorviWallet::_focus_search() {
    if (!search_entry) return;
    activateWindow();
    search_entry->setFocus(Qt::ShortcutFocusReason);
    search_entry->selectAll();
    if (scrollable) scrollable->ensureWidgetVisible(search_entry);
}

// ------------------------------------------------------------ table

void KorviWallet::build_table() {
    QFrame *card = _shadow_card(8, true);
    card->setObjectName("table_card");
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);
    // Title and caption on the left, the summary at the right edge; a long
    // summary moves to its own line.
    auto *head = new QWidget(card);
    auto *flow = new ui::FlowLayout(head, 16, 4);
    flow->set_vertical_alignment(Qt::AlignVCenter);
    auto *title_block = new QWidget(head);
    title_block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *h = new QHBoxLayout(title_block);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *bar = new QFrame(title_block);
    bar->setProperty("korviRole", "strip");
    set_tone(bar, "gold");
    bar->setFixedSize(4, 20);
    auto *title = new QLabel(korvi::tr("tx_title"), title_block);
    title->setFont(ui_font(16, true));
    set_tone(title, "dark");
    // The caption gives way first (two lines beside the summary), then the
    // summary moves to a line of its own; neither ever vanishes.
    auto *cap = new ui::WrapLabel(korvi::tr("tx_caption"), title_block, 2);
    cap->setObjectName("tx_caption");
    cap->setFont(ui_font(10));
    set_tone(cap, "muted");
    auto *summary = new ui::WrapLabel(QString(), head);
    summary->setObjectName("summary_label");
    summary->setFont(ui_font(11, true));
    summary_label = summary;
    h->addWidget(bar);
    h->addWidget(title);
    h->addWidget(cap, 1);
    flow->addWidget(title_block);
    flow->addWidget(summary);
    v->addWidget(head);

    auto *table = new TransactionTable(card);
    auto *model = new TransactionModel(table);
    table->setModel(model);
    table->setColumnHidden(COL_ID, true);
    table->setColumnWidth(COL_ID, 55);
    for (int i = 0; i < 6; ++i) table->setColumnWidth(i + 1, COLUMNS[i].initial);
    table->setMinimumHeight(42 * 10 + 40);
    tx_table = table;
    tx_model = model;
    v->addWidget(table, 1);

    auto *empty = new QLabel(table);
    empty->setObjectName("empty_label");
    empty->setFont(ui_font(13));
    empty->setAlignment(Qt::AlignCenter);
    set_tone(empty, "muted");
    empty->setStyleSheet(QStringLiteral("background-color: %1;").arg(theme().CARD_BG));
    empty->hide();
    empty_label = empty;

    QPointer<KorviWallet> self(this);
    table->on_resized = [self] {
        if (!self || !self->tx_table) return;
        TransactionTable *t = self->tx_table;
        const int least = std::accumulate(std::begin(COLUMNS), std::end(COLUMNS), 0,
                                          [](int s, const ColumnSpec &c) { return s + c.least; });
        const int avail = std::max(t->width() - 20, least);
        for (int i = 0; i < 6; ++i)
            t->setColumnWidth(i + 1, std::max(COLUMNS[i].least, int(std::floor(avail * COLUMNS[i].share))));
        if (self->empty_label) {
            QLabel *e = self->empty_label;
            e->adjustSize();
            e->move((t->width() - e->width()) / 2, int(t->height() * 0.42) - e->height() / 2);
        }
    };
    table->on_delete_key = [self] {
        if (self) run_guarded([&] { self->on_delete(true); });
    };
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, ui::guarded1<int>([this](int section) {
                if (section >= 1 && section <= 6) _on_sort_column(QString::fromLatin1(COLUMNS[section - 1].name));
            }));
    connect(table, &QTableView::doubleClicked, this, ui::guarded1<const QModelIndex &>([this](const QModelIndex &idx) {
                if (!idx.isValid() || _is_date_group_row(idx.row())) return;
                if (auto id = _table_row_id(idx.row())) start_edit(*id);
            }));
    _update_sort_indicators();
}

void KorviWallet::_clear_table() {
    if (tx_model) tx_model->clear();
}

bool KorviWallet::_is_date_group_row(int row) const { return tx_model && tx_model->is_header(row); }

std::optional<std::int64_t> KorviWallet::_table_row_id(int row) const {
    return tx_model ? tx_model->row_id(row) : std::nullopt;
}

std::vector<int> KorviWallet::_selected_table_rows() const {
    std::vector<int> rows;
    if (!tx_table || !tx_table->selectionModel()) return rows;
    for (const QModelIndex &i : tx_table->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool KorviWallet::_use_date_grouping() const { return !_sort_col || (*_sort_col == "Time" && _sort_desc); }

void KorviWallet::_update_sort_indicators() {
    if (!tx_model) return;
    QStringList heads{QStringLiteral("ID")};
    for (const auto &c : COLUMNS) {
        QString t = korvi::tr((std::string("col_") + c.name).c_str());
        if (_sort_col && *_sort_col == QLatin1String(c.name)) t += _sort_desc ? QStringLiteral("  ▼") : QStringLiteral("  ▲");
        heads << t;
    }
    tx_model->set_headings(heads);
}

void KorviWallet::_on_sort_column(const QString &column) {
    if (_sort_col && *_sort_col == column) _sort_desc = !_sort_desc;
    else {
        _sort_col = column;
        _sort_desc = column == "Time" || column == "Amount";
    }
    _refresh_transaction_list_only();
}

QString KorviWallet::_format_date_group_label(const std::string &iso, bool include_year) {
    auto d = parse_app_date(iso);
    if (!d) return q(iso);
    static const char *const M[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const W[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDate qd(d->year, d->month, d->day);
    QString s = QStringLiteral("%1 %2").arg(d->day, 2, 10, QChar('0')).arg(QLatin1String(M[d->month - 1]));
    if (include_year) s += QStringLiteral(" %1").arg(d->year);
    return s + QStringLiteral(" (%1)").arg(QLatin1String(W[qd.dayOfWeek() - 1]));
}

void KorviWallet::_set_empty_text(const TxFilter &f) {
    if (!empty_label) return;
    const bool active = f.date_from || f.date_to || filter_is_set(f.keyword) || filter_is_set(f.wallet) ||
                        filter_is_set(f.category) || f.amount_min || f.amount_max || filter_is_set(f.type_filter);
    empty_label->setText(korvi::tr(active ? "empty_no_match" : "empty_no_tx"));
}

void KorviWallet::_refresh_transaction_list_only(std::optional<TxFilter> filter) {
    TxFilter f = filter.value_or(_has_last_filter_args ? _last_filter_args : TxFilter{});
    if (!_all_tx_rows) {
        refresh_all(f);
        return;
    }
    if (!f.type_filter && type_filter_menu) f.type_filter = type_filter_menu->currentText().toStdString();
    _last_filter_args = f;
    _has_last_filter_args = true;
    const Rates rates = current_rates();
    std::vector<const TransactionRow *> rows;
    rows.reserve(_all_tx_rows->size());
    for (const auto &r : *_all_tx_rows)
        if (tx_passes_filter(r, f, rates)) rows.push_back(&r);
    // Stable in both directions; keys other than the date are computed once per row.
    const QString col = _sort_col.value_or(QString());
    const bool desc = _sort_col ? _sort_desc : true;
    if (col.isEmpty() || col == "Time") {
        auto less = [](const TransactionRow *a, const TransactionRow *b) {
            return a->date != b->date ? a->date < b->date : a->id < b->id;
        };
        if (desc) std::stable_sort(rows.begin(), rows.end(), [&](auto *a, auto *b) { return less(b, a); });
        else std::stable_sort(rows.begin(), rows.end(), less);
    } else if (col == "Amount") {
        sort_by_key(rows, desc, [&](const TransactionRow *r) { return rates.to_ks(r->amount, r->currency); });
    } else if (col == "Type") {
        sort_by_key(rows, desc, [](const TransactionRow *r) { return r->type; });
    } else if (col == "Category") {
        sort_by_key(rows, desc, [](const TransactionRow *r) { return ascii_lower(r->category); });
    } else if (col == "Wallet") {
        sort_by_key(rows, desc, [](const TransactionRow *r) { return ascii_lower(r->wallet); });
    } else {
        sort_by_key(rows, desc, [](const TransactionRow *r) { return ascii_lower(r->note.value_or("")); });
    }
    _set_empty_text(f);
    _paint_transaction_tree(std::move(rows), today_iso());
}

void KorviWallet::_paint_transaction_tree(std::vector<const TransactionRow *> rows, const std::string &today) {
    if (!tx_model) return;
    _update_sort_indicators();
    const Rates rates = current_rates();
    double in = 0, out = 0;
    for (const auto *r : rows) {
        if (r->type == "Income") in += rates.to_ks(r->amount, r->currency);
        else if (r->type == "Expense") out += rates.to_ks(r->amount, r->currency);
    }
    const bool empty = rows.empty();
    const std::size_t n = rows.size();
    tx_model->set_rows(std::move(rows), _use_date_grouping(), today, rates);
    if (empty_label) {
        empty_label->setVisible(empty);
        if (empty && tx_table && tx_table->on_resized) tx_table->on_resized();
    }
    if (!summary_label) return;
    if (empty) {
        summary_label->setText(QString());
        return;
    }
    const double net = in - out;
    const QString sep = QStringLiteral("   ·   ");
    const std::string net_text = format_amount(net);
    summary_label->setText(QStringLiteral("%1 %2").arg(n).arg(korvi::tr("sum_entries")) + sep + korvi::tr("sum_in") +
                           " +" + ui::whole(in) + sep + korvi::tr("sum_out") + " -" + ui::whole(out) + sep +
                           korvi::tr("sum_net") + " " + (net_text.starts_with('-') ? "" : "+") + q(net_text) + " Ks");
    set_tone(summary_label, net >= 0 || net_text == "0" ? "green" : "red");
}

}  // namespace korvi
