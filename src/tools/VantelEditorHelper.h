#pragma once
// Authoring helpers: the request to the sheet proxy, and the editor's save (nothing outside the
// editor). Any thread.
#include "engine/net/WebRequest.h"

#include <string_view>

namespace _TovikModules {

class VantelEditorHelper {
public:
    // The proxy's base address and its access token (a secret) are build settings.
    static constexpr std::string_view PROXY_URL_SETTING = "sheet.proxy_url";
    static constexpr std::string_view PROXY_TOKEN_SETTING = "sheet.proxy_token";
    static constexpr std::string_view PROXY_PATH = "/sheet";

    // A prepared, not yet sent, POST to the proxy for the sheet whose export address is `url`:
    // a JSON body {"token", "sheetUrl", "format": "jsonarray"} written by the JSON writer.
    static Engine::WebRequest GetWebRequestCsvFromAuthUrl(std::string_view url);

    template <class Asset> static void SetDirtyAndSave(Asset&) {}
};

} // namespace _TovikModules
