/*
 * A Qt table model over LedgerRows that places day header rows between the data rows. m_order
 * lists the shown slots. With grouping, m_groups records each run of equal dates: its first
 * position in m_order, its date, and its income and expense sums. place() maps a table row back,
 * with group g's header at row start + g. set_rows builds everything in one reset. erase_at and
 * insert_at, run between begin_update and end_update, patch the order, the groups, the sums and
 * the year counts one row at a time.
 */
#include "ui/main/transaction_model.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QSize>

#include <algorithm>

#include "app/look.h"
#include "app/theme.h"
#include "store/dates.h"
#include "store/entry_time.h"

namespace korvi {

// Returns a two-digit day, the month abbreviation, the year when asked, and the weekday in
// brackets. Text that does not parse is shown as it stands.
QString format_date_group_label(const std::string &iso, bool include_year) {
    auto d = parse_app_date(iso);
    if (!d) return QString::fromStdString(iso);
    static const char *const M[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const W[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDate qd(d->year, d->month, d->day);
    QString s = QStringLiteral("%1 %2").arg(d->day, 2, 10, QChar('0')).arg(QLatin1String(M[d->month - 1]));
    if (include_year) s += QStringLiteral(" %1").arg(d->year);
    // QDate numbers weekdays 1 (Monday) to 7 (Sunday), hence the -1.
    return s + QStringLiteral(" (%1)").arg(QLatin1String(W[qd.dayOfWeek() - 1]));
}

// The fonts are fetched again on every reset, so a changed UI font reaches the next paint.
void TransactionModel::set_today(const std::string &today_iso) {
    m_row_font = ui_font(12, true);
    m_header_font = ui_font(14, true);
    m_today = packed_day(today_iso);
}

// With `remove` the kyat value is subtracted, undoing an earlier add. A null g leaves only the
// overall totals to move.
void TransactionModel::add_to_sums(const LedgerRow &r, double ks, Group *g, bool remove) {
    ExactSum *total = nullptr, *day = nullptr;
    if (r.type == m_rows->income_id()) {
        total = &m_in;
        day = g ? &g->income : nullptr;
    } else if (r.type == m_rows->expense_id()) {
        total = &m_out;
        day = g ? &g->expense : nullptr;
    } else {
        return;  // transfers count in neither
    }
    const double v = remove ? -ks : ks;
    total->add(v);
    if (day) day->add(v);
}

// m_years counts day groups per year, keyed by the first four characters of the date text. An
// entry is dropped at zero, so m_years.size() is the number of years shown.
void TransactionModel::count_year(std::uint32_t date, int delta) {
    const std::string year = m_rows->text(date).substr(0, 4);
    auto &n = m_years[year];
    n = static_cast<std::uint32_t>(int(n) + delta);
    if (n == 0) m_years.erase(year);
}

void TransactionModel::set_rows(const LedgerRows *rows, std::vector<std::uint32_t> order, bool grouping,
                                const std::string &today_iso, RowKyat &kyat) {
    beginResetModel();
    set_today(today_iso);
    m_rows = rows;
    m_order = std::move(order);
    m_grouping = grouping;
    m_groups.clear();
    m_years.clear();
    m_in = ExactSum();
    m_out = ExactSum();
    if (grouping) {
        for (std::size_t pos = 0; pos < m_order.size(); ++pos) {
            const LedgerRow &r = rows->at(m_order[pos]);
            // A new group starts wherever the date differs from the group before, so each day's
            // rows must be adjacent in m_order. start is a data position, not a table row.
            if (m_groups.empty() || m_groups.back().date != r.date) {
                m_groups.push_back({static_cast<std::uint32_t>(pos), r.date, {}, {}});
                // Counted once per day, matching the decrement when erase_at drops a day.
                count_year(r.date, 1);
            }
            if (r.type == rows->income_id() || r.type == rows->expense_id())
                add_to_sums(r, kyat(r), &m_groups.back(), false);
        }
    } else {
        // The sums do not depend on the order: taken in slot order, one pass through memory.
        std::vector<std::uint8_t> shown(rows->slot_count(), 0);
        // Marking by slot and then scanning slots from 0 visits the rows in memory order.
        for (std::uint32_t s : m_order) shown[s] = 1;
        for (std::uint32_t s = 0; s < shown.size(); ++s) {
            const LedgerRow &r = rows->at(s);
            if (shown[s] && (r.type == rows->income_id() || r.type == rows->expense_id()))
                add_to_sums(r, kyat(r), nullptr, false);
        }
    }
    endResetModel();
}

void TransactionModel::clear() {
    beginResetModel();
    m_rows = nullptr;
    m_order.clear();
    m_groups.clear();
    m_years.clear();
    m_in = ExactSum();
    m_out = ExactSum();
    endResetModel();
}

void TransactionModel::set_headings(const QStringList &headings) {
    if (headings == m_headings) return;
    m_headings = headings;
    // Tells views that every heading may have changed; an unchanged list returned above.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, COL_COUNT - 1);
}

void TransactionModel::begin_update(const std::string &today_iso) {
    // The reset stays open until end_update, so a batch of erase_at and insert_at calls reaches
    // views as a single reset.
    beginResetModel();
    set_today(today_iso);
}

void TransactionModel::end_update() { endResetModel(); }

// Index of the last group whose start is at most pos. Needs a non-empty m_groups whose first start
// is 0. Example: starts {0, 3, 5} and pos 4 give 1.
std::size_t TransactionModel::group_of(std::size_t pos) const {
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), pos,
                               [](std::size_t p, const Group &g) { return p < g.start; });
    return std::size_t(it - m_groups.begin()) - 1;
}

bool TransactionModel::erase_at(std::size_t pos, const LedgerRow &shown, RowKyat &kyat) {
    if (!m_rows || pos >= m_order.size()) return false;
    Group *g = nullptr;
    std::size_t gi = 0;
    if (m_grouping) {
        gi = group_of(pos);
        g = &m_groups[gi];
        // The row at pos must belong to the day of the version being removed.
        if (g->date != shown.date) return false;
    }
    add_to_sums(shown, kyat(shown), g, true);
    m_order.erase(m_order.begin() + std::ptrdiff_t(pos));
    if (!m_grouping) return true;
    // m_order has already shrunk, so size + 1 is the old end of the last group. Example: starts
    // {0, 3, 5} and six rows; erasing pos 5 gives end 6, 6 - 5 = 1, so that day goes.
    const std::size_t end = gi + 1 < m_groups.size() ? m_groups[gi + 1].start : m_order.size() + 1;
    std::size_t next = gi + 1;
    if (end - g->start == 1) {  // its day's last row
        count_year(g->date, -1);
        m_groups.erase(m_groups.begin() + std::ptrdiff_t(gi));
        next = gi;
    }
    // Every later group now starts one earlier. When the day was dropped, the group now at gi is
    // already the next one.
    for (std::size_t i = next; i < m_groups.size(); ++i) --m_groups[i].start;
    return true;
}

bool TransactionModel::insert_at(std::size_t pos, std::uint32_t slot, RowKyat &kyat) {
    // pos may equal the size, which appends.
    if (!m_rows || pos > m_order.size()) return false;
    const LedgerRow &r = m_rows->at(slot);
    Group *g = nullptr;
    if (m_grouping) {
        // The day of the row before, the day starting here, or a new day.
        std::size_t gi = 0;
        // The row joins the previous row's day when the dates match.
        if (pos > 0 && m_groups[group_of(pos - 1)].date == r.date) {
            gi = group_of(pos - 1);
        } else {
            // Otherwise the row must open a day, so pos has to be the first row of the next group
            // or the end.
            gi = pos > 0 ? group_of(pos - 1) + 1 : 0;
            if (pos < m_order.size() && (gi == m_groups.size() || m_groups[gi].start != pos))
                return false;  // inside another day
            // A group with the same date starting at pos is joined and keeps its start; any other
            // date gets a new group here. Example: starts {0 (A), 3 (B)}, a B row at 3 joins group
            // 1.
            if (gi == m_groups.size() || m_groups[gi].date != r.date) {
                m_groups.insert(m_groups.begin() + std::ptrdiff_t(gi),
                                Group{static_cast<std::uint32_t>(pos), r.date, {}, {}});
                count_year(r.date, 1);
            }
        }
        // Groups after gi start one later; gi itself keeps its start.
        for (std::size_t i = gi + 1; i < m_groups.size(); ++i) ++m_groups[i].start;
        g = &m_groups[gi];
    }
    m_order.insert(m_order.begin() + std::ptrdiff_t(pos), slot);
    add_to_sums(r, kyat(r), g, false);
    return true;
}

// Maps a table row to a header (index is the group) or to a data row (index into m_order).
std::optional<TransactionModel::Place> TransactionModel::place(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    const auto r = std::size_t(row);
    if (!m_grouping) return Place{false, r};
    // Group g's header sits at table row start + g.
    std::size_t lo = 0, hi = m_groups.size();
    // Binary search for the last group whose header row, start + g, is at or before r. Group 0's
    // header is row 0.
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (m_groups[mid].start + mid <= r) lo = mid;
        else hi = mid;
    }
    const std::size_t head = m_groups[lo].start + lo;
    if (r == head) return Place{true, lo};
    // Example: with starts {0, 3}, rows 0 and 4 are headers, and row 5 gives lo 1 and data index 5
    // - 1 - 1 = 3.
    return Place{false, r - lo - 1};
}

