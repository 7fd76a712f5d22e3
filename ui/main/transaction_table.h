#pragma once
// The transaction table view: fixed row height, hidden id column, and hooks
// for resize, the Delete key and double clicks.

#include <QTableView>

#include <functional>

namespace korvi {

class TransactionTable : public QTableView {
public:
    explicit TransactionTable(QWidget *parent = nullptr);

    std::function<void()> on_resized;
    std::function<void()> on_delete_key;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace korvi
