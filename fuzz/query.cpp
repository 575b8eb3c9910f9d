// Link parsing on arbitrary text: no crash, and results that are parts of the link.
#include "engine/store/BuildSettings.h"
#include "tools/GoogleSheetToCSV.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Aborting rather than returning an error is what makes the fuzzer record the input.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using _TovikModules::GoogleSheetToCSV;
    // The static's initialiser runs on the first input only, before the export address is built
    // from this setting further down.
    static const bool configured = [] {
        Engine::BuildSettings::Set(GoogleSheetToCSV::SERVICE_URL_SETTING, "https://sheets.test/");
        return true;
    }();
    (void)configured;
    std::string_view url(reinterpret_cast<const char*>(data), size);

    for (const auto& [name, value] : GoogleSheetToCSV::DecodeQueryParameters(url)) {
        Check(!name.empty(), "empty parameter name");
        // '=' is barred from names but not from values, so a value such as "b=c" passes.
        Check(name.find_first_of("&;=#") == std::string::npos, "separator inside a name");
        Check(value.find_first_of("&;#") == std::string::npos, "separator inside a value");
    }
    std::string docId = GoogleSheetToCSV::GetDocId(url);
    // The id has to occur in the link character for character, so a decoded or otherwise rewritten
    // id would fail here.
    Check(docId.empty() || url.find(docId) != std::string_view::npos, "document id is not part of the link");
    std::optional<std::string> sheetId = GoogleSheetToCSV::GetSheetId(url);
    Check(!sheetId || sheetId->find_first_of("&;#") == std::string::npos, "sheet id holds a separator");
    std::string address = GoogleSheetToCSV::ParseGoogleSheetUrl(url);
    // With no id found the expected address simply has nothing between "/d/" and "/export".
    Check(address.starts_with("https://sheets.test/spreadsheets/d/" + docId + "/export?format=csv"),
          "export address does not start with the document id");
    return 0;
}
