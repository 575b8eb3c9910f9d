#pragma once
// The engine's net/ module in one include: the web client and its requests (libcurl; target
// tovik::engine_web).
#include "engine/net/WebClient.h"
#include "engine/net/WebRequest.h"
