#include "ui/main/transaction_model.h"

#include <QBrush>
#include <QColor>
#include <QDate>
#include <QSize>

#include "app/look.h"
#include "app/theme.h"
#include "store/dates.h"
#include "store/entry_time.h"

namespace korvi {

QString format_date_group_label(const std::string &iso, bool include_year) {
    auto d = parse_app_date(iso);
    if (!d) return QString::fromStdString(iso);
    static const char *const M[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const W[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const QDate qd(d->year, d->month, d->day);
    QString s = QStringLiteral("%1 %2").arg(d->day, 2, 10, QChar('0')).arg(QLatin1String(M[d->month - 1]));
    if (include_year) s += QStringLiteral(" %1").arg(d->year);
    return s + QStringLiteral(" (%1)").arg(QLatin1String(W[qd.dayOfWeek() - 1]));
}

void TransactionModel::set_rows(std::vector<const TransactionRow *> rows, bool grouping, std::string today_iso,
                                const Rates &rates) {
    beginResetModel();
    row_font_ = ui_font(12, true);
    header_font_ = ui_font(14, true);
    today_ = std::move(today_iso);
    items_.clear();
    groups_.clear();
    data_rows_ = rows.size();
    items_.reserve(rows.size() + (grouping ? rows.size() / 4 + 1 : 0));
    bool include_year = false;
    if (!rows.empty()) {
        const std::string_view y0 = std::string_view(rows.front()->date).substr(0, 4);
        for (const auto *r : rows)
            if (std::string_view(r->date).substr(0, 4) != y0) {
                include_year = true;
                break;
            }
    }
    const std::string *prev = nullptr;
    int pos = 0;
    for (const auto *r : rows) {
        if (grouping && (!prev || *prev != r->date)) {
            groups_.push_back({format_date_group_label(r->date, include_year), 0, 0});
            items_.push_back({nullptr, int(groups_.size() - 1)});
            prev = &r->date;
        }
        if (grouping) {
            Group &g = groups_.back();
            if (r->type == "Income") g.income += rates.to_ks(r->amount, r->currency);
            else if (r->type == "Expense") g.expense += rates.to_ks(r->amount, r->currency);
        }
        items_.push_back({r, pos++});
    }
    endResetModel();
}

void TransactionModel::clear() {
    beginResetModel();
    items_.clear();
    groups_.clear();
    data_rows_ = 0;
    endResetModel();
}

void TransactionModel::set_headings(const QStringList &headings) {
    if (headings == headings_) return;
    headings_ = headings;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, COL_COUNT - 1);
}

std::optional<std::int64_t> TransactionModel::row_id(int row) const {
    const auto *r = row_at(row);
    if (!r) return std::nullopt;
    return r->id;
}

const TransactionRow *TransactionModel::row_at(int row) const {
    if (row < 0 || row >= int(items_.size())) return nullptr;
    return items_[size_t(row)].row;
}

int TransactionModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(items_.size()); }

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
    if (!index.isValid() || index.row() >= int(items_.size())) return {};
    const Item &it = items_[size_t(index.row())];
    const int col = index.column();
    const ThemeColors &c = theme();
    if (!it.row) {
        const Group &g = groups_[size_t(it.index)];
        switch (role) {
        case Qt::DisplayRole:
            if (col == COL_ID) return QString::fromLatin1(DATE_GROUP_MARKER);
            if (col == COL_TIME) return g.label;
            if (col == COL_AMOUNT) return "+" + money(g.income) + " / -" + money(g.expense);
            return QString();
        case Qt::BackgroundRole: return QBrush(QColor(c.SURFACE_SOFT));
        case Qt::ForegroundRole: return QBrush(QColor(c.TEXT_DARK));
        case Qt::FontRole: return header_font_;
        case Qt::TextAlignmentRole:
            return col == COL_AMOUNT ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
        case TagsRole: return QStringList{QStringLiteral("date_group")};
        default: return {};
        }
    }
    const TransactionRow &r = *it.row;
    switch (role) {
    case Qt::DisplayRole:
        switch (col) {
        case COL_ID: return QString::number(r.id);
        case COL_TIME: return QString::fromStdString(format_entry_time_12h(r.created_at));
        case COL_TYPE: return type_mark(r.type);
        case COL_CATEGORY: return QString::fromStdString(r.category);
        case COL_WALLET: return QString::fromStdString(r.wallet);
        case COL_AMOUNT: {
            const QString sign = r.type == "Income" ? "+" : r.type == "Expense" ? "-" : "";
            const std::string cur = r.currency && !r.currency->empty() ? *r.currency : "Ks";
            return sign + money(r.amount) + " " + QString::fromStdString(cur);
        }
        case COL_NOTE: {
            const QString n = QString::fromStdString(r.note.value_or("")).trimmed();
            return n.isEmpty() ? QStringLiteral("—") : n;
        }
        default: return {};
        }
    case Qt::BackgroundRole:
        if (r.date == today_) return QBrush(QColor(c.ROW_TODAY));
        return QBrush(QColor(it.index % 2 == 0 ? c.CARD_BG : c.TABLE_HEADER_BG));
    case Qt::ForegroundRole:
        if (r.type == "Income") return QBrush(QColor(c.TABLE_INCOME));
        if (r.type == "Expense") return QBrush(QColor(c.TABLE_EXPENSE));
        if (r.type == "Transfer") return QBrush(QColor(c.PURPLE));
        return QBrush(QColor(c.TEXT_DARK));
    case Qt::FontRole: return row_font_;
    case Qt::TextAlignmentRole:
        return col == COL_AMOUNT ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case TagsRole: {
        QStringList tags{r.date == today_ ? QStringLiteral("today")
                                          : (it.index % 2 == 0 ? QStringLiteral("even") : QStringLiteral("odd"))};
        if (r.type == "Income") tags << "income";
        else if (r.type == "Expense") tags << "expense";
        else if (r.type == "Transfer") tags << "transfer";
        return tags;
    }
    default: return {};
    }
}

QVariant TransactionModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return section < headings_.size() ? headings_[section] : QVariant();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::FontRole) return ui_font(11, true);  // headings are bold
    return {};
}

}  // namespace korvi
