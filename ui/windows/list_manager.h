#pragma once
// The category and wallet managers: one window class for both lists. Every
// entry with its usage count, add, rename, delete, and drag by the row to
// reorder (local store only).

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvi {

class WindowContext;

class ListManagerWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Categories, Wallets };

    // `type`: the category type shown first, "Income" or "Expense" (not used
    // for wallets).
    ListManagerWindow(const WindowContext &ctx, Kind kind, const QString &type, QWidget *parent);

    Kind kind() const { return m_kind; }
    QString shown_type() const { return m_type; }  // empty for wallets

    // Reads the list and its usage counts and repaints every row.
    void render_list();
    // Categories: shows the other type's list; the form keeps its own type.
    void set_type(const QString &type);
    void do_add();
    void do_edit(const QString &old_name);
    void do_delete(const QString &name);
    // Drag and drop: the drop position for the pointer's screen y, and the move.
    int find_drop_index(int pointer_y) const;
    void apply_reorder(std::optional<int> from, int to);
    // Rebuilds every row from a list and its usage counts.
    void paint_list(const std::vector<std::string> &names, const std::vector<std::int64_t> &usage);

Q_SIGNALS:
    // The list changed. `chosen`: the category the form should now select
    // (added or renamed, of `type`), else empty.
    void list_changed(const QString &type, const QString &chosen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *make_row(const QString &name, std::int64_t used);
    void tint_row(QFrame *row, bool pressed);
    void paint_type_buttons();
    std::vector<std::string> read_list() const;
    std::int64_t usage_of(const std::string &name) const;
    // The refusal's box, or the store's answer when there is none.
    template <typename Fn>
    bool attempt(const QString &title, Fn fn);

    const WindowContext &m_ctx;
    const Kind m_kind;
    const bool m_cloud;  // the store's mode when the window opened
    QString m_type;
    struct DragState {
        std::optional<QString> name;
        std::optional<int> index;
    } m_drag;
    std::vector<std::pair<QString, QPointer<QFrame>>> m_rows;  // painted rows, in display order

    QPushButton *m_income_btn = nullptr, *m_expense_btn = nullptr;
    QWidget *m_list_host = nullptr;
    QVBoxLayout *m_list_layout = nullptr;
    QLineEdit *m_new_entry = nullptr;
    QPushButton *m_add_btn = nullptr;
};

}  // namespace korvi
