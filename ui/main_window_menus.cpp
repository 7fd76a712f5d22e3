// The menus of wallets and categories: one list of each, handed to every
// section that offers them (the form, the filter bar, the wallet tiles).

#include <QPointer>

#include <any>

#include "ui/main_window.h"
#include "cloud/session.h"
#include "store/ledger.h"
#include "store/schema.h"
#include "ui/main/dashboard.h"
#include "ui/main/filter_bar.h"
#include "ui/main/form_helpers.h"
#include "ui/main/transaction_form.h"

namespace korvi {

// A given list is used as it is. Without one, local mode reads the store, and cloud mode reuses
// the last known list. With none known yet, a background fetch calls this again with a value, and
// nothing is redrawn until then.
void KorviWallet::refresh_wallet_menus(std::optional<std::vector<std::string>> wallets) {
    if (!wallets) {
        if (!is_cloud_mode()) {
            wallets = ui::or_defaults(get_wallets(), ui::defaults_of(WALLETS));
        } else if (!m_view.wallets.empty()) {
            wallets = m_view.wallets;
        } else {
            QPointer<KorviWallet> self(this);
            m_runner->run_cloud_task([]() -> std::any { return get_wallets(); },
                           [self](std::any r) {
                               if (!self) return;
                               // The call passes a list, so this second pass never reaches the
                               // fetch again.
                               self->refresh_wallet_menus(ui::or_defaults(
                                   std::any_cast<std::vector<std::string>>(std::move(r)), ui::defaults_of(WALLETS)));
                           },
                           {}, std::nullopt, {}, false);
            return;
        }
    }
    // An empty list, given or read, becomes the defaults, so the form, filter bar and tiles never
    // get an empty wallet menu.
    if (wallets->empty()) wallets = ui::defaults_of(WALLETS);
    m_view.wallets = *wallets;
    if (m_ui.dashboard) m_ui.dashboard->rebuild_wallet_cards(*wallets);  // only when the list changed
    if (m_ui.form) m_ui.form->set_wallets(*wallets);
    if (m_ui.filter_bar) m_ui.filter_bar->set_wallets(*wallets);
}

void KorviWallet::refresh_category_menus(std::optional<std::vector<std::string>> income_cats,
                                         std::optional<std::vector<std::string>> expense_cats) {
    const bool cloud = is_cloud_mode();
    // A list not given: the store's (local), else the last one known (cloud), else none yet.
    auto known = [cloud](std::optional<std::vector<std::string>> &given, std::vector<std::string> &last,
                         const std::string &ttype) {
        // A non-empty given list becomes the last known one. An empty given list is kept as given
        // but never erases the last known one.
        if (given && !given->empty()) last = *given;
        if (given) return;
        // In local mode the store is read on every call, so `last` follows it.
        if (!cloud) {
            last = ui::or_defaults(get_categories_for_type(ttype), ui::category_defaults(ttype));
            given = last;
        } else if (!last.empty()) {
            given = last;
        }
    };
    known(income_cats, m_view.income_cats, "Income");
    known(expense_cats, m_view.expense_cats, "Expense");
    // The form gets an empty list for a type still unknown in cloud mode.
    if (m_ui.form) m_ui.form->set_categories(income_cats.value_or(std::vector<std::string>{}),
                                       expense_cats.value_or(std::vector<std::string>{}));
    // Without a filter bar no fetch is started either, so in cloud mode an unknown list stays
    // unknown until a later call.
    if (!m_ui.filter_bar) return;
    const auto &inc = income_cats;
    const auto &exp = expense_cats;
    // Example: in cloud mode with income known as {"Salary"} and expense unknown, the filter bar
    // shows Salary plus the expense defaults at once. Both lists are then fetched and this runs
    // again with both given, so it does not fetch a second time.
    if (cloud && (!inc || !exp)) {
        QPointer<KorviWallet> self(this);
        m_runner->run_cloud_task(
            []() -> std::any {
                return std::make_pair(get_categories_for_type("Income"), get_categories_for_type("Expense"));
            },
            [self](std::any r) {
                if (!self) return;
                auto [i, e] = std::any_cast<std::pair<std::vector<std::string>, std::vector<std::string>>>(r);
                self->refresh_category_menus(ui::or_defaults(i, ui::category_defaults("Income")),
                                             ui::or_defaults(e, ui::category_defaults("Expense")));
            },
            {}, std::nullopt, {}, false);
    }
    m_ui.filter_bar->set_categories(inc.value_or(ui::category_defaults("Income")), exp.value_or(ui::category_defaults("Expense")));
}

}  // namespace korvi
