#pragma once
// The engine's null/ module in one include: the null back end (target tovik::engine_null).
#include "engine/null/NullPlatform.h"
#include "engine/null/NullRenderer.h"
