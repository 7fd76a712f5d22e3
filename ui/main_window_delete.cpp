// The main window's delete and undo: the selected rows go at once, without a
// question, and a toast (or Ctrl+Z from any widget) brings them back.
#include <QPointer>

#include <any>

#include "app/dialogs.h"
#include "app/strings.h"
#include "cloud/session.h"
#include "store/ledger.h"
#include "ui/main/dashboard_snapshot.h"
#include "ui/main/transaction_form.h"
#include "ui/main/transaction_list.h"
#include "ui/main_window.h"

namespace korvi {

namespace {

// Fetches and deletes each id; returns the rows that existed.
std::vector<TransactionRow> delete_ids(const std::vector<std::int64_t> &ids) {
    // The rows are collected in the order of `ids`, and each id is deleted even when its fetch
    // found nothing, so an id already gone is skipped in the result but still passed to
    // `delete_transaction`.
    std::vector<TransactionRow> found;
    for (auto id : ids) {
        // The row is copied before its delete, because afterwards the store has nothing left for
        // `undo_delete` to restore.
        if (auto row = get_transaction_by_id(id)) found.push_back(*row);
        delete_transaction(id);
    }
    return found;
}

}  // namespace

// `from_key` only decides whether an empty selection warns: a key press with nothing selected
// returns silently, and any other call shows the warning.
void KorviWallet::on_delete(bool from_key) {
    // Without a list section the selection is empty and takes the same path as nothing selected.
    const auto selected = m_ui.list ? m_ui.list->selected() : std::vector<std::optional<std::int64_t>>{};
    if (selected.empty()) {
        if (!from_key)
            dialogs().warning(this, korvi::tr("err_no_selection_title"), korvi::tr("err_no_selection_delete"));
        return;
    }
    std::vector<std::int64_t> ids;
    for (const auto &id : selected)
        if (id) ids.push_back(*id);  // date header rows have none
    // Only date headers were selected, so there is nothing to delete and no message either.
    if (ids.empty()) return;
    // `finish` is shared by the local and cloud paths. It replaces `last_deleted`, so an undo
    // brings back only the latest delete. It cancels any edit in progress, whichever row it was
    // on, and returns the count for the toast.
    auto finish = [this](std::vector<TransactionRow> found) {
        const auto n = qint64(found.size());
        m_view.last_deleted = std::move(found);
        if (m_ui.form && m_ui.form->editing_id()) m_ui.form->cancel_edit();
        return n;
    };
    if (!is_cloud_mode()) {
        const auto n = finish(delete_ids(ids));
        refresh_all();
        check_budget_alerts();
        show_toast(korvi::tr("toast_deleted", {{"n", n}}), [this] { undo_delete(); });
        return;
    }
    // The snapshot is fetched under the same filter the table uses, or an empty one, and `ids` and
    // `args` are captured by value for the task.
    const TxFilter args = m_view.has_filter ? m_view.filter : TxFilter{};
    // `self` becomes null if the window is destroyed before the task ends. The done callback and
    // the toast's undo both test it before touching the window.
    QPointer<KorviWallet> self(this);
    using Result = std::pair<std::vector<TransactionRow>, DashboardSnapshotRecord>;
    // When the runner does not start the task, nothing is deleted and the user sees the busy
    // refusal instead.
    bool started = m_runner->run_cloud_task(
        [ids, args]() -> std::any {
            auto found = delete_ids(ids);
            return Result{std::move(found), fetch_dashboard_snapshot(args)};
        },
        [self, finish](std::any r) {
            if (!self) return;
            // This cast succeeds only because the task above returns exactly `Result`; changing
            // either type alone makes it throw.
            auto res = std::any_cast<Result>(std::move(r));
            const auto n = finish(std::move(res.first));
            self->apply_dashboard_snapshot(res.second);
            self->check_budget_alerts();
            self->show_toast(korvi::tr("toast_deleted", {{"n", n}}), [self] {
                if (self) self->undo_delete();
            });
        },
        {}, korvi::tr("busy_saving"));  // a failure: the runner's error box
    if (!started) m_runner->show_busy_refusal();
}

void KorviWallet::undo_delete() {
    if (m_view.last_deleted.empty()) return;
    // This is a copy, because `last_deleted` is cleared later and the cloud lambda needs the rows
    // after this call returns.
    const auto rows = m_view.last_deleted;
    const auto n = qint64(rows.size());
    if (!is_cloud_mode()) {
        restore_transactions(rows);
        // The list is cleared after the restore, so a second Ctrl+Z finds it empty and does
        // nothing.
        m_view.last_deleted.clear();
        refresh_all();
        show_toast(korvi::tr("toast_restored", {{"n", n}}));
        return;
    }
    QPointer<KorviWallet> self(this);
    // In cloud mode `last_deleted` is cleared only in the done callback. If the task does not
    // start, or fails, the rows stay and undo can be tried again.
    bool started = cloud_mutate_then_refresh([rows] { restore_transactions(rows); }, korvi::tr("busy_saving"), {},
                                              [self, n] {
                                                  if (!self) return;
                                                  self->m_view.last_deleted.clear();
                                                  self->show_toast(korvi::tr("toast_restored", {{"n", n}}));
                                              });
    if (!started) m_runner->show_busy_refusal();
}

}  // namespace korvi
