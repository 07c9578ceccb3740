// Shop offers and their purchase progress: the price kinds, keys and scopes, the packed purchase
// time, the world cache across a switch, the legacy progress carried into the default world, and
// damaged files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "core/WorldSaveContext.h"
#include "economy/ShopOfferProgress.h"
#include "economy/ShopOffers.h"
#include "engine/platform/Log.h"

namespace vask::test {
namespace {

// Legacy garrison ids of the default world's packaged table, and the settlement each belongs to.
constexpr const char* BelizaCity = "06f33ce4-0230-473b-bfdc-164c4a0adbaa";  // main.ctr_beliza
// Shares its settlement with the id above, so two legacy keys can collide on one new key.
constexpr const char* BelizaMerc = "aa2ac0f4-3800-4b6b-97ea-744917271744";  // main.ctr_beliza

class ShopOffersTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The active world and the loaded progress are static and outlive a test, so both are
        // reset before and after each one.
        WorldSaveContext::Reset();
        ShopOfferProgressStorage::ResetForTests();
    }
    void TearDown() override {
        ShopOfferProgressStorage::ResetForTests();
        WorldSaveContext::Reset();
        EngineTest::TearDown();
    }
    void Write(const std::string& relative, const std::string& text) {
        std::string path = data.File(relative);
        // For a bare file name find_last_of gives npos, and adding 1 wraps it to 0, so the folder
        // part is empty and the data folder itself is used. Paths must use '/'.
        Files::CreateFolder(Files::Join(data.path(), relative.substr(0, relative.find_last_of('/') + 1)));
        std::ofstream(path) << text;
    }
    // A missing file reads as an empty string, so comparing with expected text also checks that
    // the file is there.
    std::string Read(const std::string& relative) const {
        std::ifstream in(data.File(relative));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& relative) const { return Files::Exists(data.File(relative)); }
    // Matches the storage's output byte for byte, with the same field order and no spaces, because
    // tests compare whole files as text.
    static std::string Record(int count, int64_t binary = 0) {
        return "{\"purchasesMade\":" + std::to_string(count) + ",\"lastPurchaseTimeBinary\":" + std::to_string(binary) + "}";
    }
};

