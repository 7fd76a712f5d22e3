#pragma once
// _defer_cloud_network: set by the main window while it builds its sections in
// cloud mode; the cloud store, which reads it, keeps it (cloud/defer_network.h).

#include "cloud/defer_network.h"
