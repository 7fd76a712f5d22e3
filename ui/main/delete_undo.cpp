// Deleting the selected transactions without a question, and undoing it.

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/strings.h"
#include "cloud/session.h"
#include "store/ledger.h"
#include "ui/main/transaction_form.h"

namespace korvi {

namespace {

// Fetches and deletes each id; returns the rows that existed.
std::vector<TransactionRow> delete_ids(const std::vector<std::int64_t> &ids) {
    // Each row is fetched before it is deleted, so undo can restore it; an id with no row is still
    // passed to delete_transaction but is not recorded.
    std::vector<TransactionRow> found;
    for (auto id : ids) {
        if (auto row = get_transaction_by_id(id)) found.push_back(*row);
        delete_transaction(id);
    }
    return found;
}

}  // namespace

void KorviWallet::on_delete(bool from_key) {
    const std::vector<int> selected = _selected_table_rows();
    // With nothing selected, a key press does nothing silently; only the menu or button path
    // warns.
    if (selected.empty()) {
        if (!from_key)
            dialogs().warning(this, korvi::tr("err_no_selection_title"), korvi::tr("err_no_selection_delete"));
        return;
    }
    std::vector<std::int64_t> ids;
    // Date group header rows and rows without an id are skipped.
    for (int row : selected)
        if (!_is_date_group_row(row))
            if (auto id = _table_row_id(row)) ids.push_back(*id);
    if (ids.empty()) return;
    // Replaces the undo buffer with the rows just deleted and cancels any edit in progress in the
    // form; returns the count for the toast.
    auto finish = [this](std::vector<TransactionRow> found) {
        const auto n = qint64(found.size());
        _last_deleted = std::move(found);
        if (m_form && m_form->editing_id()) m_form->cancel_edit();
        return n;
    };
    if (!is_cloud_mode()) {
        const auto n = finish(delete_ids(ids));
        refresh_all();
        check_budget_alerts();
        show_toast(korvi::tr("toast_deleted", {{"n", n}}), [this] { undo_delete(); });
        return;
    }
    // The refreshed dashboard uses the last applied filter when there is one, otherwise an empty
    // filter.
    const TxFilter args = _has_last_filter_args ? _last_filter_args : TxFilter{};
    QPointer<KorviWallet> self(this);
    using Result = std::pair<std::vector<TransactionRow>, DashboardSnapshotRecord>;
    bool started = run_cloud_task(
        [ids, args]() -> std::any {
            // The first callable deletes the rows and fetches the fresh dashboard together; the
            // second callable receives both in one pair.
            auto found = delete_ids(ids);
            return Result{std::move(found), _fetch_dashboard_snapshot(args)};
        },
        [self, finish](std::any r) {
            // The window may have been destroyed while the task ran.
            if (!self) return;
            auto res = std::any_cast<Result>(std::move(r));
            const auto n = finish(std::move(res.first));
            self->_apply_dashboard_snapshot(res.second);
            self->check_budget_alerts();
            self->show_toast(korvi::tr("toast_deleted", {{"n", n}}), [self] {
                if (self) self->undo_delete();
            });
        },
        {}, korvi::tr("busy_saving"));  // a failure: the runner's error box
    // When the runner refuses, the task never starts and nothing is deleted.
    if (!started) _show_busy_refusal();
}

void KorviWallet::undo_delete() {
    if (_last_deleted.empty()) return;
    // The rows are copied because in cloud mode the buffer is cleared only in the success
    // callback, so a failed restore leaves them for another undo.
    const auto rows = _last_deleted;
    const auto n = qint64(rows.size());
    if (!is_cloud_mode()) {
        restore_transactions(rows);
        // The buffer is cleared after the restore, so a second undo does nothing.
        _last_deleted.clear();
        refresh_all();
        show_toast(korvi::tr("toast_restored", {{"n", n}}));
        return;
    }
    QPointer<KorviWallet> self(this);
    bool started = _cloud_mutate_then_refresh([rows] { restore_transactions(rows); }, korvi::tr("busy_saving"), {},
                                              [self, n] {
                                                  if (!self) return;
                                                  self->_last_deleted.clear();
                                                  self->show_toast(korvi::tr("toast_restored", {{"n", n}}));
                                              });
    if (!started) _show_busy_refusal();
}

}  // namespace korvi
