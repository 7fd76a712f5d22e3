#pragma once
// One korvi-cloud service inside the fuzzer process: a SQLite database in a
// fresh temporary folder, every route, and one signed-in user whose bearer
// token the targets put into their requests.

#include <string>

#include "server/router.h"

namespace korvi::fuzz {

struct Service {
    const cloud::Router &router;
    std::string token;
};

// Built on the first call; lives until the process ends.
Service &service();

}  // namespace korvi::fuzz
