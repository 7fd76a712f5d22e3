#pragma once
// The dashboard of the main column: the balance card, today's and the month's
// figures, budgets, wallet tiles, debts and the monthly insight. It paints
// what it is handed; the main window reads the ledger once and hands over.

#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "store/metrics.h"
#include "store/records.h"

class QFrame;
class QLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvi {

// Icon of a wallet tile by the wallet's exact name.
QString wallet_icon(const std::string &wallet);

// Every figure the dashboard paints in one pass.
struct DashboardFigures {
    double balance = 0;
    NamedAmounts wallet_balances;  // names without a tile are ignored
    Totals today;
    double month_income = 0;
    std::vector<std::pair<std::string, double>> budgets;
    NamedAmounts spent_map;  // this month's expense by category
    std::pair<double, double> debt_totals{0, 0};  // owed to me, I owe
    MonthComparison insight;
};

class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(QWidget *parent = nullptr);

    using QWidget::show;
    // Balance, tile values, stat cards, budgets, debts and insight at once.
    // The tiles themselves come from rebuild_wallet_cards.
    void show(const DashboardFigures &figures);
    // New tiles (at 0 Ks) when `wallets` differs from the tiles shown; the
    // same list keeps the tiles and their figures.
    void rebuild_wallet_cards(const std::vector<std::string> &wallets);
    const std::vector<std::string> &wallet_names() const { return m_wallet_names; }
    // Hidden when there are no budgets; a zero limit has no row.
    void refresh_budget_progress(const std::vector<std::pair<std::string, double>> &budgets,
                                 const NamedAmounts &spent);
    // Hidden while both directions are zero.
    void refresh_debts_summary(std::pair<double, double> totals);
    void update_insight(const MonthComparison &cmp);
    // Masks or shows the balance; the choice is kept in the settings.
    void toggle_balance_visibility();
    // The insight card hides in compact mode and comes back at its place.
    void set_compact(bool compact);

private:
    // A figure and, in Myanmar, its value in lakh on a line below it.
    struct Figure {
        QLabel *value = nullptr;
        QLabel *lakh = nullptr;
        void set(const QString &text, double amount) const;
    };
    struct TitledCard {
        QWidget *outer;
        QFrame *card;
        QVBoxLayout *layout;
    };

    void build_balance_card();
    void build_stat_cards();
    void build_budget_progress();
    void build_wallet_cards();
    void build_debts_summary();
    void build_insight_card();
    TitledCard titled_card(const char *outer_name, const char *title_key);
    static Figure make_stat_card(QWidget *parent, const QString &text, const char *tone, const char *name);
    void build_tiles(const std::vector<std::string> &wallets);
    void apply_balance_display();
    void write_figures(const NamedAmounts &wallet_balances, const Totals &today, double month_income);

    static Figure make_figure(QWidget *parent, QLayout *layout, const char *name, int size, int lakh_size,
                              const char *tone, const char *lakh_tone);

    QVBoxLayout *m_column = nullptr;  // the cards, one under the other
    bool m_balance_hidden = false;
    double m_balance = 0;
    Figure m_balance_figure;
    QPushButton *m_balance_eye_btn = nullptr;
    Figure m_today_income, m_today_expense, m_today_balance, m_month_income;
    QWidget *m_budget_outer = nullptr, *m_budget_rows = nullptr;
    QWidget *m_wallet_tiles_row = nullptr;
    std::vector<std::string> m_wallet_names;  // one per tile, in tile order
    std::vector<Figure> m_wallet_values;      // replaced with the tiles
    QWidget *m_debts_outer = nullptr, *m_debts_body = nullptr;
    QWidget *m_insight_outer = nullptr, *m_insight_body = nullptr;
};

}  // namespace korvi
