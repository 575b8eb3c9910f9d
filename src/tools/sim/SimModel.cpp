/*
 * Turns the JSON text of a simulation model into a checked SimModel and holds the arithmetic
 * behind its draws. Load reads a file and hands the text to Parse, which goes through it with
 * Fields readers and the small Read functions for distributions, ad sources and placements. The
 * first bad or unknown field ends the load with a SimError, so a model that comes back has passed
 * these checks, and the draw methods rely on that. Drawing changes only the SimRandom passed in,
 * not the model.
 */
#include "tools/sim/SimModel.h"

#include "tools/sim/SimRandom.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>

namespace Tovik::Sim {

namespace json = boost::json;

namespace {

// Reads one JSON object, naming the field in every error and refusing fields it does not know.
class Fields {
public:
    // Keeps a pointer into v, not a copy, so the JSON value must outlive this reader. Refusing
    // non-objects here lets the other methods use m_Object without a null check.
    Fields(const json::value& v, std::string file, std::string path) : m_File(std::move(file)), m_Path(std::move(path)) {
        if (!v.is_object()) {
            Fail("expected an object");
        }
        m_Object = &v.as_object();
    }
    // Every field of the object was asked for.
    void Done() const {
        // Compares with the keys noted by Find, so it belongs after the last read; called earlier
        // it would reject fields that are merely still unread.
        for (const auto& member : *m_Object) {
            if (!m_Seen.contains(std::string(member.key()))) {
                throw SimError(m_File + ": " + Join(member.key()) + ": unknown field");
            }
        }
    }

