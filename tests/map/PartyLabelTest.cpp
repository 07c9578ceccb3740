// Party labels: shown over their anchor only in front of the camera and (when culling) on screen,
// unit counts and fixed texts, one label per id with pooled objects, the player's label kept on a
// world teardown, hidden labels staying hidden, and the token's own registration.
#include <gtest/gtest.h>

#include "PartyTestSupport.h"
#include "campaign/RelationShipData.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/PartyLabelService.h"
#include "map/PartyMapLabel.h"

namespace vask::test {
namespace {

// Drives a label service on a canvas of its own and reads back the objects, texts and positions it
// produces. The fixture builds the service from a template function, tests register ids with
// anchors, run a frame so the labels are placed and filled, then look a label up by id.
// Registration takes an object from the service's pool and removal gives it back, so several tests
// compare object identity and pool counts. The last test goes through the token component instead
// of calling the service directly.
RectTransform* LabelTemplate(Transform* parent) {
    RectTransform* rect = UiFactory::CreateRect("Label", parent->gameObject()->GetComponent<RectTransform>(), {80, 40});
    UiFactory::CreateText("Text", rect, "", 24, {80, 40});
    return rect;
}

class PartyLabelTest : public PartyTest {
protected:
    // The base SetUp must run first because it creates the camera resized here. The base helpers
    // ScreenOf and WorldOf still assume 72 pixels per unit, so they do not match this suite's
    // view.
    void SetUp() override {
        PartyTest::SetUp();
        camera->orthographicSize = 4.5f;  // 80 pixels a unit: the screen's edges are whole world units
        service = MakeService(&LabelTemplate);
    }
    // Builds the object inactive and activates it last, so the canvas size and the template are in
    // place before the service wakes. An empty function is a valid argument and gives a service
    // without a template. The result is returned and not stored in the member.
    PartyLabelService* MakeService(std::function<RectTransform*(Transform*)> labelTemplate) {
        GameObject* go = GameObject::CreateInactive("CanvasPartyLabels");
        go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>()->referenceResolution = {1280, 720};
        auto* s = go->AddComponent<PartyLabelService>();
        s->_labelTemplate = std::move(labelTemplate);
        go->SetActive(true);
        return s;
    }
    // Every call creates a new object, so registering an id again with Anchor(...) also moves its
    // label to a different transform.
    Transform* Anchor(Vector3 at) {
        GameObject* go = GameObject::Create("Anchor");
        go->transform().SetPosition(at);
        return &go->transform();
    }
    // An id without a label counts as not shown, so a false result alone does not prove that the
    // label exists.
    bool Shown(const std::string& id) const {
        RectTransform* r = service->LabelOf(id);
        return r && r->gameObject()->activeSelf();
    }
    // Needs an existing label, since the lookup result is used unchecked. Passing true includes
    // inactive children, so the text can be read while the label is hidden.
    std::string TextOf(const std::string& id) const {
        return service->LabelOf(id)->GetComponentInChildren<TextLabel>(true)->text();
    }
    PartyLabelService* service = nullptr;
};

TEST_F(PartyLabelTest, ALabelShowsInFrontOfTheCameraAndOnScreenWithBothEdgesIncluded) {
    struct Case {
        const char* name;
        Vector3 anchor;
        bool cull, shows;
    };
    // At 80 pixels a unit the 1280 x 720 screen spans x from -8 to 8 and y from -4.5 to 4.5, so
    // 8.1 falls 8 pixels outside. The camera stands at z = -10, so an anchor at -9.995 has depth
    // 0.005 and stays hidden, while -9.98 has depth 0.02 and shows. The depth check applies even
    // with culling off.
    const Case cases[] = {
        {"on screen", {1, 1, 0}, true, true},
        {"exactly on the right edge", {8, 0, 0}, true, true},
        {"exactly on the top edge", {0, 4.5f, 0}, true, true},
        {"just past the right edge", {8.1f, 0, 0}, true, false},
        {"off screen without culling", {20, 0, 0}, false, true},
        {"behind the camera", {0, 0, -11}, false, false},
        {"a hair in front of the camera", {0, 0, -9.995f}, false, false},
        {"depth 0.02", {0, 0, -9.98f}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->_cullWhenOffScreen = c.cull;
        // Registering the same id on each pass replaces the previous case's label, so no cleanup
        // is needed between cases.
        service->Register("Player", Anchor(c.anchor), PartyLabelFaction::Player);
        // Visibility is decided during the update, so a frame has to pass before it is read.
        Frames(1);
        EXPECT_EQ(Shown("Player"), c.shows);
    }
}

TEST_F(PartyLabelTest, LabelsSitOverTheirAnchorAndReadUnitCountsOrTheirOwnText) {
    // The party brings a garrison with the id "Player" and 7 soldiers, which is where that label's
    // count comes from.
    MakeParty({0, 0, 0}, 7);
    service->Register("Player", Anchor({1, -2, 0}), PartyLabelFaction::Player);
    service->Register("nobody", Anchor({2, 0, 0}), PartyLabelFaction::Enemy);
    service->RegisterManual("army.1", Anchor({-3, 1, 0}), Color::White(), "Siege");
    // A null text is accepted and reads back as an empty string.
    service->RegisterManual("army.2", Anchor({-3, 2, 0}), Color::White(), nullptr);
    Frames(1);
    EXPECT_EQ(TextOf("Player"), "7");
    EXPECT_EQ(TextOf("nobody"), "0") << "a garrison that is not registered";
    EXPECT_EQ(TextOf("army.1"), "Siege");
    EXPECT_EQ(TextOf("army.2"), "");
    // Positions count from the canvas centre: the anchor (1, -2) at 80 pixels a unit lands at (80,
    // -160).
    Vector2 placed = service->LabelOf("Player")->anchoredPosition();
    EXPECT_NEAR(placed.x, 80, 1e-3f);
    EXPECT_NEAR(placed.y, -160, 1e-3f);

    service->SetManualText("army.1", "Raid");
    service->SetManualText("army.2", nullptr);
    // This label shows a unit count, so a manual text must leave it alone; it still reads 7 after
    // the next frame.
    service->SetManualText("Player", "ignored");
    Frames(1);
    EXPECT_EQ(TextOf("army.1"), "Raid");
    EXPECT_EQ(TextOf("Player"), "7");
    GameManager::Current()->GetGarrison("Player")->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 3)});
    Frames(1);
    EXPECT_EQ(TextOf("Player"), "3") << "set again every frame";
    // An empty id never names a label, whereas a label whose text is empty still exists.
    EXPECT_FALSE(service->HasLabel(""));
    EXPECT_TRUE(service->HasLabel("army.2"));
}

