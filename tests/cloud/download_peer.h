#pragma once
// A real korvi-cloud on loopback as the download server, serving the manifest
// the test writes, with the program's services pointed at it.

#include <QByteArray>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/server/cloud_fixture.h"

namespace korvi::testing {

class DownloadPeer {
public:
    DownloadPeer() : m_old_origin(qgetenv("KORVI_SERVICE_ORIGIN")) { start(); }
    ~DownloadPeer() { qputenv("KORVI_SERVICE_ORIGIN", m_old_origin); }

    void write_manifest(const std::string &body) const { std::ofstream(manifest_path(), std::ios::binary) << body; }
    void start() {
        m_server = std::make_unique<cloud::testing::ServerProcess>(m_db, std::vector<std::string>{"--manifest", manifest_path()});
        m_port = m_server->port();
        qputenv("KORVI_SERVICE_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(m_port));
    }
    void stop() { m_server.reset(); }  // the port stays chosen: nothing answers there
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Requests of the log whose line starts with `prefix` ("POST /heartbeat.php"),
    // once at least `expected` are there (a line follows its answer) or after 5 s.
    int requests(const std::string &prefix, int expected = 0) const;
    const cloud::testing::TestDatabase &db() const { return m_db; }

private:
    std::string manifest_path() const { return (m_db.dir() / "version.json").string(); }

    QByteArray m_old_origin;
    cloud::testing::TestDatabase m_db{cloud::testing::Store::sqlite};
    std::unique_ptr<cloud::testing::ServerProcess> m_server;
    int m_port = 0;
};

inline int DownloadPeer::requests(const std::string &prefix, int expected) const {
    auto count = [&] {
        if (!m_server) return 0;
        std::istringstream in(m_server->log());
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.rfind(prefix + " ", 0) == 0;
        return n;
    };
    for (int i = 0; i < 500 && count() < expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return count();
}

}  // namespace korvi::testing
