/*
 * Matches requests against the registered routes by splitting paths on '/' and comparing them
 * piece by piece. A "{id}" piece accepts only 1 to 18 digits, and the matched text is collected
 * into req.path_ids. Routes are tried in the order they were added, and the first whose path and
 * method both match runs; body_limit uses the same first match or falls back to the default limit.
 * A path that some route knows under another method answers 405, any other path 404, each with a
 * JSON detail body.
 */
#include "server/router.h"

#include <cstdio>

#include "server/json_writer.h"

namespace korvi::cloud {

namespace {
// "/a/b" gives {"a","b"}, "/a/" gives {"a",""} and "/" gives {""}. A path without a leading slash
// gives no pieces, which match rejects.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> out;
    if (path.empty() || path.front() != '/') return out;
    path.remove_prefix(1);
    for (;;) {
        size_t slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool is_id(std::string_view s) {
    // At most 18 digits, so every accepted id fits in an int64, whose largest value has 19 digits.
    if (s.empty() || s.size() > 18) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}
}  // namespace

std::string detail_json(std::string_view detail) {
    std::string out = "{\"detail\":";
    append_json_string(out, detail);
    out.push_back('}');
    return out;
}

void Router::add(std::string method, std::string pattern, size_t max_body, Handler handler) {
    Route r{std::move(method), {}, max_body, std::move(handler)};
    for (auto s : split_path(pattern)) r.segments.emplace_back(s);
    m_routes.push_back(std::move(r));
}

bool Router::match(const Route &r, std::string_view path, std::vector<std::string> *ids) {
    auto parts = split_path(path);
    if (parts.size() != r.segments.size() || parts.empty()) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (r.segments[i] == "{id}") {
            if (!is_id(parts[i])) return false;
            if (ids) ids->emplace_back(parts[i]);
        } else if (r.segments[i] != parts[i]) {
            return false;
        }
    }
    return true;
}

size_t Router::body_limit(std::string_view method, std::string_view path) const {
    for (auto &r : m_routes)
        if (r.method == method && match(r, path, nullptr)) return r.max_body;
    return m_default_limit;
}

void Router::handle(HttpRequest &req, HttpResponse &res) const {
    bool path_known = false;
    for (auto &r : m_routes) {
        if (!match(r, req.path, nullptr)) continue;
        path_known = true;
        if (r.method != req.method) continue;
        // The first match call only tests the route; ids are collected in a second pass once the
        // route is chosen, so a failed candidate leaves nothing behind.
        req.path_ids.clear();
        match(r, req.path, &req.path_ids);
        try {
            r.handler(req, res);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "error in a route: %s\n", e.what());
            // Replacing the response drops any status, headers or body the handler set before it
            // threw.
            res = HttpResponse{};
            res.status = 500;
            res.set_content(detail_json("Internal server error"), "application/json");
        }
        return;
    }
    res.status = path_known ? 405 : 404;
    res.set_content(detail_json(path_known ? "Method not allowed" : "Not found"), "application/json");
}

}  // namespace korvi::cloud
