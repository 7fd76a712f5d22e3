#pragma once
// Finds the route of a request: method plus a path pattern whose "{id}"
// pieces match a number. Knows each route's body limit, so the transport can
// enforce it while the body is still being read.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_message.h"

namespace korvi::cloud {

class Router {
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponse &)>;

    explicit Router(size_t default_body_limit) : m_default_limit(default_body_limit) {}
    void add(std::string method, std::string pattern, size_t max_body, Handler handler);
    // The body limit of the route this request would take.
    size_t body_limit(std::string_view method, std::string_view path) const;
    // Runs the matching route, or answers 404 or 405. Never throws.
    void handle(HttpRequest &req, HttpResponse &res) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;  // "{id}" matches digits
        size_t max_body;
        Handler handler;
    };
    static bool match(const Route &r, std::string_view path, std::vector<std::string> *ids);

    size_t m_default_limit;
    std::vector<Route> m_routes;
};

// {"detail": "..."} with the text escaped for JSON.
std::string detail_json(std::string_view detail);

}  // namespace korvi::cloud
