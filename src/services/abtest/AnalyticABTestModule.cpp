/*
 * Checks an experiment's configuration, registers it in memory by key, and gives an eligible user
 * one variant index that is kept in the data store. Setup has to run before values are read: the
 * map starts empty, and an unregistered test yields only the caller's default. The stored index
 * outlives the map, so a later setup of the same key finds it and draws nothing.
 */
#include "services/abtest/AnalyticABTestModule.h"

#include "util/MathHelper.h"

#include "data/IDataService.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Random.h"

#include <set>

namespace Tovik {
namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

void Error(const std::string& text) {
    Engine::Debug::LogError("AB " + text);
}

} // namespace

// Runs every check even after one fails, so a single call logs all the problems of a
// configuration. Warnings do not affect the result.
bool AnalyticABTestModule::Validate(const ABTestConfig& config) const {
    bool isError = false;
    const std::string& key = config.KeyName;
    if (IsBlank(key)) {
        Error("Key name is empty");
        isError = true;
    }
    // Registration happens once per key: a second setup of the same test counts as invalid, even
    // with an identical configuration.
    if (m_Configs.contains(key)) {
        Error("Duplicate key name");
        isError = true;
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& name : config.ListEventsAB) {
        if (IsBlank(name)) {
            Error("event name is empty:" + key);
            isError = true;
        } else if (!seen.insert(name).second) {
            Error("Duplicate event name:" + key);
            isError = true;
        }
    }
    if (config.ListRandomRatio.size() != config.ListEventsAB.size()) {
        Error("Event array and ratio array are not same size:" + key);
        isError = true;
    }
    // Summed in 64 bits, so large 32-bit weights cannot overflow the total.
    int64_t sum = 0;
    for (size_t i = 0; i < config.ListRandomRatio.size(); ++i) {
        sum += config.ListRandomRatio[i];
        if (config.ListRandomRatio[i] == 0) {
            // A size mismatch does not end the checks, so the weight list may still be longer than
            // the variant list here; the bound keeps the lookup inside it.
            std::string variant = i < config.ListEventsAB.size() ? config.ListEventsAB[i] : std::string();
            Engine::Debug::LogWarning("AB ratio = 0: " + key + "," + variant + " (warning)");
        }
    }
    // Two empty lists pass the size check but are refused here, because their sum is 0.
    if (sum == 0) {
        Error("Sum ratio = 0:" + key);
        isError = true;
    }
    // A forced index outside the variants would name no variant at the draw.
    if (config.IsForceValue &&
        (config.ForceValue < 0 || config.ForceValue >= static_cast<int>(config.ListEventsAB.size()))) {
        Error("Force value is not a variant index:" + key);
        isError = true;
    }
    return !isError;
}

void AnalyticABTestModule::SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                                     std::function<void(const std::string&)> actionLog) {
    if (!Validate(config)) {
        if (!Engine::Application::IsEditor()) {
            Engine::Application::StopAtOnce(1);
        }
        return;
    }
    // Registered before the eligibility checks, so GetConfig and GetValue also know tests that are
    // inactive or closed to this user. The reference points into the map, not at the caller's
    // object.
    const ABTestConfig& registered = m_Configs.insert_or_assign(config.KeyName, config).first->second;
    if (!registered.IsActive || registered.ListEventsAB.empty() ||
        (registered.IsOnlyNewInstall && !isNewInstall)) {
        return;
    }
    const std::string& key = registered.KeyName;
    if (m_Data.HasKey(key)) {
        return; // a user keeps a drawn variant for good
    }
    int count = static_cast<int>(registered.ListEventsAB.size());
    int index = (m_Random ? MathHelper::GetRandomIndexByRatioList(std::span<const int>(registered.ListRandomRatio),
                                                                  count, *m_Random)
                          : GetRandomIndexByRatioList(registered.ListRandomRatio, count)) %
                count;
    // The forced index replaces a draw that has already been made. Validate has checked its range,
    // so the name lookup below stays in bounds.
    if (registered.IsForceValue) {
        index = registered.ForceValue;
    }
    m_Data.SetInt(key, index);
    m_Data.SetInt("Ver" + key, versionCode);
    if (actionLog) {
        actionLog(registered.ListEventsAB[index]);
    }
    Engine::Debug::Log("AB Test: " + key);
    Engine::Debug::Log("AB Value: " + std::to_string(index));
}

bool AnalyticABTestModule::IsActive(const std::string& keyNameAB) const {
    auto it = m_Configs.find(keyNameAB);
    return it != m_Configs.end() && it->second.IsActive;
}

bool AnalyticABTestModule::HasValue(const std::string& keyNameAB) const {
    return m_Data.HasKey(keyNameAB);
}

// A forced value wins over a stored one, even if the user was drawn another variant earlier.
// Otherwise the stored index is wrapped to the present number of variants: a stored 3 with two
// variants gives 3 % 2 = 1. Negative values, such as a negative DefaultValue, are returned
// unwrapped.
int AnalyticABTestModule::GetValue(const std::string& keyNameAB, int defaultValue) const {
    auto it = m_Configs.find(keyNameAB);
    if (it == m_Configs.end()) {
        return defaultValue;
    }
    const ABTestConfig& config = it->second;
    if (config.IsForceValue) {
        return config.ForceValue;
    }
    int value = m_Data.GetInt(keyNameAB, config.DefaultValue);
    int count = static_cast<int>(config.ListEventsAB.size());
    return value >= 0 && count > 0 ? value % count : value;
}

const ABTestConfig* AnalyticABTestModule::GetConfig(const std::string& keyNameAB) const {
    auto it = m_Configs.find(keyNameAB);
    return it == m_Configs.end() ? nullptr : &it->second;
}

int AnalyticABTestModule::GetRandomIndexByRatioList(const std::vector<int32_t>& ratio, int itemLength) {
    return MathHelper::GetRandomIndexByRatioList(std::span<const int>(ratio), itemLength);
}

} // namespace Tovik
