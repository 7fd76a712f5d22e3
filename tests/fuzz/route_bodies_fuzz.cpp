// The JSON bodies (and query strings) of every route of korvi-cloud, signed
// in: the first byte picks the route, the second the id in its path, the rest
// is the body. Whatever arrives, the route answers with a status of its own
// and a JSON body, and never a 500.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/service_harness.h"

using namespace korvi;

namespace {

struct Route {
    const char *method;
    const char *path;  // "#" stands for the id
};

const Route ROUTES[] = {
    {"POST", "/login"},           {"POST", "/change-password"},  {"GET", "/me"},
    {"GET", "/budgets"},          {"PUT", "/budgets"},           {"GET", "/debts"},
    {"POST", "/debts"},           {"PUT", "/debts/#"},           {"DELETE", "/debts/#"},
    {"POST", "/debts/#/settle"},  {"GET", "/wallets"},           {"POST", "/wallets"},
    {"PUT", "/wallets/#"},        {"DELETE", "/wallets/#"},      {"GET", "/categories"},
    {"POST", "/categories"},      {"PUT", "/categories/#"},      {"DELETE", "/categories/#"},
    {"POST", "/migrate"},         {"GET", "/migrate/status"},    {"GET", "/transactions"},
    {"POST", "/transactions"},    {"PUT", "/transactions/#"},    {"DELETE", "/transactions/#"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    auto &svc = fuzz::service();
    const Route &route = ROUTES[data[0] % std::size(ROUTES)];
    std::string path = std::string("/korviwallet/api") + route.path;
    if (auto hash = path.find('#'); hash != std::string::npos) path.replace(hash, 1, std::to_string(1 + data[1] % 4));

    cloud::HttpRequest req;
    req.method = route.method;
    req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + svc.token}};
    const std::string_view rest = in.substr(2);
    if (req.method == "GET") {
        req.set_target(path + "?" + std::string(rest));
    } else {
        req.set_target(path);
        req.body = rest;
    }
    // A password change would end the fuzzer's own session.
    if (route.path == std::string_view("/change-password")) req.headers.pop_back();

    cloud::HttpResponse res;
    svc.router.handle(req, res);
    KORVI_FUZZ_EXPECT(res.status >= 200 && res.status < 500, in);
    if (res.file_path.empty() && !res.body.empty())
        KORVI_FUZZ_EXPECT(!nlohmann::json::parse(res.body, nullptr, false).is_discarded(), in);
    return 0;
}
