// A client that does not play by the rules: malformed and oversized requests
// at the socket level, slow clients, sign-in bursts, and values the store
// cannot keep.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "cloud_fixture.h"

namespace korvi::cloud::testing {
namespace {

// A plain TCP connection to the server, for requests no HTTP library would send.
class RawSocket {
public:
    // Sends requests that ordinary clients would not and checks the status each gets, that the
    // server stops reading early, and that its resident memory stays bounded. These include raw
    // socket bytes with conflicting length headers, bare CRs, huge heads, compressed and endless
    // chunked bodies, hundreds of slow connections and bursts of sign-ins. RawSocket opens a
    // loopback TCP connection with a 10 s receive timeout and reads only the first status line.
    // status_kib reads memory figures from the server's /proc status file. Later tests cover
    // stored-value bounds, settlement overflow, long notes, whole-upload checks and log escaping.
    explicit RawSocket(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            throw std::runtime_error("cannot connect");
        timeval tv{10, 0};  // a read that waits longer has been starved
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawSocket() { close(m_fd); }
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    // Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a connection the
    // server closed return false instead of raising SIGPIPE.
    bool send_all(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // The status of the first answer (0 when the connection ends or times out first).
    int read_status() {
        std::string got;
        char buf[4096];
        // Reads until the first CRLF, which ends the status line; a timeout or a close before that
        // gives 0.
        while (got.find("\r\n") == std::string::npos) {
            ssize_t n = recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) return 0;
            got.append(buf, static_cast<size_t>(n));
        }
        m_rest = got;
        // Characters 9 to 11 of 'HTTP/1.1 413 …' hold the status; any other first line gives -1.
        return got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : -1;
    }
    // True once the server has closed the connection.
    bool closed_by_server() {
        char buf[4096];
        // Drains whatever the server still sends. A recv of 0 means an orderly close, while an
        // error or the 10 s receive timeout gives false.
        for (;;) {
            ssize_t n = recv(m_fd, buf, sizeof buf, 0);
            if (n == 0) return true;
            if (n < 0) return false;
        }
    }

private:
    int m_fd;
    std::string m_rest;
};

// Finds the line starting with field, e.g. 'VmRSS:   12345 kB', and parses the number after it.
// stoll skips the spaces and stops at ' kB', so the value is in KiB; the result is -1 when the
// field is absent.
std::int64_t status_kib(pid_t pid, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

class HardeningTest : public CloudTest {
protected:
    // One connection per request, so each case starts from a fresh connection.
    int raw_status(const std::string &request) {
        RawSocket s(server->port());
        s.send_all(request);
        return s.read_status();
    }
    std::string auth() const { return "Authorization: Bearer " + token + "\r\n"; }
};

TEST_P(HardeningTest, MalformedRequestsAreRefusedBeforeTheirBody) {
    // A POST head left open, so each case appends its own headers and body.
    const std::string post = "POST " + api("/transactions") + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
    // These are refused from the head alone: conflicting or repeated lengths, a length with
    // chunked, any transfer coding other than plain chunked, bare CRs, and compressed bodies.
    // 1048577 is one byte over 1 MiB and is refused with no body sent. 100 fields or a 64 KiB line
    // exceed the head limits, and bad percent escapes in the query are 422.
    struct Case {
        const char *what;
        std::string request;
        int status;
    } cases[] = {
        {"two lengths", post + auth() + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x", 400},
        {"a length twice", post + auth() + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400},
        {"a length list", post + auth() + "Content-Length: 2, 2\r\n\r\n{}", 400},
        {"length and chunked", post + auth() + "Content-Length: 7\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked and length", post + auth() + "Transfer-Encoding: chunked\r\nContent-Length: 7\r\n\r\n0\r\n\r\n", 400},
        {"another transfer coding", post + auth() + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400},
        {"bare CR in a field", "GET " + api("/me") + " HTTP/1.1\r\nHost: x\rX: y\r\n" + auth() + "\r\n", 400},
        {"bare CR in a value", "GET " + api("/me") + " HTTP/1.1\r\nHost: x\r\nX: a\rb\r\n" + auth() + "\r\n", 400},
        {"gzip body", post + auth() + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}", 415},
        {"declared too large", post + auth() + "Content-Length: 1048577\r\n\r\n", 413},
        {"too many fields", "GET " + api("/me") + " HTTP/1.1\r\n" + [] {
             std::string h;
             for (int i = 0; i < 100; ++i) h += "X-" + std::to_string(i) + ": y\r\n";
             return h;
         }() + "\r\n", 431},
        {"a huge head", "GET " + api("/me") + " HTTP/1.1\r\nX: " + std::string(64 * 1024, 'a') + "\r\n\r\n", 431},
        {"%ff in a query", "GET " + api("/categories?type=%ff") + " HTTP/1.1\r\n" + auth() + "\r\n", 422},
        {"NUL in a query", "GET " + api("/debts?status=paid%00x") + " HTTP/1.1\r\n" + auth() + "\r\n", 422},
        {"a broken escape", "GET " + api("/debts?status=%4") + " HTTP/1.1\r\n" + auth() + "\r\n", 422},
    };
    for (auto &c : cases) EXPECT_EQ(raw_status(c.request), c.status) << c.what;
    // None of the refused POSTs created a transaction.
    EXPECT_TRUE(server->get(api("/transactions?limit=500"), token).body.empty());
}

// A body that would unpack to 1 GiB is refused as it is, and a chunked body
// over the limit is refused once the limit is crossed, not after it was read
// whole; the server's memory stays where it was.
TEST_P(HardeningTest, CompressedAndOversizeChunkedBodiesLeaveMemoryFlat) {
    // Resident size in KiB before the test, to compare with the figure at its end.
    const std::int64_t before = status_kib(server->pid(), "VmRSS:");
    // A gzip stream of zeros: about 1 MiB that would inflate a thousandfold.
    std::string bomb = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + std::string(1 << 20, '\0');
    // Five rounds. The writer runs on its own thread because the answer may come before the body
    // is taken, and a blocked send would otherwise hold back the read.
    for (int i = 0; i < 5; ++i) {
        RawSocket s(server->port());
        std::thread writer([&] {
            s.send_all("POST " + api("/migrate") + " HTTP/1.1\r\nHost: x\r\n" + auth() +
                       "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb);
        });
        EXPECT_EQ(s.read_status(), 415);
        writer.join();
    }

    struct Case {
        const char *path;
        size_t limit;
    } cases[] = {{"/transactions", 1 << 20}, {"/migrate", 16 << 20}};
    for (auto &c : cases) {
        RawSocket s(server->port());
        std::atomic<size_t> sent{0};
        // Far more than the limit: for /transactions, 4 MiB + 64 MiB. A server that read
        // everything would let the writer reach this total.
        const size_t total = 4 * c.limit + (64 << 20);
        std::thread writer([&] {
            if (!s.send_all("POST " + api(c.path) + " HTTP/1.1\r\nHost: x\r\n" + auth() +
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
            while (sent < total && s.send_all(chunk)) sent += 0x10000;
        });
        EXPECT_EQ(s.read_status(), 413) << c.path;
        writer.join();
        // The writer stopped because the server closed the connection before total was reached.
        EXPECT_LT(sent.load(), total) << c.path << ": the whole body was taken";
    }
    const std::int64_t after = status_kib(server->pid(), "VmRSS:");
    // 48 * 1024 KiB allows 48 MiB of growth across all rounds.
    EXPECT_LT(after - before, 48 * 1024) << "RSS grew from " << before << " KiB to " << after << " KiB";
    // None of the oversized uploads was applied.
    EXPECT_EQ(server->get(api("/migrate/status"), token).body["has_migrated"], false);
}

// Clients that send one header line every second hold no thread: a normal
// client is answered all along, and the head deadline closes them.
TEST_P(HardeningTest, SlowClientsNeitherStarveOthersNorStayForever) {
    // 500 connections each send only a request line, then one header line per round.
    constexpr int SLOW = 500;
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < SLOW; ++i) {
        slow.push_back(std::make_unique<RawSocket>(server->port()));
        slow.back()->send_all("GET " + api("/me") + " HTTP/1.1\r\n");
    }
    for (int round = 0; round < 4; ++round) {
        for (auto &s : slow) s->send_all("X-Slow: " + std::to_string(round) + "\r\n");
        // Between header rounds, an ordinary request must still be answered.
        Reply r = server->get(api("/wallets"), token);
        EXPECT_EQ(r.status, 200) << "round " << round;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The head deadline (10 s) ends each of them; none gets an answer.
    int closed = 0;
    // closed_by_server waits up to the 10 s receive timeout on each socket; a socket the server
    // has not closed by then counts as open.
    for (auto &s : slow) closed += s->closed_by_server() ? 1 : 0;
    EXPECT_EQ(closed, SLOW);
    EXPECT_EQ(server->get(api("/me"), token).status, 200);
}

// Parallel wrong guesses for one address: exactly ten passwords are checked.
// A full hashing queue answers 503 with Retry-After; those are sent again.
TEST_P(HardeningTest, ABurstOfGuessesChecksExactlyTenPasswords) {
    std::map<int, int> counts;
    std::mutex mu;
    // Only the size matters: one thread is started per pending request.
    std::vector<int> pending(64);
    int rounds = 0;
    while (!pending.empty() && rounds++ < 50) {
        std::vector<std::thread> threads;
        std::vector<int> again;
        for (size_t i = 0; i < pending.size(); ++i)
            threads.emplace_back([&] {
                Reply r = server->post(api("/login"), {{"email", "alice@example.com"}, {"password", "guess"}});
                std::lock_guard lock(mu);
                // 503 means the hashing queue was full, so the request is sent again in the next
                // round, for at most 50 rounds.
                if (r.status == 503)
                    again.push_back(0);
                else
                    ++counts[r.status];
            });
        for (auto &t : threads) t.join();
        pending = again;
    }
    EXPECT_TRUE(pending.empty());
    // Of 64 wrong guesses, 10 reach the password check (401) and the other 54 are refused as too
    // many (429); no other status may appear.
    EXPECT_EQ(counts[401], 10);
    EXPECT_EQ(counts[429], 64 - 10);
    EXPECT_EQ(counts.size(), 2u);

    // Wrong current passwords in a password change count toward the same limit.
    add_user(*db, "bob@example.com", "bob-pass");
    // A second account, whose own count of wrong passwords starts at zero.
    std::string bob = server->login("bob@example.com", "bob-pass");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(server->post(api("/change-password"), {{"current_password", "x"}, {"new_password", "abcdefg"}}, bob)
                      .status,
                  401);
    // After ten wrong current passwords, even the right password is refused, both for sign-in and
    // for a password change.
    EXPECT_EQ(server->post(api("/login"), {{"email", "bob@example.com"}, {"password", "bob-pass"}}).status, 429);
    EXPECT_EQ(server->post(api("/change-password"), {{"current_password", "bob-pass"}, {"new_password", "abcdefg"}}, bob)
                  .status,
              429);
}

// 64 sign-ins at once: a few hash at a time (64 MiB each), the rest wait in
// a short queue or are told to come back.
TEST_P(HardeningTest, ParallelSignInsKeepMemoryBounded) {
    std::atomic<int> ok{0}, busy{0}, other{0};
    std::atomic<bool> retry_after{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 64; ++i)
        threads.emplace_back([&] {
            // A separate client per thread with a 60 s read timeout, so queued sign-ins can wait
            // instead of timing out.
            httplib::Client cli("127.0.0.1", server->port());
            cli.set_read_timeout(60);
            auto r = cli.Post(api("/login"), R"({"email":"alice@example.com","password":"alice-pass"})",
                              "application/json");
            if (r && r->status == 200)
                ++ok;
            else if (r && r->status == 503) {
                ++busy;
                if (r->get_header_value("Retry-After").empty()) retry_after = false;
            } else
                ++other;
        });
    for (auto &t : threads) t.join();
    EXPECT_GT(ok.load(), 0);
    EXPECT_GT(busy.load(), 0);
    // Every answer is 200 or 503, and each 503 carried Retry-After.
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(retry_after.load());
    // Peak memory: a few hashes of 64 MiB, never one per caller.
    EXPECT_LT(status_kib(server->pid(), "VmHWM:"), 400 * 1024);
}

TEST_P(HardeningTest, NumbersAndTextsTheStoreCannotKeepAre422) {
    std::int64_t cash = server->post(api("/wallets"), {{"name", "Cash"}}, token).body["id"];
    const std::string tx = R"({"date":"01/01/2024","type":"Expense","category":"Food","wallet":"Cash",)";
    // Each case must answer 422 with exactly one problem text. Amounts and limits are bounded by
    // 1e+15 and may not be negative; interest is bounded by 1000. Texts may not hold NUL or exceed
    // 10000 characters for notes and 200 for names, and sort_order must be 0 to 1000000. 1e400
    // does not fit a double, so parsing itself fails.
    struct Case {
        const char *method;
        std::string path, body;
        std::string problem;
    } cases[] = {
        {"POST", "/transactions", tx + R"("amount":1e16})", "amount: must be at most 1e+15 in size"},
        {"POST", "/transactions", tx + R"("amount":1e400})", "body: invalid JSON"},  // beyond a double
        {"POST", "/transactions", tx + R"("amount":-1})", "amount: must not be negative"},
        {"POST", "/transactions", tx + R"("amount":1,"note":"a\u0000b"})", "note: must not contain NUL"},
        {"POST", "/transactions", tx + R"("amount":1,"note":")" + std::string(10001, 'n') + "\"}",
         "note: must be at most 10000 characters"},
        {"PUT", "/budgets", R"({"category":"Food","monthly_limit":-5})", "monthly_limit: must not be negative"},
        {"PUT", "/budgets", R"({"category":"Food","monthly_limit":2e15})", "monthly_limit: must be at most 1e+15 in size"},
        {"POST", "/debts", R"({"person":"P","direction":"i_owe","amount":1,"interest_rate":1e308})",
         "interest_rate: must be at most 1000 in size"},
        {"POST", "/wallets", R"({"name":"a\u0000b"})", "name: must not contain NUL"},
        {"POST", "/wallets", R"({"name":")" + std::string(201, 'w') + "\"}", "name: must be at most 200 characters"},
        {"PUT", "/wallets/" + std::to_string(cash), R"({"sort_order":9223372036854775807})",
         "sort_order: must be a whole number from 0 to 1000000"},
        {"PUT", "/wallets/" + std::to_string(cash), R"({"sort_order":-2})",
         "sort_order: must be a whole number from 0 to 1000000"},
    };
    for (auto &c : cases) {
        Reply r = server->call(c.method, api(c.path), c.body, token);
        EXPECT_EQ(r.status, 422) << c.path << " " << c.body.substr(0, 120);
        EXPECT_EQ(r.body["detail"], ojson::array({c.problem})) << r.raw;
    }
    // None of the refused bodies stored a transaction.
    EXPECT_TRUE(server->get(api("/transactions?limit=500"), token).body.empty());

    // The next place after the highest one a list takes stays there.
    ASSERT_EQ(server->put(api("/wallets/" + std::to_string(cash)), {{"sort_order", 1000000}}, token).status, 200);
    Reply next = server->post(api("/wallets"), {{"name", "KPay"}}, token);
    ASSERT_EQ(next.status, 201) << next.raw;
    EXPECT_EQ(next.body["sort_order"], 1000000);
}

// Settling never answers NaN or infinity: a repayment beyond what the ledger
// holds is refused and the debt stays open.
TEST_P(HardeningTest, SettlementStaysFinite) {
    // The amount already sits at the 1e15 bound, with the largest interest rate and a start many
    // years back, so no repayment total can stay within bounds.
    Reply debt = server->post(api("/debts"), {{"person", "P"}, {"direction", "owed_to_me"}, {"amount", 1e15},
                                              {"interest_rate", 1000}, {"start_date", "01/01/1900"}},
                              token);
    ASSERT_EQ(debt.status, 201) << debt.raw;
    std::string path = api("/debts/" + std::to_string(debt.body["id"].get<std::int64_t>()) + "/settle");
    Reply s = server->post(path, {{"wallet", "Cash"}, {"date", "01/01/2024"}}, token);
    EXPECT_EQ(s.status, 422) << s.raw;
    // Non-finite numbers serialise as null in JSON, so the refusal must hold no null.
    EXPECT_EQ(s.raw.find("null"), std::string::npos);
    // The refused debt stays unpaid and no transaction was added.
    EXPECT_EQ(server->get(api("/debts"), token).body[0]["status"], "unpaid");
    EXPECT_TRUE(server->get(api("/transactions?limit=500"), token).body.empty());

    // A much smaller debt at the same rate settles with a finite, numeric amount and interest.
    Reply small = server->post(api("/debts"), {{"person", "Q"}, {"direction", "i_owe"}, {"amount", 1e9},
                                               {"interest_rate", 1000}, {"start_date", "01/01/2000"}},
                               token);
    Reply ok = server->post(api("/debts/" + std::to_string(small.body["id"].get<std::int64_t>()) + "/settle"),
                            {{"wallet", "Cash"}, {"date", "01/01/2024"}}, token);
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_TRUE(ok.body["transaction"]["amount"].is_number());
    EXPECT_TRUE(ok.body["interest"].is_number());
}

// A long note that does not compress: it must not land in an index entry.
TEST_P(HardeningTest, ATenThousandCharacterNoteIsKeptAndUploaded) {
    // Seeded, so every run builds the same note; random letters do not compress well.
    std::mt19937 rng(7);
    std::string note;
    for (int i = 0; i < 10000; ++i) {
        // Code points 0x1000–0x103F take three UTF-8 bytes: 0xE0 | cp>>12, then two 0x80 | 6-bit
        // groups, e.g. 0x1000 gives E1 80 80. 10000 of them make 30000 bytes.
        char32_t cp = 0x1000 + rng() % 0x40;  // Myanmar letters, three bytes each
        note += static_cast<char>(0xE0 | (cp >> 12));
        note += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        note += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // Names at the 200-character limit. The transfer text holds two of them around ' -> ', 404
    // characters in all.
    const std::string name(200, 'W');
    ojson row = {{"date", "01/02/2024"}, {"type", "Expense"}, {"category", std::string(200, 'C')},
                 {"amount", 1}, {"wallet", name + " -> " + name}, {"note", note}};
    Reply r = server->post(api("/transactions"), row, token);
    ASSERT_EQ(r.status, 201) << r.raw.substr(0, 300);
    Reply page = server->get(api("/transactions?limit=500&offset=0"), token);
    ASSERT_EQ(page.body.size(), 1u);
    EXPECT_EQ(page.body[0]["note"], note);

    add_user(*db, "bob@example.com", "bob-pass");
    std::string bob = server->login("bob@example.com", "bob-pass");
    // The same row, plus a wallet and a debt carrying the note, goes through an upload to a second
    // account.
    ojson doc = {{"wallets", {{{"name", name}}}},
                 {"transactions", {row}},
                 {"debts", {{{"person", "P"}, {"direction", "i_owe"}, {"amount", 5}, {"note", note}}}}};
    Reply up = server->post(api("/migrate"), doc, bob);
    ASSERT_EQ(up.status, 200) << up.raw.substr(0, 300);
    EXPECT_EQ(server->get(api("/transactions?limit=500&offset=0"), bob).body[0]["note"], note);
    EXPECT_EQ(server->get(api("/debts"), bob).body[0]["note"], note);
}

TEST_P(HardeningTest, AnUploadIsCheckedLikeTheSingleRoutesAndRefusedWhole) {
    const ojson good_tx = {{"date", "01/01/2024"}, {"type", "Income"}, {"category", "Pay"}, {"amount", 1},
                           {"wallet", "Cash"}};
    // Copies the valid transaction with one member replaced, so each index carries exactly one bad
    // value.
    auto with = [&](const char *member, const ojson &value) {
        ojson t = good_tx;
        t[member] = value;
        return t;
    };
    // Index 0 of transactions is valid and must produce no problem. Every other entry yields
    // problems prefixed with its list name and index, and all of them come back in one answer, in
    // the order the test lists them.
    ojson doc = {
        {"wallets", {{{"name", "A->B"}}, {{"name", " "}}, {{"name", "Cash"}, {"sort_order", 5000000}}}},
        {"categories", {{{"type", "Income"}, {"name", ""}}}},
        {"transactions",
         {good_tx, with("date", "31/02/2024"), with("type", "Gift"), with("category", " "), with("amount", 1e300),
          with("note", std::string("a\0b", 3))}},
        {"debts",
         {{{"person", "P"}, {"direction", "sideways"}, {"amount", 1}, {"status", "lost"}},
          {{"person", "Q"}, {"direction", "i_owe"}, {"amount", 0}, {"due_date", "2024-13-01"}}}},
        {"budgets", {{{"category", "Food"}, {"monthly_limit", -1}}}},
    };
    Reply r = server->post(api("/migrate"), doc, token);
    ASSERT_EQ(r.status, 422) << r.raw;
    EXPECT_EQ(r.body["detail"], (ojson{"wallets[0].name: must not contain '->'",
                                       "wallets[1].name: must not be empty",
                                       "wallets[2].sort_order: must be a whole number from 0 to 1000000",
                                       "categories[0].name: must not be empty",
                                       "transactions[1].date: invalid date",
                                       "transactions[2].type: must be Income, Expense or Transfer",
                                       "transactions[3].category: must not be empty",
                                       "transactions[4].amount: must be at most 1e+15 in size",
                                       "transactions[5].note: must not contain NUL",
                                       "debts[0].direction: must be owed_to_me or i_owe",
                                       "debts[0].status: must be unpaid or paid",
                                       "debts[1].amount: must be greater than 0",
                                       "debts[1].due_date: invalid date",
                                       "budgets[0].monthly_limit: must not be negative"}));
    // The refused upload applied nothing, not even its valid entries.
    EXPECT_EQ(server->get(api("/migrate/status"), token).body["has_migrated"], false);
}

// Control characters reach the log only escaped: one request, one line.
TEST_P(HardeningTest, TheRequestLogCannotBeForged) {
    RawSocket s(server->port());
    // The target holds escaped line feeds and a CR LF that would start extra log lines if written
    // unescaped.
    s.send_all("GET " + api("/me") + "%0aGET%20/forged%20200?x%0a=1&%0d%0aGET%20/also=2 HTTP/1.1\r\nHost: x\r\n" +
               auth() + "Connection: close\r\n\r\n");
    // No route matches this path, so the answer is 404.
    EXPECT_EQ(s.read_status(), 404);
    EXPECT_EQ(server->get(api("/me"), token).status, 200);
    // The two requests run on different connections, so their lines may come in either order.
    const std::string forged = "%0aGET%20/forged%20200?x%0a&%0d%0aGET%20/also 404";
    std::string log = server->log_with({"GET /korviwallet/api/me 200", forged});
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // No log line may begin with the text that follows an escape.
        EXPECT_NE(line.rfind("GET /forged", 0), 0u) << line;
        EXPECT_NE(line.rfind("GET /also", 0), 0u) << line;
    }
    EXPECT_NE(log.find(forged), std::string::npos) << log;
}

// Instantiates the TEST_P cases of this fixture, each run getting the parameter that the macro
// supplies.
KORVI_BOTH_STORES(HardeningTest);

}  // namespace
}  // namespace korvi::cloud::testing
