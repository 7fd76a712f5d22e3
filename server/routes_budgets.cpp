// Monthly budget limits: one object from category name to limit.
#include "server/api.h"
#include "store/dates.h"

namespace korvi::cloud {

namespace {

void get_budgets(Call &c) {
    auto r = c.db().exec("SELECT category, monthly_limit FROM budgets WHERE user_id = $1 ORDER BY category",
                         {c.caller.user_id});
    ojson out = ojson::object();
    // set_budget's ON CONFLICT target makes category names unique per user, so each name becomes
    // one member that holds its limit as a number.
    for (size_t i = 0; i < r.size(); ++i) out[r.text(i, 0)] = r.real(i, 1);
    reply(c, 200, out);
}

void set_budget(Call &c) {
    json body = parse_body(c);
    std::vector<std::string> problems;
    Fields f(body, problems);
    std::string category = trim(f.text("category"));
    double limit = f.number("monthly_limit");
    f.not_negative("monthly_limit", limit);
    check_problems(problems);
    if (category.empty()) fail(400, "Category name is empty");
    // A new category is inserted and an existing one only gets the new limit, so repeating a
    // request gives the same row. The name is trimmed first, so " Food " and "Food" share one row.
    c.db().exec(
        "INSERT INTO budgets (user_id, category, monthly_limit) VALUES ($1, $2, $3) "
        "ON CONFLICT (user_id, category) DO UPDATE SET monthly_limit = excluded.monthly_limit",
        {c.caller.user_id, category, limit});
    reply(c, 200, ojson{{"category", category}, {"monthly_limit", limit}});
}

}  // namespace

void add_budget_routes(Router &router, App &app) {
    std::string api = API;
    add_route(router, app, "GET", api + "/budgets", Access::user, MAX_BODY, get_budgets);
    add_route(router, app, "PUT", api + "/budgets", Access::user, MAX_BODY, set_budget);
}

}  // namespace korvi::cloud
