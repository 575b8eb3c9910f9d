#pragma once
// The one web client: transfers on one libcurl multi handle, moved on by Pump once a frame in
// the frame's early phase. Under the real clock the pump never waits; under the manual clock
// (tests, headless runs with a frame count) it waits for the transfers that were in flight when
// it began, never past their timeout, so a reply lands on the same frame every run.
// Main thread only, except SendBlocking.
#include "engine/net/WebRequest.h"

#include <cstddef>
#include <functional>

namespace Engine {

class WebClient {
public:
    using Callback = std::function<void(const WebResult&)>;

    // Starts the transfer; nothing is called back during this call. onDone (optional) runs on
    // the main thread inside a later pump, unless the operation was aborted first; replies of
    // one pump are called back in the order they were sent. A request
    // to an address that is not http or https completes on the next pump as a network error.
    static WebOperation Send(WebRequest request, Callback onDone = {});

    // Sends and hands back the routine's wait for it: `WebResult r = co_await Fetch(request);`.
    // The request is copied: name it before the co_await rather than building it inside.
    static WebWait Fetch(const WebRequest& request);

    // Blocks the calling thread until the transfer ends, with the same bounds. Any thread.
    static WebResult SendBlocking(const WebRequest& request);

    // Once a frame, by the frame loop.
    static void Pump();

    // Transfers started and not yet completed or aborted.
    static size_t InFlight();

    // Aborts every transfer without calling back and frees the client (end of run, tests).
    // Not from inside a callback.
    static void Reset();
};

} // namespace Engine