bool TransactionModel::is_header(int row) const {
    auto p = place(row);
    return p && p->header;
}

// A data row whose slot the rows still have. The rows are read again only
// between two updates of the model, but a paint must never index past them.
bool TransactionModel::slot_ok(std::size_t index) const { return m_order[index] < m_rows->slot_count(); }

std::optional<std::int64_t> TransactionModel::row_id(int row) const {
    auto p = place(row);
    // Nothing for headers, rows out of range, or a slot past the end of the rows.
    if (!p || p->header || !slot_ok(p->index)) return std::nullopt;
    return m_rows->at(m_order[p->index]).id;
}

std::optional<TransactionRow> TransactionModel::row_at(int row) const {
    auto p = place(row);
    if (!p || p->header || !slot_ok(p->index)) return std::nullopt;
    return m_rows->row(m_order[p->index]);
}

int TransactionModel::rowCount(const QModelIndex &parent) const {
    // Data rows plus one header per day; without grouping there are no headers.
    return parent.isValid() ? 0 : int(m_order.size() + m_groups.size());
}

int TransactionModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : COL_COUNT; }

namespace {

QString money(double v) { return QString::fromStdString(format_amount(v)); }

QString type_mark(const std::string &t) {
    if (t == "Income") return QStringLiteral("▲ Income");
    if (t == "Expense") return QStringLiteral("▼ Expense");
    if (t == "Transfer") return QStringLiteral("⇄ Transfer");
    return QString::fromStdString(t);
}

}  // namespace

