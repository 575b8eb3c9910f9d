#pragma once
// The engine's store/ module in one include: stored settings and build settings.
#include "engine/store/BuildSettings.h"
#include "engine/store/PlayerPrefs.h"
