#pragma once
// Console output as usual, plus each run's real time per iteration by name, so a suite can
// print ratios against its floor or peer measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so piped output and logs stay plain.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // With repetitions the median stands for the run; otherwise the one measurement.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_Times[name] = run.GetAdjustedRealTime();
                m_FromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_FromMedian[name]) {
                m_Times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "label: x" with x = time(numerator) / time(denominator) * scale; skipped if either
    // is missing. The scale turns times of different amounts of work into costs per unit.
    void PrintRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
                    double scale = 1.0) const {
        auto n = m_Times.find(numerator);
        auto d = m_Times.find(denominator);
        if (n == m_Times.end() || d == m_Times.end() || d->second <= 0) {
            return;
        }
        std::printf("%s: %.3f\n", label.c_str(), n->second / d->second * scale);
    }

    // Prints "label: x" with x = the run's real time per iteration, in its own time unit.
    void PrintTime(const std::string& label, const std::string& name) const {
        if (auto t = m_Times.find(name); t != m_Times.end()) {
            std::printf("%s: %.3f\n", label.c_str(), t->second);
        }
    }

    // The run's real time per iteration, in its own time unit.
    std::optional<double> Time(const std::string& name) const {
        auto t = m_Times.find(name);
        return t == m_Times.end() ? std::nullopt : std::optional<double>(t->second);
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, bool> m_FromMedian;
};

// Short runs are noisy on a busy machine: unless the caller chose, repeat them interleaved and
// take medians.
inline std::vector<char*> WithSteadyDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    std::vector<char*> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i) {
        chosen = chosen || std::string(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!chosen) {
        args.insert(args.begin() + 1, {repetitions, interleave, aggregates, minTime});
    }
    args.push_back(nullptr);
    return args;
}

// Runs the registered benchmarks with the ratio reporter, then prints the suite's ratios.
inline int RunWithRatios(int argc, char** argv, void (*ratios)(const RatioReporter&)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    ratios(reporter);
    benchmark::Shutdown();
    return 0;
}

#define TOVIK_BENCH_MAIN_WITH_RATIOS(ratios)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        return RunWithRatios(argc, argv, ratios);                                                            \
    }

// The same, repeated and interleaved by default (for suites of short, noise-prone runs).
#define TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(ratios)                                                          \
    int main(int argc, char** argv) {                                                                        \
        std::vector<char*> args = WithSteadyDefaults(argc, argv);                                            \
        return RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), ratios);                        \
    }