TEST_F(PartyLabelTest, OneLabelPerIdWithLabelObjectsReturnedToThePoolAndReused) {
    service->Register("squad.a", Anchor({0, 0, 0}), PartyLabelFaction::Enemy);
    RectTransform* first = service->LabelOf("squad.a");
    // The old label is released before the new one is taken. In the opposite order the pool would
    // have to create a second object and countAll would be 2.
    service->Register("squad.a", Anchor({1, 0, 0}), PartyLabelFaction::Ally);
    EXPECT_EQ(service->entries().size(), 1u);
    EXPECT_EQ(service->LabelOf("squad.a"), first) << "the first object went back and came out again";
    EXPECT_EQ(service->pool()->countAll(), 1);

    service->Unregister("squad.a");
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_EQ(service->pool()->countInactive(), 1);
    // The pool is shared between ids: the object that served squad.a now serves squad.b.
    service->Register("squad.b", Anchor({0, 0, 0}), PartyLabelFaction::Enemy);
    EXPECT_EQ(service->LabelOf("squad.b"), first);
    // A label in use stays under the pool's root; it is not moved to another parent when it is
    // taken out.
    EXPECT_EQ(first->transform().parent(), &service->poolRoot()->transform());
    EXPECT_EQ(service->poolRoot()->gameObject()->name, "PartyLabelPool");
}

TEST_F(PartyLabelTest, AWorldTeardownKeepsOnlyThePlayersLabel) {
    // All three are registered with the Enemy faction, so the one that survives is recognised by
    // its id and not by its faction.
    for (const char* id : {"Player", "squad.a", "army.1"})
        service->Register(id, Anchor({0, 0, 0}), PartyLabelFaction::Enemy);
    service->ClearNonPlayerLabels();
    EXPECT_TRUE(service->HasLabel("Player"));
    EXPECT_EQ(service->entries().size(), 1u);
    // Unlike the call above, this one drops the player's label too.
    service->ClearAllLabels();
    EXPECT_TRUE(service->entries().empty());
}

