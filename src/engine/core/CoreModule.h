#pragma once
// The engine's core/ module in one include: the engine context, logger, asserts, application facts,
// weak handles, vectors, the main-thread dispatcher, random, atomic files, URL helpers, the mail
// composer, the command line.
#include "engine/core/AnyRef.h"
#include "engine/core/Application.h"
#include "engine/core/Assert.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/core/Guarded.h"
#include "engine/core/LatestMailbox.h"
#include "engine/core/MailComposer.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Object.h"
#include "engine/core/QuitSignal.h"
#include "engine/core/Random.h"
#include "engine/core/RegularFile.h"
#include "engine/core/Vector.h"
#include "engine/core/WebUtility.h"