TEST_F(ShopOffersTest, ThePriceKindFollowsTheFlagsWithTheAdvertisementFirst) {
    struct Case {
        const char* name;
        bool isNotFree, ad, multiple;
        bool free, usesAd, usesMultiple;
        std::vector<std::string> priceIds;
    };
    // The price fields are the same in all cases, so the flags alone decide. In the last case
    // priceID is "OTHER", which resolves to the companion id GEM.
    const Case cases[] = {
        {"free ignores both", false, true, true, true, false, false, {}},
        {"advertisement wins over several", true, true, true, false, true, false, {}},
        {"several currencies, null parts left out", true, false, true, false, false, true, {"COIN", "NONE"}},
        {"one currency", true, false, false, false, false, false, {"GEM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopOfferSO o;
        o.isNotFree = c.isNotFree;
        o.useRewardedAdAsPrice = c.ad;
        o.useMultipleCurrenciesAsPrice = c.multiple;
        o.priceID = "OTHER";
        o.otherPriceID = "GEM";
        o.priceAmount = 30;
        // One filled entry, one null and one left at its defaults. Only the null is skipped; the
        // default entry stays in the list and resolves to "NONE".
        o.currencyPrices = {ShopOfferSO::CurrencyPrice{"COIN", "", 50}, std::nullopt, ShopOfferSO::CurrencyPrice{}};
        EXPECT_EQ(o.IsFreeOffer(), c.free);
        EXPECT_EQ(o.UsesRewardedAdPrice(), c.usesAd);
        EXPECT_EQ(o.UsesMultipleCurrencyPrice(), c.usesMultiple);
        std::vector<std::string> ids;
        for (const auto& p : o.GetResolvedCurrencyPrices()) ids.push_back(p.GetResolvedCurrencyId());
        EXPECT_EQ(ids, c.priceIds);
    }
    ShopOfferSO o;
    o.priceID = "other";  // only "OTHER" exactly takes the companion id
    o.otherPriceID = "GEM";
    EXPECT_EQ(o.GetResolvedPriceId(), "other");
    o.rewardID = "OTHER";
    o.otherRewardID = "XP";
    EXPECT_EQ(o.GetResolvedRewardId(), "XP");
}

TEST_F(ShopOffersTest, ARecordKeepsItsDefaultsAndFallsBackToItsNameForItsId) {
    // The blank offerId counts as absent, so the id becomes the last part of the record's path,
    // Offer_Daily. The price of 5,000,000,000 does not fit in 32 bits, so it would come out wrong
    // if read as an int.
    auto o = ShopOfferSO::FromJson(Json::parse(R"({"offerId": "  ", "priceID": "COIN", "priceAmount": 5000000000,
        "adReason": 2, "currencyPrices": [{"currencyId": "GEM", "amount": 3}, null]})"), "Shop/Offer_Daily");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->OfferId(), "Offer_Daily");
    EXPECT_EQ(o->priceAmount, 5'000'000'000);
    EXPECT_EQ(o->adReason, AdReason::FreeEnergy);
    ASSERT_EQ(o->currencyPrices.size(), 2u);
    // A null entry keeps its place as an empty optional; it is left out only when the prices are
    // resolved.
    EXPECT_FALSE(o->currencyPrices[1]);
    // From here on the checks cover fields the JSON does not mention, which keep their defaults.
    EXPECT_EQ(o->rewardID, "NONE");
    EXPECT_EQ(o->maxPurchaseCount, -1);
    EXPECT_TRUE(o->isNotFree);
    EXPECT_FLOAT_EQ(o->mainOutlineColor.r, 45 / 255.0f);
    EXPECT_FLOAT_EQ(o->iconColor.b, 181 / 255.0f);
}

TEST_F(ShopOffersTest, TheAdditionalIdDecidesTheKeyAndTheFile) {
    struct Case {
        const char* name;
        std::string offerId, additionalId;
        std::string key;
        const char* file;  // nullptr: nothing is written
    };
    // A blank additional id selects the profile file at the root and the bare offer id as key.
    // Anything else selects the active world's file and is joined with "__" untrimmed, so " A "
    // keeps its spaces in the key.
    const Case cases[] = {
        {"no additional id", "gift", "", "gift", "shop_offer_progress.json"},
        {"spaces only", "gift", "   ", "gift", "shop_offer_progress.json"},
        {"a settlement", "gift", "main.ctr_beliza", "gift__main.ctr_beliza", "worlds/default/shop_offer_progress.json"},
        {"parts kept as they are", "gift", " A ", "gift__ A ", "worlds/default/shop_offer_progress.json"},
        {"a blank offer", "  ", "main.x", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loaded progress is dropped before the folder is emptied; otherwise the previous
        // case's records would still be answered from memory.
        ShopOfferProgressStorage::ResetForTests();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        EXPECT_EQ(ShopOfferProgressStorage::BuildKey(c.offerId, c.additionalId), c.key);
        // With a blank offer id the key is empty: the write is ignored and the read gives 0.
        ShopOfferProgressStorage::SetPurchasesMade(c.offerId, 2, c.additionalId);
        EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade(c.offerId, c.additionalId), c.file ? 2 : 0);
        if (!c.file) {
            EXPECT_FALSE(Exists("shop_offer_progress.json"));
            continue;
        }
        // Read straight after the set, so each change must reach the disk at once.
        EXPECT_EQ(Read(c.file), "{\"" + c.key + "\":" + Record(2) + "}");
    }
}

TEST_F(ShopOffersTest, PurchaseTimesArePackedAsUtcAndNeverIsZero) {
    struct Case {
        const char* name;
        int64_t ticks;
        int64_t stored;
    };
    // The top two bits hold the kind, 1 for UTC, above 62 bits of ticks: one tick is stored as
    // 2^62 + 1 = 4611686018427387905. Zero is stored without the kind, so it still means never.
    const Case cases[] = {
        {"never", 0, 0},
        {"the first tick", 1, 4'611'686'018'427'387'905},
        {"a day in 2027", 639'402'480'000'000'000, 639'402'480'000'000'000 + (int64_t{1} << 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopOfferSO offer;
        offer.offerId = "gift";
        offer.SetLastPurchaseTime(c.ticks, "");
        EXPECT_EQ(offer.GetLastPurchaseTime(""), c.ticks);
        EXPECT_EQ(Read("shop_offer_progress.json"), "{\"gift\":" + Record(0, c.stored) + "}");
    }
    // A reader takes the low 62 bits whatever the kind says.
    Write("worlds/default/shop_offer_progress.json", "{\"gift__a\":" + Record(1, (int64_t{2} << 62) | 77) + "}");
    EXPECT_EQ(ShopOfferProgressStorage::GetLastPurchaseTime("gift", "a"), 77);
    EXPECT_EQ(ShopOfferProgressStorage::GetLastPurchaseTime("other", "a"), 0);

    ShopOfferSO offer;
    offer.offerId = "gift";
    offer.SetPurchasesMade(3, "a");
    offer.SetLastPurchaseTime(99, "a");
    // The reset sets both values to zero but leaves the record, so the key stays in the file.
    offer.ResetPurchaseProgress("a");
    EXPECT_EQ(Read("worlds/default/shop_offer_progress.json"), "{\"gift__a\":" + Record(0) + "}");
}

TEST_F(ShopOffersTest, TheWorldCacheFollowsTheActiveWorld) {
    // Goes into the default world, which is active after the reset in SetUp.
    ShopOfferProgressStorage::SetPurchasesMade("gift", 1, "s1");
    WorldSaveContext::SetActiveWorld("north", "worlds/north", false);
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "s1"), 0);  // no invalidation needed
    ShopOfferProgressStorage::SetPurchasesMade("gift", 4, "s1");
    EXPECT_EQ(Read("worlds/north/shop_offer_progress.json"), "{\"gift__s1\":" + Record(4) + "}");
    WorldSaveContext::SetActiveWorld("default", "worlds/default", false);
    // Back in the default world the count is 1 again: the 4 written for north went to north's own
    // file.
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "s1"), 1);

    // Dropped only for the world it holds; the next access reads the file again.
    Write("worlds/default/shop_offer_progress.json", "{\"gift__s1\":" + Record(7) + "}");
    ShopOfferProgressStorage::InvalidateWorldCache("north");
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "s1"), 1);
    // The world name is trimmed and compared without regard to case.
    ShopOfferProgressStorage::InvalidateWorldCache(" Default ");
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "s1"), 7);
    Write("worlds/default/shop_offer_progress.json", "{}");
    // A blank name drops the cache whichever world it holds.
    ShopOfferProgressStorage::InvalidateWorldCache("  ");
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "s1"), 0);
}

