#pragma once
// The engine's input/ module in one include: input state and events, the platform interface, 2D
// colliders and pointer physics.
#include "engine/input/Collider2D.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvents.h"
#include "engine/input/Physics2D.h"
#include "engine/input/Platform.h"
