/*
 * Writes JSON with the nulls of object members replaced by empty strings, and reads text back
 * without undoing that.
 */
#include "data/VantelJsonModule.h"

namespace Tovik {

namespace {
// Works in place at every depth, but array elements and the root keep their nulls:
// {"a":null,"b":[null]} becomes {"a":"","b":[null]}.
void BlankNulls(boost::json::value& tree) {
    if (tree.is_object()) {
        for (auto& [key, item] : tree.get_object()) {
            if (item.is_null()) {
                item = "";
            } else {
                BlankNulls(item);
            }
        }
    } else if (tree.is_array()) {
        for (auto& item : tree.get_array()) {
            BlankNulls(item);
        }
    }
}
} // namespace

std::string VantelJsonModule::Write(const boost::json::value& tree) const {
    boost::json::value copy = tree;
    BlankNulls(copy);
    return JsonConvert::Serialize(copy);
}

boost::json::value VantelJsonModule::Read(std::string_view json) const {
    if (json.empty()) {
        return nullptr;
    }
    return JsonConvert::Parse(json);
}

} // namespace Tovik
