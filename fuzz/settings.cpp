// The build-settings reader on arbitrary file contents: a file is read whole, with every member
// of its object known afterwards, or refused with an error; nothing else escapes.
#include "common/FuzzSupport.h"
#include "engine/store/BuildSettings.h"

#include <boost/json.hpp>
#include <exception>

using FuzzSupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzSupport::ScratchFile file("build.json");
    const std::filesystem::path& path = file.Write(data, size);
    // No setting of an earlier input is seen.
    Engine::BuildSettings::Reset();
    bool loaded = false;
    try {
        Engine::BuildSettings::Load(path);
        loaded = true;
    } catch (const std::exception& e) {
        Check(*e.what() != '\0', "a refusal without a reason");
    }
    if (!loaded) {
        return 0;
    }
    boost::system::error_code ec;
    const boost::json::value root = boost::json::parse(FuzzSupport::Text(data, size), ec);
    if (!ec && root.is_object()) {
        for (const auto& member : root.as_object()) {
            Check(Engine::BuildSettings::IsKnown(member.key()), "a member of the file was not loaded");
        }
    }
    return 0;
}
