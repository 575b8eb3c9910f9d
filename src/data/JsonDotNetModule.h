#pragma once
// The bound JSON service.
#include "data/IJsonService.h"

namespace Tovik {

class JsonDotNetModule : public IJsonService {
public:
    std::string Write(const boost::json::value& tree) const override;
    boost::json::value Read(std::string_view json) const override;

    // The generic object tree of a text; throws std::invalid_argument when it is not a JSON object.
    boost::json::object ToJObject(std::string_view json) const;
};

} // namespace Tovik
