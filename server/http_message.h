#pragma once
// The request and answer the routes see: plain records of our own, so that the
// routes depend on no HTTP library and can be called without a socket.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvi::cloud {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // the target up to '?'
    HeaderList headers;
    HeaderList query;    // decoded names and values, in order
    bool query_valid = true;  // false: a broken %-escape or a value that is not UTF-8
    std::string body;
    std::vector<std::string> path_ids;  // the {id} pieces of the matched route

    // Case-insensitive; "" when absent.
    std::string header(std::string_view name) const;
    bool has_param(std::string_view name) const;
    std::string param(std::string_view name) const;  // the first value; "" when absent
    // Splits `target` into path and decoded query.
    void set_target(std::string t);
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    std::string content_type;
    std::string body;
    std::string file_path;  // when set, the body is this file (of file_size bytes)
    std::uint64_t file_size = 0;

    void set_header(std::string name, std::string value);
    void set_content(std::string b, const char *type) {
        body = std::move(b);
        content_type = type;
    }
    void send_file(std::string path, std::uint64_t size, const char *type) {
        file_path = std::move(path);
        file_size = size;
        content_type = type;
    }
};

bool iequals(std::string_view a, std::string_view b);
bool valid_utf8(std::string_view s);
// %XX and '+' decoded; false on a broken escape.
bool url_decode(std::string_view in, std::string &out);

}  // namespace korvi::cloud
