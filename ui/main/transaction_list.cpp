/*
 * Turns a LedgerRows store into the transaction table. rebuild captures the rates and today's day,
 * binds m_kyat (kyat amounts) and m_order to the rows, and sorts every live slot into m_full.
 * refilter narrows m_full by the filter, and paint hands the result to TransactionModel, which
 * builds the day headers and sums. A re-sort reuses m_kyat, and a new filter reuses m_full.
 * apply_changes patches m_full and the model row by row, and falls back to rebuild when the rates
 * or day moved, the batch is large or a change does not fit. m_kyat, m_order and m_row_filter
 * point into m_rows, so clear() must run before those rows go away.
 */
#include "ui/main/transaction_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "app/error_guard.h"
#include "app/look.h"
#include "app/strings.h"
#include "app/theme.h"
#include "store/clock.h"
#include "store/money.h"
#include "store/rates.h"
#include "store/tx_filter.h"
#include "ui/main/flow_layout.h"
#include "ui/main/form_helpers.h"
#include "ui/main/transaction_model.h"
#include "ui/main/transaction_table.h"
#include "ui/main/wrap_label.h"

namespace korvi {

namespace {

// One shown column: its starting width, the width fit_columns never goes below, and its share of
// the available width. The six shares add up to 1.0.
struct ColumnSpec {
    const char *name;
    int initial, least;
    double share;
};
// Shown columns, model columns 1..6.
constexpr ColumnSpec COLUMNS[] = {{"Time", 110, 95, 0.12},     {"Type", 110, 95, 0.12},
                                  {"Category", 150, 120, 0.19}, {"Wallet", 150, 110, 0.17},
                                  {"Amount", 160, 120, 0.18},   {"Note", 230, 140, 0.22}};

// No sort column means the default newest-first order. Any name not listed here sorts by Note.
SortKey sort_key_of(const std::optional<QString> &col) {
    if (!col) return SortKey::Newest;
    if (*col == "Time") return SortKey::Time;
    if (*col == "Type") return SortKey::Type;
    if (*col == "Category") return SortKey::Category;
    if (*col == "Wallet") return SortKey::Wallet;
    if (*col == "Amount") return SortKey::Amount;
    return SortKey::Note;
}

}  // namespace

TransactionList::TransactionList(QWidget *parent) : QWidget(parent) {
    setObjectName("transaction_list");
    QFrame *card = make_section_card(this);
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
    m_summary = new ui::WrapLabel(QString(), head);
    m_summary->setObjectName("summary_label");
    m_summary->setFont(ui_font(11, true));
    h->addWidget(bar);
    h->addWidget(title);
    h->addWidget(cap, 1);
    flow->addWidget(title_block);
    flow->addWidget(m_summary);
    v->addWidget(head);

    m_table = new TransactionTable(card);
    // The model is parented to the table, so it is deleted with it.
    m_model = new TransactionModel(m_table);
    m_table->setModel(m_model);
    // Column 0 holds the id. It is hidden, but double-click and selected() still read ids through
    // the model.
    m_table->setColumnHidden(COL_ID, true);
    m_table->setColumnWidth(COL_ID, 55);
    for (int i = 0; i < 6; ++i) m_table->setColumnWidth(i + 1, COLUMNS[i].initial);
    m_table->setMinimumHeight(42 * 10 + 40);
    v->addWidget(m_table, 1);

    // A child of the table, so it is drawn over the empty grid. fit_columns positions it.
    m_empty = new QLabel(m_table);
    m_empty->setObjectName("empty_label");
    m_empty->setFont(ui_font(13));
    m_empty->setAlignment(Qt::AlignCenter);
    set_tone(m_empty, "muted");
    m_empty->setStyleSheet(QStringLiteral("background-color: %1;").arg(theme().CARD_BG));
    m_empty->hide();

    m_table->on_resized = [this] { fit_columns(); };
    m_table->on_delete_key = [this] { Q_EMIT delete_key_pressed(); };
    // Section 0 is the hidden id column; only sections 1..6 map to COLUMNS and sort.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, ui::guarded1<int>([this](int section) {
                if (section >= 1 && section <= 6) on_sort_column(QString::fromLatin1(COLUMNS[section - 1].name));
            }));
    connect(m_table, &QTableView::doubleClicked, this, ui::guarded1<const QModelIndex &>([this](const QModelIndex &idx) {
                // Date header rows have no id, so double-clicking one emits nothing.
                if (!idx.isValid() || m_model->is_header(idx.row())) return;
                if (auto id = m_model->row_id(idx.row())) Q_EMIT edit_requested(*id);
            }));
    update_sort_indicators();
}

