#pragma once
// Whether the store works against the cloud or the local database.
//
// The choice follows the cloud session, which lives in a layer above the
// store; the session code installs a probe here when it is linked in. Without
// a probe (a program with no session code) the store is local.

namespace korvi {

using StoreModeProbe = bool (*)();

// Installs the probe the store asks at every call; nullptr means local. Returns
// the probe it replaces.
StoreModeProbe set_store_mode_probe(StoreModeProbe probe);

// The probe's answer now, or false without a probe.
bool store_is_cloud_mode();

}  // namespace korvi
