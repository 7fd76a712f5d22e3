#pragma once
// Accounts: created and removed by the operator from the command line.

#include <cstdint>
#include <string>
#include <vector>

#include "server/sql.h"

namespace korvi::cloud {

inline constexpr size_t MIN_PASSWORD_CHARS = 6;

struct UserInfo {
    std::int64_t id = 0;
    std::string email;
    bool must_change_password = false;
    std::string created_at;
};

std::string normalize_email(const std::string &email);  // trimmed, ASCII lower case
size_t utf8_length(const std::string &s);

// Throws std::runtime_error with a message for the operator.
std::int64_t add_user(SqlConn &db, const std::string &email, const std::string &password, bool must_change_password);
bool remove_user(SqlConn &db, const std::string &email);  // false when there was none
std::vector<UserInfo> list_users(SqlConn &db);

}  // namespace korvi::cloud