// Example: a table 1020 wide gives avail 1000 and widths Time 120, Type 120, Category 190, Wallet
// 170, Amount 180, Note 220. Below 700 wide, avail stays at the least total of 680, and the floors
// lift some columns to their least width, so together the columns can exceed the table.
void TransactionList::fit_columns() {
    const int least = std::accumulate(std::begin(COLUMNS), std::end(COLUMNS), 0,
                                      [](int s, const ColumnSpec &c) { return s + c.least; });
    const int avail = std::max(m_table->width() - 20, least);
    for (int i = 0; i < 6; ++i)
        m_table->setColumnWidth(i + 1, std::max(COLUMNS[i].least, int(std::floor(avail * COLUMNS[i].share))));
    m_empty->adjustSize();
    // Centred across the table, with the label's middle at 42% of the table height.
    m_empty->move((m_table->width() - m_empty->width()) / 2, int(m_table->height() * 0.42) - m_empty->height() / 2);
}

// Only the row data goes; m_filter and the sort column stay for the next show_rows.
void TransactionList::clear() {
    m_model->clear();
    m_row_filter.reset();
    m_order.reset();
    m_kyat.reset();
    m_full = {};
    m_rows = nullptr;
}

std::vector<std::optional<std::int64_t>> TransactionList::selected() const {
    std::vector<int> rows;
    if (QItemSelectionModel *sel = m_table->selectionModel())
        for (const QModelIndex &i : sel->selectedRows()) rows.push_back(i.row());
    // The selection model lists rows in click order, so sorting the row numbers gives table order.
    std::sort(rows.begin(), rows.end());
    std::vector<std::optional<std::int64_t>> ids;
    ids.reserve(rows.size());
    for (int row : rows) ids.push_back(m_model->row_id(row));  // none for a date header
    return ids;
}

// Day headers appear only in the default order or with Time descending, the orders in which
// set_rows relies on each day's rows sitting together.
bool TransactionList::use_date_grouping() const { return !m_sort_col || (*m_sort_col == "Time" && m_sort_desc); }

void TransactionList::update_sort_indicators() {
    QStringList heads{QStringLiteral("ID")};
    for (const auto &c : COLUMNS) {
        // Each heading is translated by the key col_<name>, e.g. col_Amount.
        QString t = korvi::tr((std::string("col_") + c.name).c_str());
        if (m_sort_col && *m_sort_col == QLatin1String(c.name))
            t += m_sort_desc ? QStringLiteral("  ▼") : QStringLiteral("  ▲");
        heads << t;
    }
    m_model->set_headings(heads);
}

void TransactionList::on_sort_column(const QString &column) {
    // Clicking the active column reverses it. A new column starts descending for Time and Amount
    // and ascending otherwise.
    if (m_sort_col && *m_sort_col == column) m_sort_desc = !m_sort_desc;
    else {
        m_sort_col = column;
        m_sort_desc = column == "Time" || column == "Amount";
    }
    // The rows in hand are sorted again with the keys kept; nothing is read.
    if (!m_rows) {
        update_sort_indicators();
        return;
    }
    // The rates or the day moved since the last rebuild, so the kyat amounts and today's day are
    // derived again.
    if (stale()) {
        rebuild(m_filter);
        return;
    }
    // The default order always runs descending, whatever m_sort_desc holds.
    m_order->set(sort_key_of(m_sort_col), m_sort_col ? m_sort_desc : true);
    m_full = m_order->sorted(*m_kyat);
    refilter(m_filter);
}

