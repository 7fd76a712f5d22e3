#pragma once
// The transaction form: adds an income, an expense or a transfer between two
// wallets, and edits an existing one. It checks what was typed and hands the
// write to its owner (write_requested), which runs it and refreshes the rest
// of the window.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvi {

class WindowContext;
struct TransactionRow;

class TransactionForm : public QWidget {
    Q_OBJECT
public:
    explicit TransactionForm(const WindowContext &ctx, QWidget *parent = nullptr);

    // Checks the fields in order (date, amount, wallets, the ledger's limit),
    // each failure in a box; a valid entry goes out as write_requested.
    void on_add();
    // Loads the transaction into the form (in the background in cloud mode).
    void start_edit(std::int64_t id);
    // Back to adding: clears amount and note, today's date, keeps the choices.
    void cancel_edit();
    // Ctrl+N: a fresh entry with the focus in the amount.
    void quick_add_focus();
    // Switches the layout for `type` and fills its categories (the first
    // selected with `reset_values`, else the current one kept).
    void update_categories(const QString &type, bool reset_values = true);

    std::optional<std::int64_t> editing_id() const { return m_editing_id; }
    // "Income", "Expense" or "Transfer".
    QString current_type() const;
    // Selects `name` in the category menu when it offers it.
    void select_category(const QString &name);

    // The From and To menus.
    void set_wallets(const std::vector<std::string> &wallets);
    // The known categories of each type (an empty list: not known); the menu
    // shows those of the current type, keeping its choice.
    void set_categories(const std::vector<std::string> &income, const std::vector<std::string> &expense);

    // Add / Save / Move: disabled while the owner's write runs in the background.
    QPushButton *add_button() const;

Q_SIGNALS:
    // A checked entry: `write` stores it, `toast` tells the user afterwards.
    void write_requested(const std::function<void()> &write, const QString &toast);
    // The ⚙ buttons beside the category and the wallet menus.
    void manage_categories_requested();
    void manage_wallets_requested();

private:
    QWidget *build_fields(QWidget *card);
    void set_form_layout(bool transfer);
    void apply_category_list(std::vector<std::string> cats, bool reset_values);
    void apply_edit_row(const TransactionRow &row, const std::vector<std::string> &wallets,
                        const std::vector<std::string> &cats);
    // The title and button captions of adding an entry (or moving money).
    void show_add_captions(bool transfer);

    const WindowContext &m_ctx;
    std::optional<std::int64_t> m_editing_id;
    std::map<std::string, std::vector<std::string>> m_cat_cache;
    int m_cat_fetch_gen = 0;

    QLabel *m_title = nullptr;
    QWidget *m_fields = nullptr;  // the flowing row of the columns
    QLineEdit *m_date_entry = nullptr, *m_amount_entry = nullptr, *m_note_entry = nullptr;
    QComboBox *m_type_menu = nullptr, *m_category_menu = nullptr, *m_currency_menu = nullptr;
    QComboBox *m_wallet_menu = nullptr, *m_to_wallet_menu = nullptr;
    QLabel *m_wallet_caption = nullptr, *m_transfer_hint = nullptr;
    QWidget *m_category_col = nullptr, *m_wallet_col = nullptr, *m_to_col = nullptr;
    QPushButton *m_add_btn = nullptr, *m_cancel_btn = nullptr;
};

}  // namespace korvi
