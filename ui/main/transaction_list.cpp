#include "ui/main/transaction_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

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

struct ColumnSpec {
    const char *name;
    int initial, least;
    double share;
};
// Shown columns, model columns 1..6.
constexpr ColumnSpec COLUMNS[] = {{"Time", 110, 95, 0.12},     {"Type", 110, 95, 0.12},
                                  {"Category", 150, 120, 0.19}, {"Wallet", 150, 110, 0.17},
                                  {"Amount", 160, 120, 0.18},   {"Note", 230, 140, 0.22}};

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
    m_model = new TransactionModel(m_table);
    m_table->setModel(m_model);
    m_table->setColumnHidden(COL_ID, true);
    m_table->setColumnWidth(COL_ID, 55);
    for (int i = 0; i < 6; ++i) m_table->setColumnWidth(i + 1, COLUMNS[i].initial);
    m_table->setMinimumHeight(42 * 10 + 40);
    v->addWidget(m_table, 1);

    m_empty = new QLabel(m_table);
    m_empty->setObjectName("empty_label");
    m_empty->setFont(ui_font(13));
    m_empty->setAlignment(Qt::AlignCenter);
    set_tone(m_empty, "muted");
    m_empty->setStyleSheet(QStringLiteral("background-color: %1;").arg(theme().CARD_BG));
    m_empty->hide();

    m_table->on_resized = [this] { fit_columns(); };
    m_table->on_delete_key = [this] { Q_EMIT delete_key_pressed(); };
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, ui::guarded1<int>([this](int section) {
                if (section >= 1 && section <= 6) on_sort_column(QString::fromLatin1(COLUMNS[section - 1].name));
            }));
    connect(m_table, &QTableView::doubleClicked, this, ui::guarded1<const QModelIndex &>([this](const QModelIndex &idx) {
                if (!idx.isValid() || m_model->is_header(idx.row())) return;
                if (auto id = m_model->row_id(idx.row())) Q_EMIT edit_requested(*id);
            }));
    update_sort_indicators();
}

void TransactionList::fit_columns() {
    const int least = std::accumulate(std::begin(COLUMNS), std::end(COLUMNS), 0,
                                      [](int s, const ColumnSpec &c) { return s + c.least; });
    const int avail = std::max(m_table->width() - 20, least);
    for (int i = 0; i < 6; ++i)
        m_table->setColumnWidth(i + 1, std::max(COLUMNS[i].least, int(std::floor(avail * COLUMNS[i].share))));
    m_empty->adjustSize();
    m_empty->move((m_table->width() - m_empty->width()) / 2, int(m_table->height() * 0.42) - m_empty->height() / 2);
}

void TransactionList::clear() {
    m_model->clear();
    m_rows = nullptr;
}

std::vector<std::optional<std::int64_t>> TransactionList::selected() const {
    std::vector<int> rows;
    if (QItemSelectionModel *sel = m_table->selectionModel())
        for (const QModelIndex &i : sel->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::optional<std::int64_t>> ids;
    ids.reserve(rows.size());
    for (int row : rows) ids.push_back(m_model->row_id(row));  // none for a date header
    return ids;
}

bool TransactionList::use_date_grouping() const { return !m_sort_col || (*m_sort_col == "Time" && m_sort_desc); }

void TransactionList::update_sort_indicators() {
    QStringList heads{QStringLiteral("ID")};
    for (const auto &c : COLUMNS) {
        QString t = korvi::tr((std::string("col_") + c.name).c_str());
        if (m_sort_col && *m_sort_col == QLatin1String(c.name))
            t += m_sort_desc ? QStringLiteral("  ▼") : QStringLiteral("  ▲");
        heads << t;
    }
    m_model->set_headings(heads);
}

void TransactionList::on_sort_column(const QString &column) {
    if (m_sort_col && *m_sort_col == column) m_sort_desc = !m_sort_desc;
    else {
        m_sort_col = column;
        m_sort_desc = column == "Time" || column == "Amount";
    }
    // The rows in hand are sorted again; nothing is read.
    if (m_rows) show_rows(m_rows, m_filter);
    else update_sort_indicators();
}

void TransactionList::set_empty_text(const TxFilter &f) {
    const bool active = f.date_from || f.date_to || filter_is_set(f.keyword) || filter_is_set(f.wallet) ||
                        filter_is_set(f.category) || f.amount_min || f.amount_max || filter_is_set(f.type_filter);
    m_empty->setText(korvi::tr(active ? "empty_no_match" : "empty_no_tx"));
}

void TransactionList::show_rows(const std::vector<TransactionRow> *all, const TxFilter &f) {
    if (!all) {
        clear();
        return;
    }
    m_rows = all;
    m_filter = f;
    const Rates rates = current_rates();
    std::vector<const TransactionRow *> rows;
    rows.reserve(all->size());
    for (const auto &r : *all)
        if (tx_passes_filter(r, f, rates)) rows.push_back(&r);
    // Stable in both directions; keys other than the date are computed once per row.
    const QString col = m_sort_col.value_or(QString());
    const bool desc = m_sort_col ? m_sort_desc : true;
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
    set_empty_text(f);
    paint(std::move(rows), today_iso());
}

void TransactionList::paint(std::vector<const TransactionRow *> rows, const std::string &today) {
    update_sort_indicators();
    const Rates rates = current_rates();
    double in = 0, out = 0;
    for (const auto *r : rows) {
        if (r->type == "Income") in += rates.to_ks(r->amount, r->currency);
        else if (r->type == "Expense") out += rates.to_ks(r->amount, r->currency);
    }
    const bool empty = rows.empty();
    const std::size_t n = rows.size();
    m_model->set_rows(std::move(rows), use_date_grouping(), today, rates);
    m_empty->setVisible(empty);
    if (empty) {
        fit_columns();  // places the empty label
        m_summary->setText(QString());
        return;
    }
    const double net = in - out;
    const QString sep = QStringLiteral("   ·   ");
    const std::string net_text = format_amount(net);
    m_summary->setText(QStringLiteral("%1 %2").arg(n).arg(korvi::tr("sum_entries")) + sep + korvi::tr("sum_in") +
                       " +" + ui::whole(in) + sep + korvi::tr("sum_out") + " -" + ui::whole(out) + sep +
                       korvi::tr("sum_net") + " " + (net_text.starts_with('-') ? "" : "+") + ui::q(net_text) + " Ks");
    set_tone(m_summary, net >= 0 || net_text == "0" ? "green" : "red");
}

}  // namespace korvi
