#pragma once
// The engine's play/ module in one include: the host loop, the headless host, play scripts, launch
// options, frame pacing.
#include "engine/play/FramePacer.h"
#include "engine/play/HeadlessHost.h"
#include "engine/play/HostLoop.h"
#include "engine/play/LaunchOptions.h"
#include "engine/play/PlayHost.h"
#include "engine/play/PlayScript.h"
#include "engine/play/PlayScriptRunner.h"
