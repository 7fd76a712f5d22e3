#include "ui/main/budget_alerts.h"

#include <QPointer>
#include <QWidget>

#include <cmath>

#include "app/dialogs.h"
#include "app/task_runner.h"
#include "app/window_context.h"
#include "cloud/session.h"
#include "store/clock.h"
#include "store/dates.h"
#include "store/ledger.h"
#include "store/ledger_state.h"
#include "store/money.h"
#include "store/settings.h"

namespace korvi {

namespace {

// The alert lines due now; sets the flags (always local settings) as it goes.
// `local`: called on the interface thread in local mode.
std::vector<std::string> compute_budget_alerts(bool local) {
    std::vector<std::string> lines;
    const auto budgets = get_budgets();
    if (budgets.empty()) return lines;
    // Locally the in-memory ledger has this month's spending ready: the
    // window refreshes it first. Read again it would cost a pass over every
    // row after each change; refreshed here, it could change the rows under
    // the table before the window hands them over.
    NamedAmounts spent_map;
    if (local && ledger_state().version() > 0) {
        spent_map = ledger_state().figures().metrics.spent_map;
    } else {
        spent_map = get_current_month_expense_by_category();
    }
    const QDate d = today();
    const std::string month = format_month_key({d.year(), d.month(), d.day()});
    auto flag = [&](const char *level, const std::string &cat) {
        return "budget_alert_" + std::string(level) + "_" + month + "_" + cat;
    };
    auto is_set = [](const std::string &key) { return get_setting(key, std::string()).value_or("") == "1"; };
    for (const auto &[cat, limit] : budgets) {
        if (!(limit > 0)) continue;
        double spent = 0;
        for (const auto &[name, v] : spent_map)
            if (name == cat) spent = v;
        const double pct = spent / limit * 100;
        const std::string head = cat + ": " + format_amount(std::round(pct)) + "% used (" + format_amount(spent) +
                                 " / " + format_amount(limit) + " Ks)";
        if (pct >= 100 && !is_set(flag("100", cat))) {
            lines.push_back(head + " — OVER BUDGET");
            set_setting(flag("100", cat), "1");
            set_setting(flag("80", cat), "1");
        } else if (pct >= 80 && !is_set(flag("80", cat))) {
            lines.push_back(head);
            set_setting(flag("80", cat), "1");
        }
    }
    return lines;
}

}  // namespace

void check_budget_alerts(const WindowContext &ctx) {
    QPointer<QWidget> window = ctx.window();
    auto show = [window](const std::vector<std::string> &lines) {
        if (lines.empty()) return;
        QString text = QStringLiteral("Budget warning for this month:\n");
        for (const auto &l : lines) text += "\n" + QString::fromStdString(l);
        if (window) korvi::dialogs().warning(window, QStringLiteral("Budget alert"), text);
    };
    if (!is_cloud_mode()) {
        show(compute_budget_alerts(true));
        return;
    }
    // Cloud mode: off the interface thread, without busy state; errors are dropped.
    ctx.runner().run_cloud_task([]() -> std::any { return compute_budget_alerts(false); },
                                [show](std::any r) { show(std::any_cast<std::vector<std::string>>(r)); },
                                [](std::exception_ptr) {}, std::nullopt, {}, false);
}

}  // namespace korvi
