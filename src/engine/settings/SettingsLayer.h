#pragma once

// The settings layer: SettingsStore, integers, floats and strings by key,
// kept in one JSON file in the data folder. A failed save keeps the previous
// file; a corrupt file is set aside and an empty store used.
// Ownership: whoever opens the store owns it (the application, a script run,
// a test). Threads: main thread only.
#include "engine/settings/SettingsStore.h"
