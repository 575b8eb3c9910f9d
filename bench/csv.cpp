// The linear CSV reader against the regex reader it must agree with and against a hand-written split
// (the floor), on the same generated sheet: quoted cells with commas and line breaks, about 1 MB.
#include "../tests/common/CsvRegexReader.h"
#include "RatioReporter.h"
#include "tools/GoogleSheetToCSV.h"

#include <benchmark/benchmark.h>
#include <initializer_list>
#include <random>
#include <string_view>

namespace {

std::string MakeSheet(size_t bytes) {
    std::mt19937 gen(1234);
    std::uniform_int_distribution<int> word(3, 9), number(0, 99999), shape(0, 3);
    auto text = [&](int words) {
        std::string s;
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                s += ' ';
            }
            for (int n = word(gen); n > 0; --n) {
                s += static_cast<char>('a' + gen() % 26);
            }
        }
        return s;
    };
    std::string sheet = "id,name,description,cost,kind,note\r\n";
    for (int row = 0; sheet.size() < bytes; ++row) {
        // Appended piece by piece: it is faster, and GCC 12 warns falsely on chains of `+`.
        auto add = [&sheet](std::initializer_list<std::string_view> parts) {
            for (std::string_view part : parts) {
                sheet.append(part);
            }
        };
        add({std::to_string(row), ",", text(2), ","});
        switch (shape(gen)) {
        case 0:
            add({"\"", text(3), ", ", text(2), "\n", text(2), "\""});
            break;
        case 1:
            add({"\"", text(2), "\r\n", text(3), ", \"\"quoted\"\"\""});
            break;
        default:
            add({text(4)});
            break;
        }
        add({",", std::to_string(number(gen)), ".", std::to_string(number(gen) % 100), ",", text(1),
             ",\"a, b, c\"\r\n"});
    }
    return sheet;
}

const std::string& Sheet() {
    static const std::string sheet = MakeSheet(1 << 20);
    return sheet;
}

// The rows are kept across iterations, as a tool reading sheet after sheet keeps them: the figure is
// the reader's, not the heap's (a result freed every iteration is page-faulted back by the next).
void BM_ParseCSV(benchmark::State& state) {
    const std::string& sheet = Sheet();
    _TovikModules::CsvRows rows;
    for (auto _ : state) {
        _TovikModules::GoogleSheetToCSV::ParseCSV(sheet, false, rows);
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ParseCSV)->Unit(benchmark::kMillisecond);

// The floor: the same text split by hand into views of its cells (quotes toggle, commas and line ends
// split outside them), into storage kept across iterations. It copies and decodes nothing, so the
// gap to it is what building the cells costs.
void BM_FloorSplit(benchmark::State& state) {
    const std::string& sheet = Sheet();
    std::vector<std::string_view> cells;
    std::vector<size_t> rowStarts;
    for (auto _ : state) {
        cells.clear();
        rowStarts.clear();
        rowStarts.push_back(0);
        const char* const text = sheet.data();
        const size_t size = sheet.size();
        size_t start = 0;
        bool inQuotes = false;
        for (size_t i = 0; i < size; ++i) {
            const char c = text[i];
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && (c == ',' || c == '\n' || c == '\r')) {
                cells.emplace_back(text + start, i - start);
                if (c != ',') {
                    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
                        ++i;
                    }
                    rowStarts.push_back(cells.size());
                }
                start = i + 1;
            }
        }
        cells.emplace_back(text + start, size - start);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(rowStarts.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_FloorSplit)->Unit(benchmark::kMillisecond);

void BM_ParseCSVRegex(benchmark::State& state) {
    const std::string& sheet = Sheet();
    TestSupport::CsvRegexReader reader;
    for (auto _ : state) {
        auto rows = reader.Parse(sheet, false);
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ParseCSVRegex)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("ParseCSV/Regex", "BM_ParseCSV", "BM_ParseCSVRegex");
    r.PrintRatio("ParseCSV/FloorSplit", "BM_ParseCSV", "BM_FloorSplit");
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
