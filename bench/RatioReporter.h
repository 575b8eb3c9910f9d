#pragma once
// Console output as usual, plus each run's real time per iteration by name, so a suite can
// print ratios against its floor or peer measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "label: x" with x = time(numerator) / time(denominator); skipped if either is missing.
    void PrintRatio(const std::string& label, const std::string& numerator,
                    const std::string& denominator) const {
        auto n = m_Times.find(numerator);
        auto d = m_Times.find(denominator);
        if (n == m_Times.end() || d == m_Times.end() || d->second <= 0) {
            return;
        }
        std::printf("%s: %.3f\n", label.c_str(), n->second / d->second);
    }

private:
    std::map<std::string, double> m_Times;
};

// Runs the registered benchmarks with the ratio reporter, then calls `ratios(reporter)`.
#define TOVIK_BENCH_MAIN_WITH_RATIOS(ratios)                                                                 \
    int main(int argc, char** argv) {                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {                                            \
            return 1;                                                                                        \
        }                                                                                                    \
        RatioReporter reporter;                                                                              \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                        \
        std::fflush(stdout);                                                                                 \
        ratios(reporter);                                                                                    \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
