#pragma once
// The exchange rates in force, read lazily from the settings and cached for
// the whole process. Safe to use from any thread.

#include <optional>
#include <string>

#include "store/money.h"

namespace korvi {

double get_rate(const std::optional<std::string> &currency);
double convert_to_ks(double amount, const std::optional<std::string> &currency);
Rates current_rates();
void clear_rate_cache();

}  // namespace korvi