QVariant TransactionModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    const auto p = place(index.row());
    if (!p) return {};
    const int col = index.column();
    const ThemeColors &c = theme();
    if (p->header) {
        const Group &g = m_groups[p->index];
        switch (role) {
        case Qt::DisplayRole:
            // The hidden id column of a header holds DATE_GROUP_MARKER instead of an id.
            if (col == COL_ID) return QString::fromLatin1(DATE_GROUP_MARKER);
            // The year appears only when the groups span more than one year.
            if (col == COL_TIME && g.date < m_rows->texts().size())
                return format_date_group_label(m_rows->text(g.date), m_years.size() > 1);
            // The day's kyat totals, with transfers excluded.
            if (col == COL_AMOUNT) return "+" + money(g.income.value()) + " / -" + money(g.expense.value());
            return QString();
        case Qt::BackgroundRole: return QBrush(QColor(c.SURFACE_SOFT));
        case Qt::ForegroundRole: return QBrush(QColor(c.TEXT_DARK));
        case Qt::FontRole: return m_header_font;
        case Qt::TextAlignmentRole:
            return col == COL_AMOUNT ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
        case TagsRole: return QStringList{QStringLiteral("date_group")};
        default: return {};
        }
    }
    if (!slot_ok(p->index)) return {};
    const LedgerRow &r = m_rows->at(m_order[p->index]);
    const bool even = p->index % 2 == 0;  // positions count data rows only
    // A negative m_today matches no day, so no row is highlighted.
    const bool today = m_today >= 0 && r.day == m_today;
    const bool income = r.type == m_rows->income_id(), expense = r.type == m_rows->expense_id(),
               transfer = r.type == m_rows->transfer_id();
    switch (role) {
    case Qt::DisplayRole:
        switch (col) {
        case COL_ID: return QString::number(r.id);
        case COL_TIME: return QString::fromStdString(format_entry_time_12h(m_rows->created_at(r)));
        case COL_TYPE: return type_mark(m_rows->text(r.type));
        case COL_CATEGORY: return QString::fromStdString(m_rows->text(r.category));
        case COL_WALLET: return QString::fromStdString(m_rows->text(r.wallet));
        case COL_AMOUNT: {
            // The row's raw amount in its own currency, unlike the kyat sums. Transfers carry no
            // sign.
            const QString sign = income ? "+" : expense ? "-" : "";
            const std::string &cur = m_rows->text(r.currency);  // NONE reads as ""
            return sign + money(r.amount) + " " + QString::fromStdString(cur.empty() ? std::string("Ks") : cur);
        }
        case COL_NOTE: {
            const QString n = QString::fromStdString(m_rows->text(r.note)).trimmed();
            // A blank or whitespace-only note shows an em dash.
            return n.isEmpty() ? QStringLiteral("—") : n;
        }
        default: return {};
        }
    case Qt::BackgroundRole:
        // Today's background overrides the stripes.
        if (today) return QBrush(QColor(c.ROW_TODAY));
        return QBrush(QColor(even ? c.CARD_BG : c.TABLE_HEADER_BG));
    case Qt::ForegroundRole:
        if (income) return QBrush(QColor(c.TABLE_INCOME));
        if (expense) return QBrush(QColor(c.TABLE_EXPENSE));
        if (transfer) return QBrush(QColor(c.PURPLE));
        return QBrush(QColor(c.TEXT_DARK));
    case Qt::FontRole: return m_row_font;
    case Qt::TextAlignmentRole:
        return col == COL_AMOUNT ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case TagsRole: {
        // The first tag is today, even or odd; the second is the type when it is one of the three
        // known types.
        QStringList tags{today ? QStringLiteral("today") : (even ? QStringLiteral("even") : QStringLiteral("odd"))};
        if (income) tags << "income";
        else if (expense) tags << "expense";
        else if (transfer) tags << "transfer";
        return tags;
    }
    default: return {};
    }
}

QVariant TransactionModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    // Sections past the heading list have no text.
    if (role == Qt::DisplayRole) return section < m_headings.size() ? m_headings[section] : QVariant();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::FontRole) return ui_font(11, true);  // headings are bold
    return {};
}

}  // namespace korvi
