#include "engine/core/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

#ifndef TOVIK_VERSION
#error "TOVIK_VERSION comes from the build"
#endif

namespace Engine::CommandLine {
namespace {

// CLI11 takes any next argument as a missing value; the apps' flags never take one that starts
// like a flag, so a forgotten value is reported rather than swallowing the next flag.
const CLI::Validator NOT_A_FLAG(
    [](const std::string& value) {
        return value.starts_with("--") ? "expects a value, got the flag " + value : std::string();
    },
    "", "NotAFlag");

// Values go to options, and flags take none ("--headless=yes" is a mistake, not a yes).
void RefuseFlagsAsValues(CLI::App& app) {
    for (CLI::Option* option : app.get_options()) {
        if (!option->nonpositional()) {
            continue;
        }
        if (option->get_expected_max() == 0) {
            option->disable_flag_override();
        } else {
            option->check(NOT_A_FLAG);
        }
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        RefuseFlagsAsValues(*sub);
    }
}

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string_view TovikVersion() {
    return TOVIK_VERSION;
}

void Prepare(CLI::App& app, std::string version) {
    if (version.empty()) {
        version = app.get_name() + " " + std::string(TovikVersion());
    }
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Added first: its callback runs before any value is checked, so --version always answers.
    app.set_version_flag("--version", version, "Print the version and exit");
    app.get_formatter()->column_width(32);
}

Parsed ParseOrThrow(CLI::App& app, const std::vector<std::string>& args) {
    RefuseFlagsAsValues(app);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return Parsed::Help;
    } catch (const CLI::CallForAllHelp&) {
        return Parsed::Help;
    } catch (const CLI::CallForVersion&) {
        return Parsed::Version;
    } catch (const CLI::ParseError& e) {
        // The first argument nobody takes is named, and it explains a missing one too ("A
        // subcommand is required" after a mistyped flag).
        std::vector<std::string> left = app.remaining(true);
        const bool extra = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr ||
                           dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
        if (extra && !left.empty()) {
            throw std::invalid_argument("The following argument was not expected: " + left.front());
        }
        std::string message = OneLine(e.what());
        constexpr std::string_view OVERRIDE = " was given a disallowed flag override";
        if (message.ends_with(OVERRIDE)) {
            message = "--" + message.substr(0, message.size() - OVERRIDE.size()) + ": takes no value";
        }
        throw std::invalid_argument(message);
    }
    return Parsed::Run;
}

std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    try {
        switch (ParseOrThrow(app, args)) {
        case Parsed::Run:
            return std::nullopt;
        case Parsed::Help: {
            // The help of the subcommand asked about, when one was.
            const CLI::App* asked = &app;
            while (!asked->get_subcommands().empty()) {
                asked = asked->get_subcommands().front();
            }
            out << asked->help();
            return 0;
        }
        case Parsed::Version:
            out << app.version() << "\n";
            return 0;
        }
    } catch (const std::invalid_argument& e) {
        return UsageError(app.get_name(), e.what(), err);
    }
    return std::nullopt;
}

int UsageError(std::string_view program, std::string_view message, std::ostream& err) {
    err << program << ": " << OneLine(std::string(message)) << "\nRun with --help for more information.\n";
    return EXIT_USAGE;
}

int Finish(std::string_view program, int code, std::ostream& out, std::ostream& err) {
    errno = 0;
    out.flush();
    if (out) {
        return code;
    }
    const int error = errno;
    err << program << ": cannot write the output"
        << (error != 0 ? std::string(": ") + std::strerror(error) : "") << "\n";
    err.flush();
    return code == 0 ? EXIT_FAILED : code;
}

CLI::Validator WholeNumber(int64_t min, int64_t max) {
    constexpr int64_t LOWEST = std::numeric_limits<int64_t>::min();
    constexpr int64_t HIGHEST = std::numeric_limits<int64_t>::max();
    const std::string range = min == LOWEST && max == HIGHEST ? std::string()
                              : max == HIGHEST
                                  ? " of at least " + std::to_string(min)
                                  : " from " + std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) {
            int64_t value = 0;
            const char* begin = text.data();
            const char* end = text.data() + text.size();
            auto [stop, ec] = std::from_chars(begin, end, value);
            const bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                                  (text[0] == '-' && min < 0));
            if (!digits || ec != std::errc() || stop != end || value < min || value > max) {
                return "expected a whole number" + range + ", got '" + text + "'";
            }
            // Written back plainly: CLI11 would read a leading 0 as octal.
            text = std::to_string(value);
            return std::string();
        },
        "", "WholeNumber");
}

CLI::Validator NonEmpty() {
    return CLI::Validator(
        [](const std::string& value) {
            return value.empty() ? std::string("expects a value, got none") : "";
        },
        "", "NonEmpty");
}

} // namespace Engine::CommandLine
