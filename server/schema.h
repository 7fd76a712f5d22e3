#pragma once
// Table definitions of the service, written once for both back-ends.

#include <string>

#include "server/sql.h"

namespace korvi::cloud {

std::string schema_script(Backend b);

}  // namespace korvi::cloud
