/*
 * Sets up the transaction table view. The delegate paints each date header row so that one label
 * runs across the Time to Wallet columns, and other cells paint as usual. Resize events and the
 * Delete key are passed on to callbacks that the owner sets.
 */
#include "ui/main/transaction_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/main/transaction_model.h"

namespace korvi {

namespace {

// Date header rows: the label runs across the Time to Wallet cells, each cell
// drawing its own slice, so no cell spans are needed.
class HeaderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Assumes the view's model is a TransactionModel.
        const auto *model = static_cast<const TransactionModel *>(index.model());
        const int col = index.column();
        if (!model->is_header(index.row()) || col < COL_TIME || col > COL_WALLET) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The parent is the table, as the constructor below passes this.
        auto *view = static_cast<const QTableView *>(parent());
        QStyleOptionViewItem bg = option;
        initStyleOption(&bg, index);
        // Background and selection are drawn without text, so only the label drawn below shows.
        bg.text.clear();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &bg, p, view);
        const int left = view->columnViewportPosition(COL_TIME);
        const int right = view->columnViewportPosition(COL_WALLET) + view->columnWidth(COL_WALLET);
        // The same rect, in viewport coordinates and inset 12 px, is drawn by every cell, and the
        // clip keeps each cell to its slice. If Time starts at x=100 and Wallet ends at 500, each
        // cell draws text in 112..500 and shows only its own part.
        QRect span(left + 12, option.rect.top(), right - left - 12, option.rect.height());
        p->save();
        p->setClipRect(option.rect);
        // Font and text come from the Time cell even when the cell being painted is Category or
        // Wallet, so every slice draws the same label alike.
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
    // Runs after the base class has laid out, so the callback sees the new size.
    if (on_resized) on_resized();
}

void TransactionTable::keyPressEvent(QKeyEvent *event) {
    // Delete is consumed only when a handler is set; otherwise the view gets the key.
    if (event->key() == Qt::Key_Delete && on_delete_key) {
        on_delete_key();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace korvi
