// tovik-devserver's command line, and the text form of the faults it injects.
#include "tools/DevServer.h"

#include "engine/core/CommandLine.h"

#include <cctype>
#include <charconv>
#include <csignal>
#include <iostream>
#include <limits>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <string>
#include <vector>

namespace Tovik {

// Matching is exact and case-sensitive, so any other text, the empty string included, gives
// nothing. Text() uses the same spellings, so a parsed fault prints as text that parses to the
// same fault: "slow:007" prints as "slow:7".
std::optional<DevServerFault> DevServerFault::Parse(std::string_view text) {
    DevServerFault fault;
    if (text == "500") {
        fault.kind = Kind::Status500;
    } else if (text == "garbage") {
        fault.kind = Kind::Garbage;
    } else if (text == "null") {
        fault.kind = Kind::Null;
    } else if (text == "drop") {
        fault.kind = Kind::Drop;
    } else if (text == "huge") {
        fault.kind = Kind::Huge;
    } else if (text.starts_with("slow:")) {
        std::string_view ms = text.substr(5);
        // from_chars accepts no leading space or plus sign and reports overflow in `ec`; comparing
        // `end` with the end of the text refuses trailing characters. "slow:250" gives 250, while
        // "slow:", "slow:5x" and "slow:-1" give nothing.
        auto [end, ec] = std::from_chars(ms.data(), ms.data() + ms.size(), fault.slowMs);
        if (ec != std::errc() || end != ms.data() + ms.size() || fault.slowMs < 0) {
            return std::nullopt;
        }
        fault.kind = Kind::Slow;
    } else {
        return std::nullopt;
    }
    return fault;
}

std::string DevServerFault::Text() const {
    switch (kind) {
    case Kind::Status500:
        return "500";
    case Kind::Garbage:
        return "garbage";
    case Kind::Null:
        return "null";
    case Kind::Slow:
        return "slow:" + std::to_string(slowMs);
    case Kind::Drop:
        return "drop";
    case Kind::Huge:
        return "huge";
    }
    // Reached only when `kind` holds a value outside the enumerators; Parse refuses the empty text
    // returned here.
    return {};
}

int DevServer::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    using Engine::CommandLine::WholeNumber;
    DevServerOptions options;
    CLI::App app{
        "The loopback development server: the game's back-end endpoints on 127.0.0.1 only, with faults "
        "to inject.",
        "tovik-devserver"};
    Engine::CommandLine::Prepare(app);
    app.footer("Serves on 127.0.0.1 only. The first line printed is the port.\n"
               "PATH: /helper/get_time_utc, /json/, /sendAnalyticEvent.php, /sheet\n"
               "KIND: 500, garbage, null, slow:MS, drop, huge");
    app.add_option("--port", options.port, "Port (0 picks a free one)")
        ->type_name("N")
        ->default_val(options.port)
        ->transform(WholeNumber(0, 65535));
    // The callback runs only when the flag is given, so options.time stays unset without it, and
    // unset is what selects the wall clock.
    app.add_option_function<int64_t>(
           "--time", [&options](int64_t t) { options.time = t; },
           "Unix seconds the time endpoint answers (default: the wall clock)")
        ->type_name("UNIX_SECONDS")
        ->transform(WholeNumber(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
    app.add_option("--country", options.country, "Country code the location endpoint answers")
        ->type_name("CC")
        ->default_val(options.country)
        ->check(CLI::Validator(
            [](const std::string& v) {
                // A CLI11 validator accepts by returning an empty string; any other text is the
                // error shown. The casts matter because isalpha is undefined for negative char
                // values.
                return v.size() == 2 && std::isalpha(static_cast<unsigned char>(v[0])) &&
                               std::isalpha(static_cast<unsigned char>(v[1]))
                           ? std::string()
                           : "expected a two-letter code, got '" + v + "'";
            },
            "", "CountryCode"));
    app.add_option("--token", options.token,
                   "The sheet proxy's token (default: the setting sheet.proxy_token)")
        ->type_name("TOKEN");
    app.add_option("--sheet-dir", options.sheetDir, "Where /sheet finds DOCID_SHEETID.csv")->type_name("DIR");
    app.add_option("--record", options.recordFile, "Append one JSON line per request to FILE")
        ->type_name("FILE");
    app.add_option("--max-body-bytes", options.maxBodyBytes,
                   "Largest request body taken; a larger one is answered 413")
        ->type_name("N")
        ->default_val(options.maxBodyBytes)
        ->transform(WholeNumber(1, int64_t{1} << 30));
    // Each --fault takes one value, and TakeAll gathers the repeats into one vector for the
    // callback. A path given twice keeps its later kind, since the map entry is overwritten.
    app.add_option_function<std::vector<std::string>>(
           "--fault",
           [&options](const std::vector<std::string>& faults) {
               for (const std::string& f : faults) {
                   const size_t eq = f.find('=');
                   // The dereference relies on the Fault check below, which CLI11 runs before this
                   // callback. "/json/=slow:250" splits at the first equals sign into "/json/" and
                   // "slow:250".
                   options.faults[f.substr(0, eq)] = *DevServerFault::Parse(f.substr(eq + 1));
               }
           },
           "Answer PATH with the fault KIND (repeatable)")
        ->type_name("PATH=KIND")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](const std::string& v) {
                // `eq > 0` refuses an empty path such as "=500".
                const size_t eq = v.find('=');
                return eq != std::string::npos && eq > 0 && DevServerFault::Parse(v.substr(eq + 1))
                           ? std::string()
                           : "expected PATH=KIND, KIND one of 500, garbage, null, slow:MS, drop, huge; got "
                             "'" +
                                 v + "'";
            },
            "", "Fault"));
    // A value here ends the run before any server exists and becomes the exit code.
    if (std::optional<int> done = Engine::CommandLine::Parse(app, args, out, err)) {
        return *done;
    }

    // The signals are taken by this thread alone: block them before the server's threads start.
    sigset_t stopSignals;
    // New threads inherit this mask, so the server's threads leave both signals alone too. One
    // that arrives before sigwait stays pending until sigwait takes it, instead of ending the
    // process without Stop.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DevServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        err << "tovik-devserver: " << error << "\n";
        return 1;
    }
    // The port stands alone on its line so that a launching program can read it. std::endl
    // flushes, which also lets the check below see a failed write.
    out << server.Port() << "\n"
        << "tovik-devserver: serving " << server.BaseUrl() << " (Ctrl-C stops it)" << std::endl;
    // Whoever started it reads the port from that line: without it the server cannot be used.
    if (!out) {
        server.Stop();
        return 1;
    }
    int signal = 0;
    // Returns for either signal, and only because both are blocked. Which one came makes no
    // difference to the exit code.
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}

} // namespace Tovik