TEST_F(ShopOffersTest, MigratingAnAdditionalIdCopiesOnlyIntoAnEmptyKey) {
    Write("worlds/default/shop_offer_progress.json",
          "{\"gift__old\":" + Record(2) + ",\"gift__taken\":" + Record(5) + "}");
    // The target already holds 5, so the 2 from the old id is neither added nor written over it.
    ShopOfferProgressStorage::MigrateAdditionalId("gift", "old", "taken");
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "taken"), 5);
    ShopOfferProgressStorage::MigrateAdditionalId("gift", "old", "new");
    // A blank target is ignored; the file compared below gains no record from it.
    ShopOfferProgressStorage::MigrateAdditionalId("gift", "old", " ");
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "new"), 2);
    // The source record stays, since the progress is copied and not moved.
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", "old"), 2);
    // Records are written in key order, so the newly added key comes first rather than last.
    EXPECT_EQ(Read("worlds/default/shop_offer_progress.json"),
              "{\"gift__new\":" + Record(2) + ",\"gift__old\":" + Record(2) + ",\"gift__taken\":" + Record(5) + "}");
}

// The legacy carry-over, as the files of older versions hold it.
TEST_F(ShopOffersTest, LegacyProgressIsCarriedIntoTheDefaultWorldOnce) {
    const std::string beliza = "gift__main.ctr_beliza";
    const std::string legacy = std::string("gift__") + BelizaCity, merc = std::string("gift__") + BelizaMerc;
    auto entry = [](const std::string& key, int count) { return "\"" + key + "\":" + Record(count); };
    struct Case {
        const char* name;
        std::string world, profile;  // the files before; empty: none
        std::string worldAfter;
        // True in the cases where the carry-over creates or changes the world file.
        bool logged;
    };
    // Counts are never added up: 1 under the legacy key and 5 under its twin leave 5. From the
    // profile, only keys with an additional id are carried, so the plain "gift" record stays
    // behind.
    const Case cases[] = {
        {"a legacy key and its new twin in the world file: the twin wins",
         "{" + entry(legacy, 1) + "," + entry(beliza, 5) + "}", "", "{" + entry(beliza, 5) + "}", true},
        {"two legacy keys for one settlement: the first wins", "{" + entry(legacy, 1) + "," + entry(merc, 2) + "}", "",
         "{" + entry(beliza, 1) + "}", true},
        {"profile records with a settlement carried over, remapped", "",
         "{" + entry(legacy, 3) + "," + entry("gift__town.x", 4) + "," + entry("gift", 9) + "}",
         "{" + entry(beliza, 3) + "," + entry("gift__town.x", 4) + "}", true},
        {"what the world holds wins over the profile", "{" + entry(beliza, 6) + "}", "{" + entry(legacy, 3) + "}",
         "{" + entry(beliza, 6) + "}", false},
        {"a profile without legacy keys still makes an empty world file", "", "{" + entry("gift", 1) + "}", "{}", true},
        {"a world file without legacy keys is left alone", "{" + entry("gift__a", 1) + "}", "",
         "{" + entry("gift__a", 1) + "}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopOfferProgressStorage::ResetForTests();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        // An empty string means no file at all, which differs from a file holding "{}": a world
        // file that already exists without legacy keys is not rewritten.
        if (!c.world.empty()) Write("worlds/default/shop_offer_progress.json", c.world);
        if (!c.profile.empty()) Write("shop_offer_progress.json", c.profile);
        LogCapture log;
        // Loading the world is what triggers the carry-over; no separate call is needed.
        ShopOfferProgressStorage::EnsureWorldLoaded();
        EXPECT_EQ(Read("worlds/default/shop_offer_progress.json"), c.worldAfter);
        EXPECT_EQ(log.Contains("Migrated legacy settlement shop offer progress"), c.logged);
        if (!c.profile.empty()) EXPECT_EQ(Read("shop_offer_progress.json"), c.profile);  // left for the reset
    }
}

TEST_F(ShopOffersTest, TheDefaultWorldResetRemovesOnlyRecognisedLegacyProfileKeys) {
    // A key is recognised when the part after "__" is an id from the legacy table or a dotted id
    // with text around the dot, in any letter case. A plain offer id, an empty part, "nodot" and
    // ".." are not.
    EXPECT_FALSE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey("gift"));
    EXPECT_FALSE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey("gift__"));
    EXPECT_TRUE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey("gift__Main.Ctr_Beliza"));
    EXPECT_TRUE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey(std::string("gift__") + BelizaCity));
    EXPECT_FALSE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey("gift__nodot"));
    EXPECT_FALSE(ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey("gift__.."));

    // "main.x" is not a settlement used elsewhere here, yet its dotted form is enough for removal.
    // With the table id that makes two records removed and two kept.
    Write("shop_offer_progress.json", "{\"gift\":" + Record(1) + ",\"gift__" + BelizaCity + "\":" + Record(2) +
                                          ",\"gift__main.x\":" + Record(3) + ",\"gift__nodot\":" + Record(4) + "}");
    EXPECT_EQ(ShopOfferProgressStorage::DeleteLegacySettlementScopedProfileProgress(), 2);
    EXPECT_EQ(Read("shop_offer_progress.json"), "{\"gift\":" + Record(1) + ",\"gift__nodot\":" + Record(4) + "}");
    // The count covers only what this call removed, so a second run finds nothing.
    EXPECT_EQ(ShopOfferProgressStorage::DeleteLegacySettlementScopedProfileProgress(), 0);
    // The next world load brings back only what the reset did not recognise.
    ShopOfferProgressStorage::EnsureWorldLoaded();
    // The carry-over accepts any additional id, while the reset needs a recognised one, so
    // "gift__nodot" passes from the profile into the world. "gift" has no additional id and stays
    // in the profile.
    EXPECT_EQ(Read("worlds/default/shop_offer_progress.json"), "{\"gift__nodot\":" + Record(4) + "}");
}

