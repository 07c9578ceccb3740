// Settlement kinds, the fifty legacy settlement names, and SettlementIds: the canonical form of
// settlement and world ids, their validation, the legacy name table and the stable id hash.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vask::SettlementData {

enum class SettlementType : int { Capital = 0, Town = 1, Fort = 2, Village = 3 };

constexpr bool IsDefinedSettlementType(int value) { return value >= 0 && value <= 3; }
constexpr std::string_view SettlementTypeName(SettlementType t) {
    switch (t) {
        case SettlementType::Capital: return "Capital";
        case SettlementType::Town: return "Town";
        case SettlementType::Fort: return "Fort";
        case SettlementType::Village: return "Village";
    }
    return "Unknown";
}

// Settlements from before ids existed; each name is led by its group's three-letter prefix.
enum class SettlementName : int {
    None = 0,
    SanConquest = 1, SanMolaton, SanMans, SanSpiranzo, SanPacito, SanVii, SanColomna, SanSegeza, SanCultera, SanOlba,
    TunSkaly = 11, TunHrinbjuthveit, TunOrrefthorp, TunSkoliholm, TunAvefell, TunHorik, TunGrimfield, TunAscari,
    TunKellaff, TunRidiska,
    RgtValle = 21, RgtMale, RgtGousse, RgtBourge, RgtSettlement, RgtApple, RgtTeaseur, RgtBelfort, RgtVinnie, RgtAnna,
    CtrLirica = 31, CtrSabansky, CtrVice, CtrPinacolada, CtrNice, CtrProkofievka, CtrSofia, CtrTiise, CtrBeliza,
    CtrKyrenaika,
    LftGudenberg = 41, LftDaidai, LftPfildestadt, LftMelthousen, LftWeltkrig, LftWelzelltruck, LftGeneuwald,
    LftReichebach, LftHeimaiheim, LftIngenhofen,
};

inline constexpr int LegacySettlementNameCount = 50;

// The member name ("CtrBeliza"); empty for a value outside the enumeration.
std::string_view SettlementNameText(SettlementName name);

class SettlementIds {
public:
    // Settlement and world ids are compared and keyed ordinally everywhere.
    using Comparer = std::less<>;

    // Trimmed, lower case, keeping a-z 0-9 - . _, white space turned into '_', everything else
    // dropped: " Main.Ctr Beliza " gives "main.ctr_beliza". Input is UTF-8.
    static std::string Normalize(std::string_view id);
    // Not blank, already normalised, and not made only of dots (so "." or ".." can never name a
    // save folder outside "worlds/").
    static bool IsValid(std::string_view id);
    // The 31-bit FNV-1a hash of the normalised id: non-negative and the same on every device.
    static int StableHash(std::string_view id);

    static bool TryGetLegacySettlementId(int legacySettlementNameValue, std::string& settlementId);
    static bool TryGetLegacySettlementId(SettlementName name, std::string& settlementId);
    // The id of a legacy name ("main.ctr_beliza" for CtrBeliza); empty for None.
    static std::string GetLegacySettlementId(SettlementName name);

    // The ids of a settlement's two garrisons.
    static std::string CityGarrisonId(std::string_view settlementId) { return std::string(settlementId) + ".city"; }
    static std::string MercGarrisonId(std::string_view settlementId) { return std::string(settlementId) + ".merc"; }
};

}  // namespace vask::SettlementData
