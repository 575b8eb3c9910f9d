// The JSON record reader on arbitrary text: what it reads into a record writes back as text that
// reads into the same record, and the compact writer's text of any tree reads back to itself.
#include "common/FuzzSupport.h"
#include "data/JsonDotNetModule.h"
#include "data/PlayerSecret.h"
#include "services/Logs.h"
#include "services/ServiceData.h"
#include "services/abtest/ABTestConfig.h"
#include "services/ads/AdsConfig.h"
#include "services/notifications/NotificationData.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using FuzzSupport::Check;

namespace FuzzRecords {

enum class Shade { Red, Green, Blue };
BOOST_DESCRIBE_ENUM(Shade, Red, Green, Blue)

struct Leaf {
    int8_t small = 0;
    uint16_t wide = 0;
    std::optional<std::string> note;
};
BOOST_DESCRIBE_STRUCT(Leaf, (), (small, wide, note))

// One member of every kind the reader handles, at the edges of their ranges.
struct Every {
    bool flag = false;
    int32_t number = 0;
    int64_t big = 0;
    uint64_t huge = 0;
    float single = 0;
    double real = 0;
    std::string text;
    Shade shade = Shade::Red;
    std::vector<Leaf> leaves;
    std::map<std::string, double> table;
    std::shared_ptr<Leaf> held;
    Tovik::DateTime when;
    boost::json::value raw;
};
BOOST_DESCRIBE_STRUCT(Every, (), (flag, number, big, huge, single, real, text, shade, leaves, table, held, when, raw))

} // namespace FuzzRecords

namespace {

const Tovik::JsonDotNetModule kService;

// A record that reads writes text that reads again into a record writing the same text.
template <class T> void RoundTrip(const boost::json::value& tree) {
    std::optional<T> first;
    try {
        first = Tovik::JsonConvert::FromValue<T>(tree);
    } catch (const std::invalid_argument&) {
        return;
    }
    const std::string text = kService.ToJson(*first);
    std::optional<T> second;
    try {
        second = kService.FromJson<T>(text);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n%s\n", text.c_str(), e.what());
        Check(false, "a record's own text does not read back");
    }
    Check(second.has_value() && kService.ToJson(*second) == text, "a record changed on its way through its text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    boost::json::value tree;
    try {
        tree = kService.Read(FuzzSupport::Text(data, size));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const std::string text = kService.Write(tree);
    Check(kService.Write(kService.Read(text)) == text, "the writer's text does not read back to itself");

    RoundTrip<FuzzRecords::Every>(tree);
    RoundTrip<Tovik::PlayerSecret>(tree);
    RoundTrip<Tovik::ServiceData>(tree);
    RoundTrip<Logs>(tree);
    RoundTrip<ABTestConfig>(tree);
    RoundTrip<_TovikModules::NotificationData>(tree);
    RoundTrip<Tovik::AdsConfig>(tree);
    return 0;
}