void TransactionList::set_empty_text(const TxFilter &f) {
    // Any set bound or text filter counts as active, which chooses the no-match wording over the
    // no-transactions one.
    const bool active = f.date_from || f.date_to || filter_is_set(f.keyword) || filter_is_set(f.wallet) ||
                        filter_is_set(f.category) || f.amount_min || f.amount_max || filter_is_set(f.type_filter);
    m_empty->setText(korvi::tr(active ? "empty_no_match" : "empty_no_tx"));
}

bool TransactionList::stale() const {
    // The kyat amounts, the row filter and the today highlight all use the rates and day captured
    // in rebuild, so a change in either forces a rebuild.
    return current_rates() != m_rates || today_iso() != m_today;
}

void TransactionList::show_rows(const LedgerRows *rows, const TxFilter &f) {
    // A null rows pointer empties the list, the same as clear().
    if (!rows) {
        clear();
        return;
    }
    m_rows = rows;
    rebuild(f);
}

void TransactionList::rebuild(const TxFilter &f) {
    // These are the values stale() compares against later.
    m_rates = current_rates();
    m_today = today_iso();
    m_kyat.emplace(*m_rows, m_rates);
    m_order.emplace(*m_rows);
    // m_kyat and m_order must be bound to the current rows before m_full is sorted, and m_full
    // must exist before refilter.
    m_order->set(sort_key_of(m_sort_col), m_sort_col ? m_sort_desc : true);
    m_full = m_order->sorted(*m_kyat);
    refilter(f);
}

void TransactionList::set_filter(const TxFilter &f) {
    // Without rows the filter is only remembered; show_rows brings its own filter anyway.
    if (!m_rows) {
        m_filter = f;
        return;
    }
    if (stale()) rebuild(f);
    else refilter(f);
}

void TransactionList::refilter(const TxFilter &f) {
    m_filter = f;
    // The row filter is made anew for each filter, using the rates of the last rebuild.
    m_row_filter.emplace(*m_rows, f, m_rates);
    std::vector<std::uint32_t> shown;
    // A filter that selects all reuses m_full as it is.
    if (m_row_filter->selects_all()) {
        shown = m_full;
    } else {
        // Judged in slot order (one pass through memory), kept in the order in hand.
        const auto &slots = m_rows->slots();
        std::vector<std::uint8_t> pass(slots.size(), 0);
        for (std::size_t s = 0; s < slots.size(); ++s) pass[s] = slots[s].live && m_row_filter->passes(slots[s]);
        // Walking m_full keeps the current sort. Example: m_full 7, 2, 5 with slot 2 failing gives
        // 7, 5.
        for (std::uint32_t s : m_full)
            if (pass[s]) shown.push_back(s);
    }
    paint(std::move(shown));
}

void TransactionList::paint(std::vector<std::uint32_t> order) {
    update_sort_indicators();
    m_model->set_rows(m_rows, std::move(order), use_date_grouping(), m_today, *m_kyat);
    show_summary();
}

void TransactionList::apply_changes(const std::vector<RowChange> &changes) {
    // There is nothing to patch without rows or changes.
    if (!m_rows || changes.empty()) return;
    // Many changes at once cost less as one new paint.
    if (stale() || changes.size() > 64 + m_full.size() / 8) {
        rebuild(m_filter);
        return;
    }
    // One model reset brackets every erase and insert, so views refresh once.
    m_model->begin_update(m_today);
    const bool done = change_in_place(changes);
    m_model->end_update();
    // A false return can leave m_full and the model part-changed; rebuild replaces both.
    if (!done) {
        rebuild(m_filter);  // what was handed over does not fit what is shown
        return;
    }
    show_summary();
}

