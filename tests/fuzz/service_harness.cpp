/*
 * Builds one complete service inside the process on the first call to service(). It holds a SQLite
 * database in a fresh folder with one user, a hash gate, the app, and a router carrying all seven
 * route groups. It then signs that user in through the login route, keeps the returned token, and
 * posts one wallet, category, transaction and debt so that edits and deletes have rows to hit.
 * Parts owns every piece, while Service only refers to the router, so that reference stays valid
 * as long as the static Parts lives.
 */
#include "tests/fuzz/service_harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "server/api.h"
#include "server/app.h"
#include "server/database.h"
#include "server/hash_gate.h"
#include "server/users.h"

namespace korvi::fuzz {

namespace {

// Writes go through fsync; a folder in memory keeps executions quick.
std::filesystem::path fresh_folder() {
    // Prefers /dev/shm when that folder exists and falls back to the system temporary folder.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string templ = (base / "korvi-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's inside templ's own buffer; if it fails there is nothing to build
    // on, so the process stops.
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
}

// The parts of the service, in the order they are built and torn down.
struct Parts {
    cloud::ServeOptions opts;
    std::unique_ptr<cloud::Database> db;
    std::unique_ptr<cloud::HashGate> gate;
    std::unique_ptr<cloud::App> app;
    std::unique_ptr<cloud::Router> router;
};

Service build(Parts &p) {
    const auto dir = fresh_folder();
    p.opts.db_url = "sqlite:" + (dir / "cloud.db").string();
    p.db = std::make_unique<cloud::Database>(p.opts.db_url, 4);
    // The tables must exist before the user below is added.
    p.db->ensure_schema();
    {
        auto conn = p.db->acquire();
        cloud::add_user(*conn, "fuzz@example.com", "fuzz-pass", false);
    }
    p.gate = std::make_unique<cloud::HashGate>(cloud::HASHES_AT_ONCE, cloud::HASHES_WAITING);
    p.app = std::make_unique<cloud::App>(cloud::App{p.opts, *p.db, *p.gate});
    p.router = std::make_unique<cloud::Router>(cloud::MAX_BODY);
    auto *router = p.router.get();
    cloud::add_auth_routes(*router, *p.app);
    cloud::add_list_routes(*router, *p.app);
    cloud::add_transaction_routes(*router, *p.app);
    cloud::add_debt_routes(*router, *p.app);
    cloud::add_budget_routes(*router, *p.app);
    cloud::add_migrate_routes(*router, *p.app);
    cloud::add_download_routes(*router, *p.app);

    cloud::HttpRequest req;
    req.method = "POST";
    req.set_target("/korviwallet/api/login");
    req.headers = {{"Content-Type", "application/json"}};
    req.body = R"({"email":"fuzz@example.com","password":"fuzz-pass"})";
    cloud::HttpResponse res;
    router->handle(req, res);
    auto body = nlohmann::json::parse(res.body, nullptr, false);
    // Every target depends on this token, so a failed sign-in stops the fuzzer instead of letting
    // it run unsigned.
    if (res.status != 200 || !body.is_object() || !body["token"].is_string()) {
        std::fprintf(stderr, "fuzz service: sign-in failed (%d %s)\n", res.status, res.body.c_str());
        std::abort();
    }
    // The account starts with a little of everything, so edits find rows.
    Service s{*router, body["token"].get<std::string>()};
    const std::pair<const char *, const char *> seeds[] = {
        {"/korviwallet/api/wallets", R"({"name":"Cash"})"},
        {"/korviwallet/api/categories", R"({"type":"Expense","name":"Food"})"},
        {"/korviwallet/api/transactions",
         R"({"date":"2024-06-01","type":"Expense","category":"Food","amount":1500,"wallet":"Cash"})"},
        {"/korviwallet/api/debts", R"({"person":"Ko Aung","direction":"owed_to_me","amount":5000})"},
    };
    // Order matters here: the transaction names the wallet and category posted before it. The
    // answers to these posts are not checked.
    for (const auto &[target, json] : seeds) {
        cloud::HttpRequest r;
        r.method = "POST";
        r.set_target(target);
        r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + s.token}};
        r.body = json;
        cloud::HttpResponse out;
        router->handle(r, out);
    }
    return s;
}

}  // namespace

// parts is built before s and so is destroyed after it, which keeps the router alive for as long
// as s refers to it.
Service &service() {
    static Parts parts;
    static Service s = build(parts);
    return s;
}

}  // namespace korvi::fuzz
