#pragma once
// The A/B service over the plain store: the drawn variant index under the test's name, and the
// app's version code at the draw under "Ver" + the name.
#include "services/abtest/IAnalyticABTestService.h"

#include <map>
#include <vector>

namespace Tovik {

class IDataService;
class RandomSource;

class AnalyticABTestModule final : public IAnalyticABTestService {
public:
    // The store (and the stream, when given) must outlive the module. Without a stream the draw
    // takes the engine's generator.
    explicit AnalyticABTestModule(IDataService& data, RandomSource* random = nullptr)
        : m_Data(data), m_Random(random) {}

    // An invalid test is logged ("AB " + the reason) and not registered; outside the editor the
    // application then stops at once.
    void SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                   std::function<void(const std::string&)> actionLog) override;
    bool IsActive(const std::string& keyNameAB) const override;
    bool HasValue(const std::string& keyNameAB) const override;
    int GetValue(const std::string& keyNameAB, int defaultValue) const override;
    const ABTestConfig* GetConfig(const std::string& keyNameAB) const override;

    // A weighted pick of an index in [0, itemLength): weights that are not positive are never
    // picked; no weights, or weights that sum below every positive one, pick uniformly.
    static int GetRandomIndexByRatioList(const std::vector<int32_t>& ratio, int itemLength);

private:
    bool Validate(const ABTestConfig& config) const;

    IDataService& m_Data;
    RandomSource* m_Random = nullptr;
    std::map<std::string, ABTestConfig, std::less<>> m_Configs;
    [[maybe_unused]] bool m_IsNewInstall = false; // kept with the record of the service; nothing reads it
};

} // namespace Tovik