TEST_F(PartyLabelTest, HiddenLabelsStayHiddenThroughLaterRegistrations) {
    // Hiding switches off the whole canvas and not the single labels, so a label registered
    // meanwhile is hidden with the rest and must not switch the canvas back on.
    service->SetLabelsVisible(false);
    service->Register("Player", Anchor({0, 0, 0}), PartyLabelFaction::Player);
    EXPECT_FALSE(service->GetComponent<Canvas>()->enabled());
    service->SetLabelsVisible(true);
    EXPECT_TRUE(service->GetComponent<Canvas>()->enabled());
}

TEST_F(PartyLabelTest, WithoutATemplateOrItsTextNoLabelIsMade) {
    LogCapture log;
    // The service from SetUp is destroyed first so that the bare one stands alone. The member is
    // stale from here on, so the test keeps to its local pointers.
    Gone(service->gameObject());
    PartyLabelService* bare = MakeService(nullptr);
    EXPECT_FALSE(bare->poolReady());
    // Without a template, registering warns and returns without creating an entry.
    bare->Register("Player", Anchor({0, 0, 0}), PartyLabelFaction::Player);
    EXPECT_FALSE(bare->HasLabel("Player"));
    EXPECT_TRUE(log.Contains("label template", LogLevel::Warning));
    Gone(bare->gameObject());

    // This template yields a rect with no text label under it, so the pool can create the object
    // but the label cannot be completed.
    PartyLabelService* textless = MakeService([](Transform* parent) {
        return UiFactory::CreateRect("Bare", parent->gameObject()->GetComponent<RectTransform>());
    });
    textless->Register("Player", Anchor({0, 0, 0}), PartyLabelFaction::Player);
    EXPECT_FALSE(textless->HasLabel("Player"));
    EXPECT_TRUE(log.Contains("needs a text component", LogLevel::Error));
    EXPECT_EQ(textless->pool()->countInactive(), 1) << "the object went back to the pool";
}

TEST_F(PartyLabelTest, FactionColoursFollowThePaletteElseTheServicesOwn) {
    EXPECT_EQ(PartyLabelService::MapFactionToRelationship(PartyLabelFaction::Player), RelationshipType::Player);
    EXPECT_EQ(PartyLabelService::MapFactionToRelationship(PartyLabelFaction::Ally), RelationshipType::Ally);
    EXPECT_EQ(PartyLabelService::MapFactionToRelationship(PartyLabelFaction::Enemy), RelationshipType::Enemy);
    // A value outside the enum maps to Neutral instead of failing.
    EXPECT_EQ(PartyLabelService::MapFactionToRelationship(static_cast<PartyLabelFaction>(7)), RelationshipType::Neutral);
    // With no palette set, the service falls back on its own colour fields. An unknown faction
    // then gets the player's colour, although the mapping above calls it Neutral.
    Relationships::RelationShipData::SetCurrent(nullptr);
    EXPECT_EQ(service->ResolveFactionColor(PartyLabelFaction::Enemy), service->_enemyColor);
    EXPECT_EQ(service->ResolveFactionColor(static_cast<PartyLabelFaction>(7)), service->_playerColor);
    // Among the fallbacks Neutral has a fixed mid grey, while Trade has no colour of its own and
    // takes the player's.
    EXPECT_EQ(service->ResolveOwnerRelationshipColor(OwnerType::Sands, RelationshipType::Neutral),
              (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(service->ResolveOwnerRelationshipColor(OwnerType::Sands, RelationshipType::Trade), service->_playerColor);
}

TEST_F(PartyLabelTest, TheTokenRegistersUnderItsGarrisonsIdAndLeavesWhenDisabled) {
    LogCapture log;
    // Built inactive so that the id and the label anchor are set before the components wake.
    GameObject* token = GameObject::CreateInactive("Squad");
    token->AddComponent<PersistentId>()->generatedId = "squad.7";
    token->AddComponent<Garrison>();
    auto* label = token->AddComponent<PartyMapLabel>();
    label->_labelPosition = GameObject::Create("Anchor", &token->transform());
    token->SetActive(true);
    Frames(1);
    EXPECT_TRUE(service->HasLabel("squad.7"));
    // Disabling the token removes its label at once; no frame is run before the check.
    token->SetActive(false);
    EXPECT_FALSE(service->HasLabel("squad.7"));

    // This object has no anchor assigned, which must end in a warning that names the object.
    GameObject* loose = GameObject::Create("Loose");
    loose->AddComponent<PartyMapLabel>();
    Frames(1);
    EXPECT_TRUE(log.Contains("PartyMapLabel on Loose: assign _labelPosition.", LogLevel::Warning));
}

}  // namespace
}  // namespace vask::test