bool TransactionList::change_in_place(const std::vector<RowChange> &changes) {
    // Until its old version has gone, a changed slot stands in the orders
    // with its old values: the binary searches compare it as it was.
    std::unordered_map<std::uint32_t, const LedgerRow *> old;
    old.reserve(changes.size());
    for (const RowChange &c : changes) {
        // Every check runs before anything is touched, so a failure in this loop leaves the list
        // intact.
        if (c.slot >= m_rows->slot_count()) return false;
        const LedgerRow *before = c.before && c.before->live ? &*c.before : nullptr;
        if (!old.emplace(c.slot, before).second) return false;  // one change per slot
        const LedgerRow &now = m_rows->at(c.slot);
        // Sums cannot take an infinite amount away again.
        if ((before && !std::isfinite((*m_kyat)(*before))) || (now.live && !std::isfinite((*m_kyat)(now))))
            return false;
    }
    // The values a listed slot is sorted by right now: the old version for a changed slot, else
    // the current row.
    auto as_shown = [&](std::uint32_t slot) -> const LedgerRow & {
        auto it = old.find(slot);
        return it != old.end() && it->second ? *it->second : m_rows->at(slot);
    };
    // The position where `row` belongs in `in` under m_order. shown_values chooses which version
    // of each listed slot is compared.
    auto place_of = [&](const std::vector<std::uint32_t> &in, const LedgerRow &row, bool shown_values) {
        auto it = std::lower_bound(in.begin(), in.end(), row, [&](std::uint32_t s, const LedgerRow &target) {
            return m_order->before(shown_values ? as_shown(s) : m_rows->at(s), target, *m_kyat);
        });
        return std::size_t(it - in.begin());
    };
    for (const RowChange &c : changes) {
        const LedgerRow *before = old[c.slot];
        if (!before) continue;
        // lower_bound must land on this very slot. Anything else means the old version handed over
        // does not match what is listed.
        std::size_t pos = place_of(m_full, *before, true);
        if (pos >= m_full.size() || m_full[pos] != c.slot) return false;
        m_full.erase(m_full.begin() + std::ptrdiff_t(pos));
        // Only old versions that passed the filter are in the model's order.
        if (!m_row_filter->passes(*before)) continue;
        pos = place_of(m_model->order(), *before, true);
        if (pos >= m_model->order().size() || m_model->order()[pos] != c.slot) return false;
        if (!m_model->erase_at(pos, *before, *m_kyat)) return false;
    }
    for (const RowChange &c : changes) {
        const LedgerRow &now = m_rows->at(c.slot);
        // m_order is told of every new version, live or not, before any insertion compares against
        // it.
        m_order->changed(now);
        if (!now.live) continue;
        // By now each listed changed slot was inserted with its new values, so all listed slots
        // compare by current values. as_shown would still return their old ones.
        std::size_t pos = place_of(m_full, now, false);
        m_full.insert(m_full.begin() + std::ptrdiff_t(pos), c.slot);
        if (!m_row_filter->passes(now)) continue;
        pos = place_of(m_model->order(), now, false);
        // insert_at fails when the place falls inside another day's group.
        if (!m_model->insert_at(pos, c.slot, *m_kyat)) return false;
    }
    return true;
}

void TransactionList::show_summary() {
    set_empty_text(m_filter);
    const std::size_t n = m_model->data_row_count();
    const bool empty = n == 0;
    m_empty->setVisible(empty);
    if (empty) {
        fit_columns();  // places the empty label
        m_summary->setText(QString());
        return;
    }
    // Totals in kyat come from the model; transfers count in neither.
    const double in = m_model->income_total(), out = m_model->expense_total();
    const double net = in - out;
    const QString sep = QStringLiteral("   ·   ");
    const std::string net_text = format_amount(net);
    // Shaped as "<n> entries · In +<in> · Out -<out> · Net <signed net> Ks", with the words from
    // the translations.
    m_summary->setText(QStringLiteral("%1 %2").arg(n).arg(korvi::tr("sum_entries")) + sep + korvi::tr("sum_in") +
                       " +" + ui::whole(in) + sep + korvi::tr("sum_out") + " -" + ui::whole(out) + sep +
                       korvi::tr("sum_net") + " " + (net_text.starts_with('-') ? "" : "+") + ui::q(net_text) + " Ks");
    // A negative net that format_amount prints as "0" is shown as "+0" and in green.
    set_tone(m_summary, net >= 0 || net_text == "0" ? "green" : "red");
}

}  // namespace korvi
