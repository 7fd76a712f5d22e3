/*
 * Builds and parses the wallet text of a transfer. make_transfer_wallet joins two wallet names
 * with " -> ", and split_transfer_wallet splits that text back into the two names, trimming away
 * the spaces around the arrow.
 */
#include "store/transfer.h"

#include <vector>

#include "store/dates.h"

namespace korvi {

std::string make_transfer_wallet(std::string_view from, std::string_view to) {
    std::string s(from);
    s += " -> ";
    s += to;
    return s;
}

std::pair<std::optional<std::string>, std::optional<std::string>> split_transfer_wallet(
    std::optional<std::string_view> wallet) {
    // No wallet text gives a pair of empty optionals.
    if (!wallet) return {};
    std::vector<std::string_view> pieces;
    std::string_view s = *wallet;
    for (;;) {
        size_t at = s.find(TRANSFER_SEPARATOR);
        if (at == std::string_view::npos) {
            pieces.push_back(s);
            break;
        }
        pieces.push_back(s.substr(0, at));
        s.remove_prefix(at + TRANSFER_SEPARATOR.size());
        // Stops at the third piece, so a text with many arrows is not split to its end.
        if (pieces.size() > 2) return {};
    }
    if (pieces.size() != 2) return {};
    return {trim(pieces[0]), trim(pieces[1])};
}

}  // namespace korvi
