#pragma once
// One page of the account's transactions read straight from the answer's text
// into rows, without building the JSON document first: a full refresh reads
// some 200 pages. Rows come out as _cloud_tx_row_tuple maps them; a page of
// an unusual shape is read through the document instead, with the same result.

#include <cstddef>
#include <string>
#include <vector>

#include "store/records.h"

namespace korvi {

enum class TxPageRead { rows, not_json, not_a_list };

// Appends the page's rows to `out` and sets `count` to the number of items on
// the page. On a failure `out` is left as it was.
TxPageRead read_tx_page(const std::string &body, std::vector<TransactionRow> &out, std::size_t &count);

}  // namespace korvi