    const json::value* Find(std::string_view key) {
        // The key is noted even when the object lacks it. The typed readers all come through here,
        // so asking for a field is what makes it known to Done.
        m_Seen.insert(std::string(key));
        return m_Object->if_contains(key);
    }
    const json::value& Need(std::string_view key) {
        const json::value* v = Find(key);
        if (!v) {
            throw SimError(m_File + ": " + Join(key) + ": missing");
        }
        return *v;
    }
    double Number(std::string_view key, std::optional<double> fallback = std::nullopt) {
        // Without a fallback the field is required and Need throws. With one, a missing field
        // gives the fallback, but a field that is present must still be valid.
        const json::value* v = fallback ? Find(key) : &Need(key);
        if (!v) {
            return *fallback;
        }
        if (!v->is_number()) {
            throw SimError(m_File + ": " + Join(key) + ": expected a number");
        }
        const double d = v->to_number<double>();
        if (!std::isfinite(d)) {
            throw SimError(m_File + ": " + Join(key) + ": expected a finite number");
        }
        return d;
    }
    double Probability(std::string_view key, std::optional<double> fallback = std::nullopt) {
        const double p = Number(key, fallback);
        if (p < 0 || p > 1) {
            throw SimError(m_File + ": " + Join(key) + ": expected a chance from 0 to 1");
        }
        return p;
    }
    double NonNegative(std::string_view key, std::optional<double> fallback = std::nullopt) {
        const double d = Number(key, fallback);
        if (d < 0) {
            throw SimError(m_File + ": " + Join(key) + ": expected a number of at least 0");
        }
        return d;
    }
    int64_t Whole(std::string_view key, int64_t min, int64_t max, std::optional<int64_t> fallback = std::nullopt) {
        const json::value* v = fallback ? Find(key) : &Need(key);
        if (!v) {
            return *fallback;
        }
        // Only a JSON integer passes: 5 is accepted, while 5.0 is parsed as a double and refused.
        // Both limits are inclusive.
        if (!v->is_int64() || v->as_int64() < min || v->as_int64() > max) {
            throw SimError(m_File + ": " + Join(key) + ": expected a whole number from " + std::to_string(min) +
                           " to " + std::to_string(max));
        }
        return v->as_int64();
    }
    bool Boolean(std::string_view key, bool fallback) {
        const json::value* v = Find(key);
        if (!v) {
            return fallback;
        }
        if (!v->is_bool()) {
            throw SimError(m_File + ": " + Join(key) + ": expected true or false");
        }
        return v->as_bool();
    }
    std::string Text(std::string_view key) {
        const json::value& v = Need(key);
        if (!v.is_string() || v.as_string().empty()) {
            throw SimError(m_File + ": " + Join(key) + ": expected a non-empty string");
        }
        return std::string(v.as_string());
    }
    [[noreturn]] void Fail(const std::string& reason) const {
        throw SimError(m_File + ": " + (m_Path.empty() ? std::string("the model") : m_Path) + ": " + reason);
    }
    std::string Join(std::string_view key) const { return m_Path.empty() ? std::string(key) : m_Path + "." + std::string(key); }
    const std::string& File() const { return m_File; }

private:
    std::string m_File;
    std::string m_Path;
    const json::object* m_Object = nullptr;
    std::set<std::string, std::less<>> m_Seen;
};

// Reads the fields of one kind and sets min and max to the range a draw can give. The floor is the
// lowest value the caller can use, and a range reaching below it is refused, not cut: a uniform
// levelSeconds from 0 to 60 fails, because its floor is 1.
Distribution ReadDistribution(const json::value& v, const std::string& file, const std::string& path, double floor) {
    Fields f(v, file, path);
    Distribution d;
    const std::string kind = f.Text("kind");
    if (kind == "constant") {
        d.kind = Distribution::Kind::Constant;
        d.a = f.Number("value");
        d.min = d.max = d.a;
    } else if (kind == "uniform") {
        d.kind = Distribution::Kind::Uniform;
        d.a = d.min = f.Number("min");
        d.b = d.max = f.Number("max");
    } else if (kind == "normal") {
        d.kind = Distribution::Kind::Normal;
        d.a = f.Number("mean");
        d.b = f.NonNegative("sd");
    } else if (kind == "lognormal") {
        d.kind = Distribution::Kind::LogNormal;
        d.a = f.Number("median");
        d.b = f.NonNegative("sigma");
        if (d.a <= 0) {
            f.Fail("the median of a lognormal distribution must be above 0");
        }
    } else if (kind == "choice") {
        d.kind = Distribution::Kind::Choice;
        const json::value& values = f.Need("values");
        const json::value& weights = f.Need("weights");
        if (!values.is_array() || !weights.is_array() || values.as_array().empty() ||
            values.as_array().size() != weights.as_array().size()) {
            f.Fail("a choice needs \"values\" and \"weights\", two arrays of the same non-zero length");
        }
        double sum = 0;
        for (size_t i = 0; i < values.as_array().size(); ++i) {
            const json::value& value = values.as_array()[i];
            const json::value& weight = weights.as_array()[i];
            if (!value.is_number() || !weight.is_number() || weight.to_number<double>() < 0) {
                f.Fail("values must be numbers and weights numbers of at least 0");
            }
            d.values.push_back(value.to_number<double>());
            d.weights.push_back(weight.to_number<double>());
            sum += d.weights.back();
        }
        // Single weights may be 0, but with all of them at 0 Draw would have no slot to land in.
        if (!(sum > 0)) {
            f.Fail("the weights of a choice sum to 0");
        }
        d.min = *std::min_element(d.values.begin(), d.values.end());
        d.max = *std::max_element(d.values.begin(), d.values.end());
    } else {
        throw SimError(file + ": " + f.Join("kind") + ": \"" + kind +
                       "\" is not one of constant, uniform, normal, lognormal, choice");
    }
    // Normal and lognormal values have no upper end of their own, so Draw clamps them to these
    // optional limits, by default floor and 1e12.
    if (d.kind == Distribution::Kind::Normal || d.kind == Distribution::Kind::LogNormal) {
        d.min = f.Number("min", floor);
        d.max = f.Number("max", 1e12);
    } else {
        // The limits of the other kinds are already set above. Asking for min and max here only
        // marks them as known, so that Done accepts them.
        f.Find("min");
        f.Find("max");
    }
    if (d.min > d.max) {
        f.Fail("min is above max");
    }
    if (d.min < floor) {
        f.Fail("values below " + std::to_string(static_cast<int64_t>(floor)) + " are not possible here");
    }
    f.Done();
    return d;
}

// With named false the source is called "default" and a "name" field is not asked for, so Done
// refuses one.
AdSourceModel ReadSource(const json::value& v, const std::string& file, const std::string& path, bool named) {
    Fields f(v, file, path);
    AdSourceModel s;
    s.name = named ? f.Text("name") : std::string("default");
    s.fill = f.Probability("fill");
    s.ecpm = f.NonNegative("ecpm");
    f.Done();
    return s;
}

PlacementModel ReadPlacement(const json::value& v, const std::string& file, const std::string& path) {
    Fields f(v, file, path);
    PlacementModel p;
    p.ecpmMode = f.Boolean("ecpmMode", false);
    p.seconds = f.Whole("seconds", 1, 3600, 5);
    p.loadSeconds = f.Whole("loadSeconds", 1, 3600, 1);
    p.defaultSource = ReadSource(f.Need("default"), file, f.Join("default"), false);
    if (const json::value* list = f.Find("waterfall")) {
        if (!list->is_array()) {
            throw SimError(file + ": " + f.Join("waterfall") + ": expected an array");
        }
        for (size_t i = 0; i < list->as_array().size(); ++i) {
            p.waterfall.push_back(
                ReadSource(list->as_array()[i], file, f.Join("waterfall") + "[" + std::to_string(i) + "]", true));
        }
    }
    f.Done();
    return p;
}

} // namespace

// Takes nothing from the stream for a constant, one Unit for uniform and choice, and two for
// normal and lognormal. Changing a kind in the model therefore shifts the later draws of the same
// stream.
double Distribution::Draw(SimRandom& random) const {
    switch (kind) {
    case Kind::Constant:
        return a;
    case Kind::Uniform:
        return a + (b - a) * random.Unit();
    case Kind::Normal:
    case Kind::LogNormal: {
        // Box-Muller; 1 - Unit() is never 0.
        const double u1 = 1.0 - random.Unit();
        const double u2 = random.Unit();
        const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
        // At z = 0 the lognormal gives a itself, which is why a is its median.
        const double x = kind == Kind::Normal ? a + b * z : a * std::exp(b * z);
        return std::clamp(x, min, max);
    }
    case Kind::Choice: {
        double sum = 0;
        for (double w : weights) {
            sum += w;
        }
        // Treats the weights as slots laid end to end. With weights 1, 0, 3 and Unit at 0.5 the
        // draw starts at 2, misses the first slot and drops to 1, passes the empty one and lands
        // in the third, as 1 < 3.
        double draw = random.Unit() * sum;
        for (size_t i = 0; i < values.size(); ++i) {
            if (weights[i] > 0 && draw < weights[i]) {
                return values[i];
            }
            draw -= weights[i];
        }
        return values.back();
    }
    }
    return a;
}

// Needs max to be at least floor, since std::clamp wants its bounds in order; ReadDistribution
// ensures this when given the same floor. With limits 1 and 10, a draw of 3.6 gives 4.
int64_t Distribution::DrawWhole(SimRandom& random, int64_t floor) const {
    const double x = std::clamp(std::round(Draw(random)), std::max(min, static_cast<double>(floor)), max);
    return static_cast<int64_t>(std::max(x, static_cast<double>(floor)));
}

int64_t AdSourceModel::MicrosPerImpression() const {
    // Dividing by 1000 impressions and multiplying by 1,000,000 micros comes down to times 1000:
    // an eCPM of 2.5 is 2500 micros per impression.
    return std::llround(ecpm * 1000.0);
}

double SimModel::RetentionOn(int day) const {
    // Day 0 gives 1 whatever the list's first entry says. With [1, 0.4, 0.2], day 1 gives 0.4 and
    // day 5 gives 0.2.
    if (day <= 0 || retention.empty()) {
        return 1.0;
    }
    return retention[std::min(static_cast<size_t>(day), retention.size() - 1)];
}

float SimModel::DelayFor(std::string_view variant) const {
    auto it = variantDelay.find(variant);
    return it == variantDelay.end() ? timeDelayFullAds : it->second;
}

SimModel SimModel::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw SimError(file.string() + ": cannot read the model");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

SimModel SimModel::Parse(std::string_view text, const std::string& name) {
    boost::system::error_code ec;
    // With ec passed in, a syntax error comes back as a code and can be thrown as a SimError. The
    // readers below point into root, so it must live as long as they do.
    json::value root = json::parse(json::string_view(text.data(), text.size()), ec);
    if (ec) {
        throw SimError(name + ": not JSON (" + ec.message() + ")");
    }
    SimModel m;
    Fields f(root, name, "");
    const json::value& retention = f.Need("retention");
    if (!retention.is_array() || retention.as_array().empty()) {
        throw SimError(name + ": retention: expected an array of chances, day 0 first");
    }
    for (const json::value& v : retention.as_array()) {
        if (!v.is_number() || v.to_number<double>() < 0 || v.to_number<double>() > 1) {
            throw SimError(name + ": retention: every entry must be a chance from 0 to 1");
        }
        m.retention.push_back(v.to_number<double>());
    }
    // The floors of these three equal those SimPlayer passes to DrawWhole, which keeps its clamp
    // bounds in order. Change both sides together.
    m.sessionsPerDay = ReadDistribution(f.Need("sessionsPerDay"), name, "sessionsPerDay", 1);
    m.sessionSeconds = ReadDistribution(f.Need("sessionSeconds"), name, "sessionSeconds", 2);
    m.levelSeconds = ReadDistribution(f.Need("levelSeconds"), name, "levelSeconds", 1);
    m.winRate = ReadDistribution(f.Need("winRate"), name, "winRate", 0);
    // A normal or lognormal winRate has to state a max of at most 1, because the default of 1e12
    // fails here.
    if (m.winRate.max > 1) {
        throw SimError(name + ": winRate: a win rate above 1 is not possible");
    }
    {
        // Each nested object needs its own reader and its own Done, since a reader checks only the
        // direct members of its object.
        Fields r(f.Need("rewarded"), name, "rewarded");
        m.rewardedAfterWin = r.Probability("afterWin");
        m.rewardedAfterLoss = r.Probability("afterLoss");
        m.rewardedResetsCoolDown = r.Boolean("resetsInterstitialCoolDown", true);
        r.Done();
    }
    m.timeDelayFullAds = static_cast<float>(f.NonNegative("timeDelayFullAds"));
    if (const json::value* variants = f.Find("variants")) {
        if (!variants->is_object()) {
            throw SimError(name + ": variants: expected an object of variant names");
        }
        for (const auto& member : variants->as_object()) {
            Fields v(member.value(), name, "variants." + std::string(member.key()));
            m.variantDelay[std::string(member.key())] = static_cast<float>(v.NonNegative("timeDelayFullAds"));
            v.Done();
        }
    }
    m.firstHour = static_cast<int>(f.Whole("firstHour", 0, 23, 8));
    m.lastHour = static_cast<int>(f.Whole("lastHour", 1, 24, 22));
    // Equal hours would give a window of 0 seconds, and SimPlayer divides that window into session
    // slots.
    if (m.lastHour <= m.firstHour) {
        throw SimError(name + ": lastHour: must be after firstHour");
    }
    {
        Fields ads(f.Need("ads"), name, "ads");
        m.interstitial = ReadPlacement(ads.Need("interstitial"), name, "ads.interstitial");
        m.rewarded = ReadPlacement(ads.Need("rewarded"), name, "ads.rewarded");
        ads.Done();
    }
    f.Done();
    return m;
}

uint64_t HashBytes(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Unsigned bytes keep values from 0x80 up from sign-extending into the high bits. The
    // multiplication wraps modulo 2^64, as the hash intends, and empty input returns the starting
    // value.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace Tovik::Sim
