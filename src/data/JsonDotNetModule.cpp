/*
 * Turns JSON trees into text and back through JsonConvert, reading a blank text as null and
 * offering a stricter reader that insists on an object at the root.
 */
#include "data/JsonDotNetModule.h"

#include <algorithm>

namespace Tovik {

namespace {
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
} // namespace

std::string JsonDotNetModule::Write(const boost::json::value& tree) const {
    return JsonConvert::Serialize(tree);
}

boost::json::value JsonDotNetModule::Read(std::string_view json) const {
    if (IsBlank(json)) {
        return nullptr;
    }
    return JsonConvert::Parse(json);
}

boost::json::object JsonDotNetModule::ToJObject(std::string_view json) const {
    boost::json::value tree = JsonConvert::Parse(json);
    if (!tree.is_object()) {
        throw std::invalid_argument("JSON: expected an object, got " +
                                    std::string(JsonDetail::KindName(tree)));
    }
    // tree is a local about to go, so its object is moved out rather than copied member by member.
    return std::move(tree.get_object());
}

} // namespace Tovik
