// The linear CSV reader against the regex reference: the same bytes must give the same rows.
#include "common/CsvRegexReader.h"
#include "tools/GoogleSheetToCSV.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The regex engine recurses per character; longer inputs only test its stack.
    if (size > 4096) {
        return 0;
    }
    static const TestSupport::CsvRegexReader reference;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool skip : {false, true}) {
        if (_TovikModules::GoogleSheetToCSV::ParseCSV(text, skip) != reference.Parse(text, skip)) {
            std::fprintf(stderr, "ParseCSV and the regex reader differ (skipFirstLine=%d)\n", skip);
            std::abort();
        }
    }
    return 0;
}
