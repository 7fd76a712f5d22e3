#pragma once
// Process-wide constants of the program shell, fixed at load. The data folders
// are the store's: store/paths.h.

#include <QString>

namespace korvi {

inline constexpr const char *APP_VERSION = "6.0.6";
inline constexpr const char *APP_CODENAME = "Pelorin";
inline constexpr const char *APP_BUILD_LABEL = "6.0.6 (Pelorin)";
extern const char *const APP_CHANGELOG;

// Network limits, seconds or counts.
inline constexpr int NETWORK_TIMEOUT_VERSION_CHECK = 8;
inline constexpr int NETWORK_TIMEOUT_HEARTBEAT = 5;
inline constexpr int NETWORK_TIMEOUT_CLOUD_AUTH = 15;
inline constexpr int HEARTBEAT_MAX_RETRIES = 3;
inline constexpr int HEARTBEAT_RETRY_BASE_DELAY = 1;

inline constexpr const char *ICON_FILE = "korvi_icon.ico";
inline constexpr int DEFAULT_SINGLE_INSTANCE_PORT = 47391;

// The service addresses are in cloud/service_urls.h.

// KORVIWALLET_PORT when it is a whole number 1..65535, else 47391.
int single_instance_port();
int parse_port(const QString &value);

// Full path of a read-only data file shipped with the program: in
// KORVI_RESOURCE_DIR when set, else in resource_folder() of the program's own
// folder.
QString resource_path(const QString &filename);
// The data folder of a program that lives in `exe_dir`.
QString resource_folder(const QString &exe_dir);

}  // namespace korvi
