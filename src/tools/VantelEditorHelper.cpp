/*
 * Registers the proxy address setting during static initialisation, and builds from settings and a
 * sheet address the JSON POST that the caller sends.
 */
#include "tools/VantelEditorHelper.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/WebUtility.h"

#include <boost/json/object.hpp>

namespace _TovikModules {
namespace {

// Held only for its initialiser, which ties the setting to the HTTP address rule.
const bool s_Rules =
    Engine::BuildSettings::Declare(VantelEditorHelper::PROXY_URL_SETTING, Engine::SettingRule::HttpAddress());

} // namespace

Engine::WebRequest VantelEditorHelper::GetWebRequestCsvFromAuthUrl(std::string_view url) {
    boost::json::object body;
    body["token"] = Engine::BuildSettings::GetOr(PROXY_TOKEN_SETTING, "");
    body["sheetUrl"] = url;
    body["format"] = "jsonarray";
    return Engine::WebRequest::PostJson(
        Engine::WebUtility::EndpointFromSetting(PROXY_URL_SETTING, PROXY_PATH), body);
}

} // namespace _TovikModules
