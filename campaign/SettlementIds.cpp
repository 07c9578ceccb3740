// Id normalisation, validation, the legacy name table and the stable hash.
#include "campaign/SettlementIds.h"

#include <array>
#include <vector>

namespace vask::SettlementData {

namespace {

// Turns text into the canonical ids that settlements and worlds are keyed by, and old settlement
// numbers into the same kind of id. Normalize decodes UTF-8 into code points, trims, lower-cases
// and filters them; IsValid and StableHash both rest on its result, so a change to its rules
// changes which ids are valid and what they hash to. Legacy numbers go through a table built on
// first use from the names below. A name's position here is its number in the SettlementName
// enumeration, so the two lists must keep the same order.
constexpr std::array<std::string_view, LegacySettlementNameCount + 1> NameTexts = {
    "None",
    "SanConquest", "SanMolaton", "SanMans", "SanSpiranzo", "SanPacito",
    "SanVii", "SanColomna", "SanSegeza", "SanCultera", "SanOlba",
    "TunSkaly", "TunHrinbjuthveit", "TunOrrefthorp", "TunSkoliholm", "TunAvefell",
    "TunHorik", "TunGrimfield", "TunAscari", "TunKellaff", "TunRidiska",
    "RgtValle", "RgtMale", "RgtGousse", "RgtBourge", "RgtSettlement",
    "RgtApple", "RgtTeaseur", "RgtBelfort", "RgtVinnie", "RgtAnna",
    "CtrLirica", "CtrSabansky", "CtrVice", "CtrPinacolada", "CtrNice",
    "CtrProkofievka", "CtrSofia", "CtrTiise", "CtrBeliza", "CtrKyrenaika",
    "LftGudenberg", "LftDaidai", "LftPfildestadt", "LftMelthousen", "LftWeltkrig",
    "LftWelzelltruck", "LftGeneuwald", "LftReichebach", "LftHeimaiheim", "LftIngenhofen",
};

// "main." + the prefix in lower case + "_" + the rest in lower case, for each legacy value.
const std::vector<std::string>& LegacyIntToId() {
    // Built once, on the first call, and shared after that. Slot 0 stays an empty string so that a
    // legacy number indexes the table directly.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> ids(LegacySettlementNameCount + 1);
        for (int n = 1; n <= LegacySettlementNameCount; ++n) {
            std::string_view name = NameTexts[n];
            std::string id = "main.";
            for (size_t i = 0; i < name.size(); ++i) {
                // The underscore goes in before the fourth letter, so "CtrBeliza" becomes
                // "main.ctr_beliza". This relies on the group prefixes being three letters long.
                if (i == 3) id += '_';
                char c = name[i];
                id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            ids[n] = id;
        }
        return ids;
    }();
    return table;
}

// The white-space characters of the platform's text rules (the ones ids are trimmed of).
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes UTF-8; a malformed byte becomes one code point that no rule keeps.
std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        // The lead byte tells how many continuation bytes follow and holds the top bits. C3 A9
        // starts as 3 with one byte to come, and (3 << 6) | 0x29 gives 0xE9.
        if (b < 0x80) { extra = 0; cp = b; }
        else if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        else { out.push_back(0xFFFD); ++i; continue; }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= text.size()) { ok = false; break; }
            unsigned char cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Skips just the lead byte, so a good character after a cut sequence is still read: C3
        // followed by "a" gives 0xFFFD and then "a".
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

// Lower case by the culture-independent rule; only the results that can survive normalisation
// matter, so beyond ASCII just the two letters that lower-case into ASCII are mapped.
char32_t ToLowerInvariant(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    if (c == 0x212A) return 'k';  // Kelvin sign
    if (c == 0x0130) return 'i';  // capital I with dot above
    return c;
}

}  // namespace

std::string_view SettlementNameText(SettlementName name) {
    int n = static_cast<int>(name);
    if (n < 0 || n > LegacySettlementNameCount) return {};
    return NameTexts[n];
}

std::string SettlementIds::Normalize(std::string_view id) {
    std::vector<char32_t> chars = DecodeUtf8(id);
    size_t begin = 0, end = chars.size();
    while (begin < end && IsWhiteSpace(chars[begin])) ++begin;
    while (end > begin && IsWhiteSpace(chars[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        char32_t c = ToLowerInvariant(chars[i]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (IsWhiteSpace(c))
            out += '_';
    }
    return out;
}

bool SettlementIds::IsValid(std::string_view id) {
    // Both cases need their own test, because an empty id and one made of dots equal their
    // normalised form and would pass the comparison below.
    if (id.empty() || id.find_first_not_of('.') == std::string_view::npos) return false;
    return Normalize(id) == id;
}

int SettlementIds::StableHash(std::string_view id) {
    std::string normalized = Normalize(id);
    uint32_t h = 2166136261u;
    for (char c : normalized) {
        // Exclusive-or before multiply is the FNV-1a order; the multiplication wraps at 32 bits.
        // Changing either step changes the hash of existing ids.
        h ^= static_cast<uint32_t>(static_cast<unsigned char>(c));
        h *= 16777619u;
    }
    // Clearing the top bit keeps the result non-negative as an int. An id that normalises to
    // nothing gives 2166136261 - 2147483648 = 18652613.
    return static_cast<int>(h & 0x7FFFFFFFu);
}

bool SettlementIds::TryGetLegacySettlementId(int legacySettlementNameValue, std::string& settlementId) {
    // None (0) has no id and is refused like a number past 50; the caller's string is then left as
    // it was.
    if (legacySettlementNameValue < 1 || legacySettlementNameValue > LegacySettlementNameCount) return false;
    settlementId = LegacyIntToId()[legacySettlementNameValue];
    return true;
}

bool SettlementIds::TryGetLegacySettlementId(SettlementName name, std::string& settlementId) {
    return TryGetLegacySettlementId(static_cast<int>(name), settlementId);
}

std::string SettlementIds::GetLegacySettlementId(SettlementName name) {
    std::string id;
    return TryGetLegacySettlementId(name, id) ? id : std::string();
}

}  // namespace vask::SettlementData
