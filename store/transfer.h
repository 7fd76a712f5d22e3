#pragma once
// The wallet text of a transfer: "{from} -> {to}".

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvi {

inline constexpr std::string_view TRANSFER_CATEGORY = "Wallet Transfer";
inline constexpr std::string_view TRANSFER_SEPARATOR = "->";

std::string make_transfer_wallet(std::string_view from, std::string_view to);

// Splits at every "->" and trims each piece; exactly two pieces give
// (from, to), anything else (no value, {} ).
std::pair<std::optional<std::string>, std::optional<std::string>> split_transfer_wallet(
    std::optional<std::string_view> wallet);

}  // namespace korvi
