#pragma once
// A fresh application-data folder and a fresh key folder, with the desktop key
// store kept out, and nothing of an earlier test left in memory.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "cloud/secret_protect.h"
#include "cloud/session.h"
#include "store/paths.h"
#include "tests/support/temp_app_data.h"

namespace korvi::testing {

// Sets (or with nullopt unsets) an environment variable for one scope.
class EnvOverride {
public:
    EnvOverride(const char *name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    ~EnvOverride() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys_.isValid());
        forget_cached_cloud_session();
        forget_cached_token_keys();
    }
    void TearDown() override {
        forget_cached_cloud_session();
        forget_cached_token_keys();
    }

    static QString session_path() { return cloud_session_file(); }

    static void write_raw(const QByteArray &bytes) {
        QDir().mkpath(app_data_dir());
        QFile f(session_path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    static QByteArray read_raw() {
        QFile f(session_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempAppData app_data_;
    QTemporaryDir keys_;
    EnvOverride key_dir_{"KORVI_KEY_DIR", (keys_.path() + "/keys").toUtf8()};
    EnvOverride no_key_store_{"KORVI_NO_SECRET_SERVICE", QByteArray("1")};
};

}  // namespace korvi::testing
