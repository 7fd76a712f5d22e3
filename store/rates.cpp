#include "store/rates.h"

#include <map>
#include <mutex>

#include "store/settings.h"

namespace korvi {

namespace {
std::mutex cache_mutex;
std::map<std::string, double, std::less<>> rate_cache;
unsigned long cache_generation = 0;  // bumped by every clear
}  // namespace

double get_rate(const std::optional<std::string> &currency) {
    if (!currency) return 1.0;
    const CurrencyRate *fc = foreign_currency(*currency);
    if (!fc) return 1.0;
    unsigned long generation;
    {
        std::lock_guard lock(cache_mutex);
        if (auto it = rate_cache.find(*currency); it != rate_cache.end()) return it->second;
        generation = cache_generation;
    }
    // Read outside the lock: a database wait must not block other threads' hits.
    auto text = get_setting(fc->setting_key, std::string(fc->default_rate));
    auto rate = parse_number(text.value_or(""));
    double value = rate ? *rate : *parse_number(fc->default_rate);
    std::lock_guard lock(cache_mutex);
    // A rate written while we read must not be hidden behind the old value.
    if (generation == cache_generation) rate_cache[*currency] = value;
    return value;
}

double convert_to_ks(double amount, const std::optional<std::string> &currency) {
    return currency && foreign_currency(*currency) ? amount * get_rate(currency) : amount;
}

Rates current_rates() {
    return Rates{get_rate(std::string("THB")), get_rate(std::string("SGD")), get_rate(std::string("USD"))};
}

void clear_rate_cache() {
    std::lock_guard lock(cache_mutex);
    rate_cache.clear();
    ++cache_generation;
}

}  // namespace korvi
