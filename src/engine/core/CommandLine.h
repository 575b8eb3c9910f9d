#pragma once
// What every app's command line shares, over CLI11: `-h`/`--help` prints the usage on standard
// output and exits 0; `--version` prints "<app> <Tovik version>" and exits 0; a usage error is one
// line "<app>: <message>" and a hint on standard error, exit 2; output that cannot be written is
// one line on standard error and exit 1. Flags take `--flag value` or `--flag=value`.
// An app builds its CLI::App, calls Prepare before adding its own flags, then Parse. Main thread only.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::CommandLine {

inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// The version of Tovik this program was built from.
std::string_view TovikVersion();

// Adds -h/--help and --version; `version` replaces "<app> <Tovik version>" as the version text.
void Prepare(CLI::App& app, std::string version = {});

enum class Parsed { Run, Help, Version };

// Parses `args` (without the program name). Throws std::invalid_argument with a one-line message
// naming the flag for a usage error. A value flag never takes the next flag as its value: "--scene
// --headless" is a forgotten value.
Parsed ParseOrThrow(CLI::App& app, const std::vector<std::string>& args);

// Parses and prints what a finished parse prints. The exit code when the run ends here (help and
// version: 0, usage error: 2); nothing when the app goes on.
std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

// A usage error found after parsing (flags that do not go together): the same form, returns 2.
int UsageError(std::string_view program, std::string_view message, std::ostream& err);

// The exit code once `out` is flushed: `code`, or 1 (with one line on `err`) when the output could
// not be written, so `> /dev/full` is not reported as success. Call once, at the end of main.
int Finish(std::string_view program, int code, std::ostream& out, std::ostream& err);

// A decimal whole number from `min` to `max` (no sign unless `min` is negative, no octal or hex).
CLI::Validator WholeNumber(int64_t min, int64_t max);
// A value that is not empty.
CLI::Validator NonEmpty();

} // namespace Engine::CommandLine
