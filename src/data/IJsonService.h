#pragma once
// The JSON service: records to compact text and back (see JsonConvert for the rules).
#include "data/JsonConvert.h"

#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

class IJsonService {
public:
    virtual ~IJsonService() = default;

    template <class T> std::string ToJson(const T& obj) const { return Write(JsonConvert::ToValue(obj)); }

    // Empty text, or the text "null", reads as no value. Text that is not JSON, or not JSON of
    // T, throws std::invalid_argument with the reader's error.
    template <class T> std::optional<T> FromJson(std::string_view json) const {
        boost::json::value tree = Read(json);
        if (tree.is_null()) {
            return std::nullopt;
        }
        return JsonConvert::FromValue<T>(tree);
    }

    // The text form of a tree, and the tree of a text (null for empty text).
    virtual std::string Write(const boost::json::value& tree) const = 0;
    virtual boost::json::value Read(std::string_view json) const = 0;
};

} // namespace Tovik
