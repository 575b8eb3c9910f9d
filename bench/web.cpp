// The web request pump's cost in a frame, and one awaited round trip against a blocking floor.
//   BM_PumpIdle       the pump with nothing in flight
//   BM_Pump/N         the pump with N requests in flight to a loopback server that answers late
//   BM_RoundTrip      one GET sent and awaited by a routine on loopback (a headless frame, manual
//                     clock: the pump waits for the reply)
//   BM_CurlEasyFloor  the same GET with one reused easy handle, blocking
#include "RatioReporter.h"

#include "engine/play/HeadlessHost.h"
#include "engine/time/Time.h"
#include "engine/net/WebClient.h"
#include "engine/scene/World.h"
#include "tools/DevServer.h"

#include <curl/curl.h>
#include <sys/resource.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Servers for the whole run: the slow one holds its replies far longer than any measurement.
Tovik::DevServer& Server(bool slow) {
    auto make = [](bool slowReplies) {
        Tovik::DevServerOptions options;
        options.port = 0;
        options.time = 1600000000;
        if (slowReplies) {
            options.faults["/json/"] = *Tovik::DevServerFault::Parse("slow:30000");
        }
        auto server = std::make_unique<Tovik::DevServer>(options);
        std::string error;
        if (!server->Start(&error)) {
            throw std::runtime_error(error);
        }
        return server;
    };
    static std::unique_ptr<Tovik::DevServer> fast = make(false);
    static std::unique_ptr<Tovik::DevServer> late = make(true);
    return slow ? *late : *fast;
}

void BM_PumpIdle(benchmark::State& state) {
    Engine::Time::UseRealClock();
    // The client exists and has served: the pump has its multi handle to look at.
    {
        Engine::WebOperation warm = Engine::WebClient::Send(Engine::WebRequest::Get("ftp://none/"));
        Engine::WebClient::Pump();
    }
    for (auto _ : state) {
        Engine::WebClient::Pump();
    }
}
BENCHMARK(BM_PumpIdle)->Unit(benchmark::kMicrosecond);

void BM_Pump(benchmark::State& state) {
    Engine::Time::UseRealClock();
    Engine::WebLimits limits;
    limits.timeoutMs = 120000;
    const std::string url = Server(true).BaseUrl() + "/json/";
    std::vector<Engine::WebOperation> inFlight;
    for (int64_t i = 0; i < state.range(0); ++i) {
        inFlight.push_back(Engine::WebClient::Send(Engine::WebRequest::Get(url).SetLimits(limits)));
    }
    // Connected and sent, so what is measured is the wait for late replies.
    for (int i = 0; i < 200; ++i) {
        Engine::WebClient::Pump();
    }
    for (auto _ : state) {
        Engine::WebClient::Pump();
    }
    if (Engine::WebClient::InFlight() != static_cast<size_t>(state.range(0))) {
        state.SkipWithError("a slow request ended during the measurement");
    }
}
BENCHMARK(BM_Pump)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

class Runner : public Engine::Component {};

Engine::Routine FetchOnce(const Engine::WebRequest* request, bool* ok) {
    const Engine::WebResult result = co_await Engine::WebClient::Fetch(*request);
    *ok = result.Succeeded() && result.text == "1600000000";
}

void BM_RoundTrip(benchmark::State& state) {
    Engine::HeadlessHost host;
    Runner& runner = Engine::World::Get().CreateGameObject("Runner").AddComponent<Runner>();
    const Engine::WebRequest request =
        Engine::WebRequest::Get(Server(false).BaseUrl() + "/helper/get_time_utc");
    bool ok = false;
    for (auto _ : state) {
        ok = false;
        runner.StartCoroutine(FetchOnce(&request, &ok));
        host.Step();
        if (!ok) {
            state.SkipWithError("the reply did not land on the next frame");
            break;
        }
    }
}
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond);

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlEasyFloor(benchmark::State& state) {
    const std::string url = Server(false).BaseUrl() + "/helper/get_time_utc";
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK || body != "1600000000") {
            state.SkipWithError("the floor's request failed");
            break;
        }
    }
    curl_easy_cleanup(easy);
}
BENCHMARK(BM_CurlEasyFloor)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& r) {
    r.PrintTime("Pump100 us", "BM_Pump/100");
    r.PrintRatio("RoundTrip/Floor", "BM_RoundTrip", "BM_CurlEasyFloor");
}

} // namespace

int main(int argc, char** argv) {
    // Every repetition leaves its slow requests to the server until it stops: room for their sockets.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::vector<char*> args = WithSteadyDefaults(argc, argv);
    return RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), PrintRatios);
}
