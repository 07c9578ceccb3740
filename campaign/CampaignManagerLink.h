// What stacks and battle rewards need of the campaign manager: its unit-class registry and its
// currency balances. The campaign manager implements this and installs itself while it is
// registered; with none installed, stacks leave their class fields alone and rewards change nothing.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/UnitClass.h"

namespace vask {

struct UnitClassSO;

class ICampaignManagerLink {
public:
    virtual ~ICampaignManagerLink() = default;

    // The class record registered for a class; nullptr when none is.
    virtual const UnitClassSO* GetUnitClassSO(UnitClass unitClass) const = 0;
    // The class a record is registered for; None for an unregistered record.
    virtual UnitClass GetUnitClassEnum(const UnitClassSO* unitClass) const = 0;
    virtual int64_t GetResourceBalance(const std::string& currencyId, int64_t fallback) const = 0;
    // skipSave false writes both currency cache files at once.
    virtual void SetResourceBalance(const std::string& currencyId, int64_t value, bool skipSave) = 0;
    // Grants (or takes) energy; the campaign manager keeps it under its cap.
    virtual void AddEnergy(int amount) { SetResourceBalance("ENERGY", GetResourceBalance("ENERGY", 0) + amount, false); }

    static ICampaignManagerLink* Current() { return Storage(); }
    static void SetCurrent(ICampaignManagerLink* link) { Storage() = link; }
    // Clears the link only when it is still `link`, so a late teardown cannot drop a newer one.
    static void ClearCurrent(const ICampaignManagerLink* link) {
        if (Storage() == link) Storage() = nullptr;
    }

private:
    static ICampaignManagerLink*& Storage() {
        static ICampaignManagerLink* current = nullptr;
        return current;
    }
};

}  // namespace vask
