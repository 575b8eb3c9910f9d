#pragma once
// The engine's video/ module in one include: the video player (target tovik::engine_video) and its
// decoder (FFmpeg: linked in with tovik::engine_ffmpeg, or loaded as libtovik_video.so).
#include "engine/video/VideoComponents.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