TEST_F(ShopOffersTest, ADamagedFileLoadsAsEmptyAndIsKeptAside) {
    struct Case {
        const char* name;
        const char* text;
        int count;
        const char* aside;  // the kept copy's name; nullptr: none
    };
    // The last text parses, but one count is a string and one record is a number. Those two are
    // lost, the good record is kept, and the file is still put aside.
    const Case cases[] = {
        {"not JSON", "{\"gift\":{\"purchasesMade\":", 0, "shop_offer_progress.json.corrupt"},
        {"an array", "[1,2]", 0, "shop_offer_progress.json.corrupt"},
        {"one bad record among good ones", R"({"gift":{"purchasesMade":"x"},"other":7,"more":{"purchasesMade":2}})", 0,
         "shop_offer_progress.json.corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopOfferProgressStorage::ResetForTests();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        Write("shop_offer_progress.json", c.text);
        // The first read loads the file, and that load is what puts the damaged copy aside.
        EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", ""), c.count);
        EXPECT_TRUE(Exists(c.aside));
        // Writing after the damage makes a fresh file and must not remove or replace the copy kept
        // aside.
        ShopOfferProgressStorage::SetPurchasesMade("gift", 1, "");
        EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("gift", ""), 1);
        EXPECT_TRUE(Exists(c.aside));
    }
    // What fitted of a partly bad file is kept.
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("more", ""), 2);
}

}  // namespace
}  // namespace vask::test
