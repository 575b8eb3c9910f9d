#pragma once
// An alternative JSON service in the manner of an engine's own JSON utility: text members are
// never null (a missing text is written as ""). Nothing binds it.
#include "data/IJsonService.h"

namespace Tovik {

class VantelJsonModule : public IJsonService {
public:
    std::string Write(const boost::json::value& tree) const override;
    boost::json::value Read(std::string_view json) const override;
};

} // namespace Tovik
