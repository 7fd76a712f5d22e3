#pragma once
// Splits one fuzzer input into the pieces a target needs: fields cut at a
// separator byte, small numbers from leading bytes. A check that fails aborts,
// so libFuzzer keeps the input as a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace korvi::fuzz {

inline std::vector<std::string_view> split_fields(std::string_view data, char sep, size_t max_fields) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < max_fields) {
        size_t at = data.find(sep);
        if (at == std::string_view::npos) break;
        out.push_back(data.substr(0, at));
        data.remove_prefix(at + 1);
    }
    out.push_back(data);
    return out;
}

[[noreturn]] inline void violated(const char *what, std::string_view input) {
    std::fprintf(stderr, "property violated: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

#define KORVI_FUZZ_EXPECT(cond, input) \
    do {                               \
        if (!(cond)) ::korvi::fuzz::violated(#cond, input); \
    } while (0)

}  // namespace korvi::fuzz
