#pragma once
// The engine's video/ module in one include: the video player and its decoder (FFmpeg; target
// tovik::engine_video).
#include "engine/video/VideoComponents.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
