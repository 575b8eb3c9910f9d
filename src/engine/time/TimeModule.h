#pragma once
// The engine's time/ module in one include: time, the wall clock, timed routines and their
// scheduler, tweens and easing.
#include "engine/time/Ease.h"
#include "engine/time/Routine.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/time/Time.h"
#include "engine/time/TweenManager.h"
#include "engine/time/WallClock.h"
