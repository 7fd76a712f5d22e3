// A cloud full refresh (every page of the account's transactions, mapped to
// rows, filtered, sorted, every dashboard figure and the lists) of an account
// with 100,000 transactions on loopback, against a bare libcurl loop that
// fetches the same pages and keeps the bodies, in the same run; both warm
// (one throw-away run first) and the median of five.
//   target ratio <= 3
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "bench/ledger_generator.h"
#include "cloud/session.h"
#include "cloud/tx_cache.h"
#include "store/paths.h"
#include "store/schema.h"
#include "tests/server/cloud_fixture.h"
#include "ui/main/dashboard_snapshot.h"

namespace {

using korvi::bench::median_ms;
using korvi::cloud::testing::ServerProcess;
using korvi::cloud::testing::Store;
using korvi::cloud::testing::TestDatabase;
constexpr int ROWS = 100000;

// One account for the whole run: a korvi-cloud on SQLite holding ROWS
// transactions, and this program signed in to it in cloud mode.
struct Account {
    QTemporaryDir dir;
    TestDatabase db{Store::sqlite};
    std::unique_ptr<ServerProcess> server;
    std::string token;

    Account() {
        qputenv("APPDATA", dir.path().toUtf8());
        qputenv("KORVI_KEY_DIR", (dir.path() + "/keys").toUtf8());
        qputenv("KORVI_NO_SECRET_SERVICE", "1");
        korvi::init_app_paths();
        korvi::init_db();
        korvi::cloud::testing::add_user(db, "bench@example.com", "bench-pass");
        server = std::make_unique<ServerProcess>(db);
        qputenv("KORVI_SERVICE_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(server->port()));
        token = server->login("bench@example.com", "bench-pass");
        upload();
        korvi::save_cloud_session("bench@example.com", token, true);
    }

    // Incomes, expenses and transfers over three years in four currencies.
    void upload() const {
        static const char *const types[] = {"Expense", "Expense", "Expense", "Income", "Transfer"};
        static const char *const cats[] = {"Food", "Transport", "Rent", "Shopping", "Utilities"};
        static const char *const wallets[] = {"Cash", "KPay", "AYAPay", "CBPay", "WavePay", "Banking"};
        static const char *const currencies[] = {"Ks", "Ks", "Ks", "USD", "THB", "SGD"};
        nlohmann::ordered_json txs = nlohmann::ordered_json::array();
        for (int i = 0; i < ROWS; ++i) {
            const std::string type = types[i % 5];
            char date[16];
            std::snprintf(date, sizeof date, "%02d/%02d/%d", 1 + i % 28, 1 + (i / 28) % 12, 2022 + i % 3);
            const bool transfer = type == "Transfer";
            txs.push_back({{"date", date},
                           {"type", type},
                           {"category", transfer ? "Wallet Transfer" : (type == "Income" ? "Salary" : cats[i % 5])},
                           {"amount", 1000 + (i * 37) % 90000},
                           {"note", i % 3 ? nullptr : nlohmann::ordered_json("note " + std::to_string(i))},
                           {"wallet", transfer ? std::string("Cash -> KPay") : std::string(wallets[i % 6])},
                           {"currency", transfer ? "Ks" : currencies[i % 6]},
                           {"created_at", nullptr}});
        }
        nlohmann::ordered_json wl = nlohmann::ordered_json::array();
        for (int i = 0; i < 6; ++i) wl.push_back({{"name", wallets[i]}, {"sort_order", i}});
        const auto r = server->post(korvi::cloud::testing::api("/migrate"), {{"wallets", wl}, {"transactions", txs}},
                                    token);
        if (r.status != 200) throw std::runtime_error("upload failed: " + r.raw.substr(0, 200));
    }
};
Account &account() {
    static Account a;
    return a;
}

std::size_t keep_body(char *data, std::size_t size, std::size_t count, void *user) {
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// The yardstick: the same pages with one reused libcurl handle, bodies kept,
// nothing parsed.
std::size_t bare_fetch() {
    const Account &a = account();
    std::unique_ptr<CURL, void (*)(CURL *)> h(curl_easy_init(), curl_easy_cleanup);
    curl_slist *headers = curl_slist_append(nullptr, ("Authorization: Bearer " + a.token).c_str());
    std::size_t bytes = 0;
    // The pages the client asks for: a full last page is followed by an empty one.
    for (int offset = 0; offset <= ROWS; offset += 500) {
        std::string body;
        const std::string url = "http://127.0.0.1:" + std::to_string(a.server->port()) +
                                "/korviwallet/api/transactions?limit=500&offset=" + std::to_string(offset);
        curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(h.get()) != CURLE_OK) break;
        bytes += body.size();
    }
    curl_slist_free_all(headers);
    return bytes;
}

std::size_t cloud_refresh() {
    const auto s = korvi::fetch_dashboard_snapshot({});
    if (s.mode != "cloud" || s.all_tx_rows.size() != ROWS) throw std::runtime_error("the refresh did not reach the cloud");
    return s.tx_rows.size();
}

void BM_CloudRefreshVsBareFetch(benchmark::State &state) {
    account();
    double refresh = 0, plain = 0;
    for (auto _ : state) {
        // One throw-away run of each (connections, caches, first-touch pages),
        // then the median of five.
        bare_fetch();
        cloud_refresh();
        plain = median_ms(bare_fetch, 5);
        refresh = median_ms(cloud_refresh, 5);
        state.SetIterationTime((plain + refresh) / 1000.0);
    }
    state.counters["rows"] = ROWS;
    state.counters["plain_ms"] = plain;
    state.counters["refresh_ms"] = refresh;
    state.counters["ratio"] = refresh / plain;
    state.counters["target"] = 3.0;
}

}  // namespace

BENCHMARK(BM_CloudRefreshVsBareFetch)->Arg(ROWS)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    korvi::bench::keep_freed_memory();  // as in every benchmark that times a read of all rows
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
