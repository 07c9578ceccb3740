// Settlement state helpers.
#include "campaign/SettlementState.h"

#include <algorithm>

namespace vask::SettlementData {

namespace {
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
}  // namespace

std::string SettlementState::DisplayName() const {
    if (std::string custom = Trim(customName); !custom.empty()) return custom;
    if (std::string name = Trim(defaultDisplayName); !name.empty()) return name;
    return settlementId;
}

int SettlementState::SumTemplate(const std::vector<SettlementRuntimeGarrisonStack>& stacks) {
    int sum = 0;
    for (const SettlementRuntimeGarrisonStack& s : stacks) sum += std::max(0, s.unitCount);
    return sum;
}

}  // namespace vask::SettlementData
