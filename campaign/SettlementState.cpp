// Settlement state helpers.
#include "campaign/SettlementState.h"

#include "engine/platform/Strings.h"

#include <algorithm>

namespace vask::SettlementData {

// Works out the name to show for a settlement and the number of soldiers in a garrison template,
// without changing the state.
std::string SettlementState::DisplayName() const {
    if (std::string custom = Trim(customName); !custom.empty()) return custom;
    if (std::string name = Trim(defaultDisplayName); !name.empty()) return name;
    return settlementId;
}

int SettlementState::SumTemplate(const std::vector<SettlementRuntimeGarrisonStack>& stacks) {
    int sum = 0;
    // Stacks of 5 and -3 give 5, not 2.
    for (const SettlementRuntimeGarrisonStack& s : stacks) sum += std::max(0, s.unitCount);
    return sum;
}

}  // namespace vask::SettlementData
