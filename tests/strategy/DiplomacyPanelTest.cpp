// The diplomacy panel as the player meets it: the faction list and its order, the texts of a faction
// with and without a definition, when the panel may open, its fades and instant closes, renaming,
// the capital search, the camera's round trip, the ring, the action buttons and the actions.
#include <gtest/gtest.h>

#include "StrategicWorld.h"
#include "core/WorldSwitchStatus.h"
#include "engine/locale/Localization.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "strategy/DiplomacyPanelController.h"
#include "strategy/DiplomacyPanelScene.h"
#include "strategy/FactionDefinitionSO.h"

namespace vask::test {
namespace {

using Panel = DiplomacyPanelController;

// A map camera that records what the panel asks of it.
class FakeCamera final : public IDiplomacyMapCamera {
public:
    // Starts true so that a test can see the panel switch following off when it opens and on again
    // when it has closed.
    bool follow = true;
    // The rig at (3, 4) and the zoom of 8 differ from where the panel sends the camera, (0, 0) and
    // 30, so a move back to the old place cannot be mistaken for a move out.
    Vector2 rig{3, 4};
    float zoom = 8;
    // Each entry is the target and the seconds it may take; 0 seconds means at once. The calls are
    // recorded but leave rig and zoom alone, so the panel reads the same starting place however
    // often it has panned.
    std::vector<std::pair<Vector2, float>> moves;
    std::vector<std::pair<float, float>> zooms;
    bool FollowPlayerWhileMoving() const override { return follow; }
    void SetFollowPlayerWhileMoving(bool f) override { follow = f; }
    std::optional<Vector2> RigPosition() const override { return rig; }
    std::optional<float> Zoom() const override { return zoom; }
    void ForceChangeCameraPos(Vector2 p, float t) override { moves.push_back({p, t}); }
    void ForceChangeCameraZoom(float s, float t) override { zooms.push_back({s, t}); }
};

class DiplomacyPanelTest : public StrategyWorld {
protected:
    // Builds a world in which the panel may open: a loaded world, towns with owners and a main
    // canvas. The test of the opening conditions takes these away one at a time, so a new
    // condition in CanOpenDiplomacy needs its part here as well.
    void SetUp() override {
        StrategyWorld::SetUp();
        Localization::SetTableFolder("");
        Localization::Reset();
        flags.hasLoadedWorld = true;
        WorldSwitchStatus::Install(&flags);
        // The hook is static and captures this fixture, so it must be cleared in TearDown;
        // otherwise a later test could call into a fixture that has been destroyed.
        Panel::findCamera = [this] { return &camera; };
        BuildTowns();
        Canvas* canvas = UiFactory::CreateCanvas("Map HUD");
        gm->mainCanvas = canvas->gameObject();
        hudRoot = canvas->rectTransform();
        mapPanels = UiFactory::CreateRect("Map Panels", hudRoot);
    }
    // Undoes the static state first, while the camera and the flags it points to still exist, and
    // hands over to the base last.
    void TearDown() override {
        Panel::findCamera = {};
        WorldSwitchStatus::Uninstall(&flags);
        Localization::SetTableFolder("");
        Localization::Reset();
        StrategyWorld::TearDown();
    }

    // Gives a panel without definitions, so that its texts are the built-in ones such as "Southern
    // Realm" unless a test passes its own. One frame runs before the test gets the panel.
    Panel* MakePanel() {
        Panel* p = BuildDiplomacyPanelObjects(hudRoot, mapPanels);
        p->SetDefinitions({});
        Frames(1);
        return p;
    }
    // Reads the names in the order of the row views, so a single comparison checks both which
    // factions are listed and how they are sorted.
    static std::vector<std::string> RowNames(const Panel& p) {
        std::vector<std::string> names;
        for (const auto& row : p.RowViews()) names.push_back(row.Root->name);
        return names;
    }
    // Counts lines equal to the whole text, not lines that contain it. Other messages may be
    // logged meanwhile without upsetting the count.
    static int CountLines(const LogCapture& log, const std::string& text) {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.text == text ? 1 : 0;
        return n;
    }
    // Raises the click event directly instead of sending pointer input, so tests check
    // interactable separately where it matters. The ASSERT leaves this helper alone: after a null
    // button the calling test is marked failed but goes on.
    void Click(Button* b) {
        ASSERT_TRUE(b);
        b->onClick.Invoke();
    }

    // WorldSwitchStatus is given the address of this member, so a test can change the world's
    // state by setting a field, and TearDown has to uninstall it before the fixture goes.
    WorldSwitchFlags flags;
    FakeCamera camera;
    RectTransform* hudRoot = nullptr;
    RectTransform* mapPanels = nullptr;
};

TEST_F(DiplomacyPanelTest, OpensWithThePlayerFirstAndSelectedThenTheFactionsByName) {
    Panel* p = MakePanel();
    Click(p->entryButton.get());
    ASSERT_TRUE(Panel::IsCurrentOpen());
    // The player leads whatever its name, and the rest follow by name. Sands is therefore the
    // third row, which is why this and later tests reach it through RowViews()[2].
    EXPECT_EQ(RowNames(*p), (std::vector<std::string>{"FactionRow_Player", "FactionRow_Centerals", "FactionRow_Sands",
                                                       "FactionRow_Tundras"}));
    EXPECT_EQ(p->SelectedFaction(), OwnerType::Player);
    EXPECT_EQ(p->detailsTitle->text(), "Your Realm");
    EXPECT_EQ(p->detailsSubtitle->text(), "You | Player Faction");
    // The row joins the relation, the number of settlements and their total strength; the details
    // below repeat the same 2 and 20 in their own wording.
    EXPECT_EQ(p->RowViews()[2].MetaText->text(), "Peace | 2 cities | 20 strength");
    EXPECT_EQ(p->actionHintText->text(), "This is your faction.");
    EXPECT_EQ(p->panelTitleText->text(), "DIPLOMACY");

    // A row click selects; clicking it again pans to the capital again.
    Click(p->RowViews()[2].Button.get());
    EXPECT_EQ(p->SelectedFaction(), OwnerType::Sands);
    EXPECT_EQ(p->detailsTitle->text(), "Southern Realm");
    EXPECT_EQ(p->detailsBody->text(),
              "Southern clans that rely on distant capitals, forts, and sudden border pressure.\n\nSettlements: 2\n"
              "Strength: 20");
    // The first click has already moved the camera, so the test compares with the count taken
    // here: the second click on the same row must add exactly one move.
    size_t moves = camera.moves.size();
    Click(p->RowViews()[2].Button.get());
    EXPECT_EQ(camera.moves.size(), moves + 1);
}

TEST_F(DiplomacyPanelTest, FactionTextsFollowCustomNameThenDefinitionThenBuiltIns) {
    // A table of our own: "Named" has a text, "Blank" is empty; the table "Missing" does not exist.
    std::string folder = Files::Join(Files::DataFolder(), "locale-test");
    WriteFile("locale-test/Locales.json", R"({"defaultLocale":"en","fallbackLocale":"en","locales":[{"code":"en","name":"English"}]})");
    WriteFile("locale-test/en/Factions.json", R"({"Named":"Dune Lords","Blank":""})");
    Localization::SetTableFolder(folder);
    Localization::Reset();

    struct Case {
        const char* name;
        // When false, no definition is passed at all and the plain texts and the reference of the
        // case are unused. That differs from a definition whose texts are blank.
        bool definition;
        std::string plainName, plainTitle, plainDescription;
        std::optional<std::pair<std::string, std::string>> reference;  // table, key of the name
        std::string customName;
        std::string expectName, expectTitle, expectDescription;
    };
    const std::string sandsDescription =
        "Southern clans that rely on distant capitals, forts, and sudden border pressure.";
    const std::string generic = "A regional power competing for control of the map.";
    // The name comes from the first source with a text: the trimmed custom name, the localized
    // reference, the trimmed plain name, then a fallback. A definition, even a blank one, turns
    // off the built-in texts: the name becomes "Sands", not "Southern Realm". Title and
    // description fall back separately, so "Sand Kings" without a title is still called "Faction".
    const std::vector<Case> cases = {
        {"no definition", false, "", "", "", {}, "", "Southern Realm", "Southern Clans", sandsDescription},
        {"no definition, custom name", false, "", "", "", {}, "  Red Dunes ", "Red Dunes", "Southern Clans",
         sandsDescription},
        {"blank definition", true, " ", "", "", {}, "", "Sands", "Faction", generic},
        {"plain definition", true, " Sand Kings ", "Clans", "Hot.", {}, "", "Sand Kings", "Clans", "Hot."},
        {"reference gives a text", true, "Sand Kings", "", "", std::pair{"Factions", "Named"}, "", "Dune Lords", "Faction",
         generic},
        {"reference gives an empty text", true, "Sand Kings", "", "", std::pair{"Factions", "Blank"}, "", "Sand Kings",
         "Faction", generic},
        {"reference's table is missing", true, "Sand Kings", "", "", std::pair{"Missing", "Named"}, "", "Sand Kings",
         "Faction", generic},
        {"custom name over a definition", true, "Sand Kings", "", "", {}, "Mine", "Mine", "Faction", generic},
    };
    Panel* p = MakePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FactionDefinitionSO d;
        d.faction = OwnerType::Sands;
        d.displayName = c.plainName;
        d.title = c.plainTitle;
        d.description = c.plainDescription;
        if (c.reference) d.localizedDisplayName = LocalizedString(c.reference->first, c.reference->second);
        std::map<OwnerType, const FactionDefinitionSO*> defs;
        if (c.definition) defs[OwnerType::Sands] = &d;
        p->SetDefinitions(defs);
        // Set in each turn, also when empty, because the service keeps the name between cases:
        // without this, "Red Dunes" from the second case would hide the definition of the third.
        DiplomacyService::SetCustomFactionName(OwnerType::Sands, c.customName);
        EXPECT_EQ(p->GetFactionName(OwnerType::Sands), c.expectName);
        EXPECT_EQ(p->GetFactionTitle(OwnerType::Sands), c.expectTitle);
        EXPECT_EQ(p->GetFactionDescription(OwnerType::Sands), c.expectDescription);
    }
    // The last map pointed at a definition local to the loop, so the panel gets an empty one
    // before the test ends.
    p->SetDefinitions({});
}

TEST_F(DiplomacyPanelTest, PlaceholdersAreReplacedEverywhereAndStrayBracesStay) {
    // Both {a} are replaced, while "{b" has no closing brace and so is no placeholder, although b
    // has a value.
    EXPECT_EQ(Panel::Substitute("{a} and {a}, {b", {{"a", "X"}, {"b", "Y"}}), "X and X, {b");
    // The template is read once and inserted text is not searched again: {a} turns into the
    // literal "{c}" and stays so, while the {c} of the template itself becomes Z. A stray brace
    // before a placeholder does not hide it, and "{}" names no key and is kept.
    EXPECT_EQ(Panel::Substitute("}{a}{ {c} {}", {{"a", "{c}"}, {"c", "Z"}}), "}{c}{ Z {}");
    // The second argument is used when the entry is missing; the next line shows that an existing
    // entry wins over it.
    EXPECT_EQ(Panel::L("Diplomacy_NoSuchEntry", "Fallback"), "Fallback");
    EXPECT_EQ(Panel::L("Diplomacy_Factions", "x"), "FACTIONS");
}

TEST_F(DiplomacyPanelTest, MayOpenOnlyWithCanvasOutsideTutorialWithALoadedWorldAndFactions) {
    Panel* p = MakePanel();
    // Everything is in order at the start, so each refusal below comes from the one thing its case
    // breaks.
    EXPECT_TRUE(p->CanOpenDiplomacy());
    struct Case {
        const char* name;
        // mendIt must undo exactly what breakIt did, since the cases share one panel and one
        // world. The check after mending stops a half-restored state from passing for the next
        // case's refusal.
        std::function<void()> breakIt, mendIt;
    };
    // Kept because the first case clears the reference in the game manager, and this pointer is
    // what puts it back.
    GameObject* canvas = gm->mainCanvas.get();
    const std::vector<Case> cases = {
        {"no main canvas", [&] { gm->mainCanvas.Reset(); }, [&] { gm->mainCanvas = canvas; }},
        {"tutorial", [&] { gm->isTutorial = true; }, [&] { gm->isTutorial = false; }},
        {"no world switch", [&] { WorldSwitchStatus::Uninstall(&flags); }, [&] { WorldSwitchStatus::Install(&flags); }},
        {"switching", [&] { flags.isSwitching = true; }, [&] { flags.isSwitching = false; }},
        {"no world loaded", [&] { flags.hasLoadedWorld = false; }, [&] { flags.hasLoadedWorld = true; }},
        {"no settlement registry", [&] { SettlementsData::ResetCurrent(); },
         [&] { SettlementsData::SetCurrent(&record); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        EXPECT_FALSE(p->CanOpenDiplomacy());
        // Opened after the CanOpenDiplomacy check, so the one warning counted below comes from
        // OpenPanel, which tests the conditions itself and does not rely on its caller.
        LogCapture log;
        p->OpenPanel();
        EXPECT_FALSE(Panel::IsCurrentOpen());
        EXPECT_EQ(CountLines(log, "[DiplomacyUI] Cannot open diplomacy panel right now."), 1);
        c.mendIt();
        EXPECT_TRUE(p->CanOpenDiplomacy());
    }
    // The entry button follows within a quarter second; in the tutorial it is hidden.
    gm->isTutorial = true;
    // A frame is 1/60 s here, so 20 frames are about 0.33 s, enough for the button's
    // quarter-second check to come round at least once.
    Frames(20);
    EXPECT_FALSE(p->entryButton->gameObject()->activeSelf());
    gm->isTutorial = false;
    Frames(20);
    EXPECT_TRUE(p->entryButton->gameObject()->activeSelf());
    EXPECT_TRUE(p->entryButton->interactable());
}

TEST_F(DiplomacyPanelTest, StaysOpenThroughTheClosingFadeButNotAfterAnInstantClose) {
    Panel* p = MakePanel();
    p->OpenPanel();
    // 12 frames are 0.2 s, by which time the opening fade has reached full alpha.
    Frames(12);
    EXPECT_FLOAT_EQ(p->panelCanvasGroup->alpha(), 1);
    Click(p->closeButton.get());
    EXPECT_TRUE(Panel::IsCurrentOpen());
    Frames(5);  // 0.08 s
    EXPECT_TRUE(Panel::IsCurrentOpen());
    // During the fade the panel still counts as open but takes no input, so a second click cannot
    // act on a panel that is on its way out.
    EXPECT_FALSE(p->panelCanvasGroup->interactable());
    // Brings the total to 15 frames, 0.25 s after the click; now the fade has ended, and the root
    // object is switched off as well.
    Frames(10);
    EXPECT_FALSE(Panel::IsCurrentOpen());
    EXPECT_FALSE(p->panelRoot->activeSelf());

    p->OpenPanel();
    // No frame runs after OpenPanel, so this cuts the opening fade short. Alpha must be 0 at once,
    // without a later frame to finish the job.
    Panel::HideCurrentInstant();
    EXPECT_FALSE(Panel::IsCurrentOpen());
    EXPECT_FLOAT_EQ(p->panelCanvasGroup->alpha(), 0);
}

TEST_F(DiplomacyPanelTest, AWorldChangeClosesAtOnceAndClearsTheSelection) {
    Panel* p = MakePanel();
    p->OpenPanel();
    p->SelectFaction(OwnerType::Sands);
    // The panel listens to this event itself; nothing here calls ClosePanel. The selection goes
    // too, so no faction of the old world stays chosen in the new one.
    WorldSaveContext::ActiveWorldChanged.Raise();
    EXPECT_FALSE(Panel::IsCurrentOpen());
    EXPECT_EQ(p->SelectedFaction(), OwnerType::None);
    EXPECT_TRUE(camera.follow);
    // A duration of 0 shows that the camera jumped back instead of gliding across a map that has
    // just changed.
    EXPECT_EQ(camera.moves.back().second, 0);
}

TEST_F(DiplomacyPanelTest, ASecondPanelIsDisabledWithAWarning) {
    Panel* first = MakePanel();
    // The capture starts before the second panel is built, because the warning comes during
    // building; no frame is run for it. The first panel stays the current one.
    LogCapture log;
    Panel* second = BuildDiplomacyPanelObjects(hudRoot, mapPanels);
    EXPECT_EQ(CountLines(log, "[DiplomacyUI] Duplicate DiplomacyPanelController detected; disabling the newer one."), 1);
    EXPECT_FALSE(second->enabled());
    EXPECT_EQ(Panel::Current(), first);
}

TEST_F(DiplomacyPanelTest, MissingReferencesAreReportedOnceAndNothingOpens) {
    Panel* p = MakePanel();
    // Takes away one of the references the panel needs. Two attempts to open must then log a
    // single error, so a player who keeps pressing the button does not fill the log.
    p->detailsBody.Reset();
    LogCapture log;
    p->OpenPanel();
    p->OpenPanel();
    EXPECT_FALSE(Panel::IsCurrentOpen());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(DiplomacyPanelTest, RenamingKeyByKeyShowsTheStoredName) {
    Panel* p = MakePanel();
    p->OpenPanel();
    p->SelectFaction(OwnerType::Sands);
    InputField* input = p->factionNameInput.get();
    // The field is focused first, as it is while a player types, and each change below takes
    // effect without a frame or a confirming key.
    input->ActivateInputField();
    ASSERT_TRUE(input->isFocused());
    // Clear the name: the default name comes back.
    input->SetText("");
    // The field is filled again with the default name, but that name is not stored as a custom
    // one. The faction thus goes on following its default text.
    EXPECT_EQ(input->text(), "Southern Realm");
    EXPECT_EQ(DiplomacyService::GetCustomFactionName(OwnerType::Sands), "");

    input->SetText("Red");
    input->OnTextInput(" ");
    EXPECT_EQ(input->text(), "Red");  // a trailing blank vanishes at once
    // Blanks are trimmed at the ends, not inside. Typed key by key, the blank after "Red" is gone
    // before the F arrives, so the test sets the whole text here.
    input->SetText("Red Fox");
    EXPECT_EQ(input->text(), "Red Fox");
    EXPECT_EQ(p->detailsTitle->text(), "Red Fox");
    EXPECT_EQ(p->RowViews()[2].NameText->text(), "Red Fox");

    input->SetText(std::string(40, 'a'));
    // Names are cut to 32 units; the field shows the stored name, not what was typed.
    EXPECT_EQ(input->text(), std::string(32, 'a'));

    // A character of two UTF-16 units at the cut is left out whole.
    input->SetText(std::string(31, 'b') + "\xF0\x9F\x98\x80" + "c");
    // 31 letters and two units make 33, one too many, so the character is dropped whole. The "c"
    // behind it does not move up into the free place: the text ends at the cut.
    EXPECT_EQ(input->text(), std::string(31, 'b'));

    // The player may rename their own faction; the name survives a reload of the record.
    p->SelectFaction(OwnerType::Player);
    input->SetText("My Crown");
    // Drops the record in memory, so the name read next can come only from the file. This shows
    // that each rename is saved without a separate call.
    DiplomacyService::ResetForTests();
    EXPECT_EQ(DiplomacyService::GetCustomFactionName(OwnerType::Player), "My Crown");
}

TEST_F(DiplomacyPanelTest, CapitalIsTheFirstCapitalElseTheRichestEarliestSettlement) {
    struct Case {
        const char* name;
        // Settlement id, then its type and base income. The order of the pairs does not matter;
        // the towns' order in the world decides between equals.
        std::vector<std::pair<std::string, std::pair<SettlementData::SettlementType, int>>> sands;
        OwnerType faction;
        std::string expect;  // "" for none
    };
    using T = SettlementData::SettlementType;
    // A capital beats any income, 5 against 50, and of two capitals the first wins even when the
    // second is richer. Without one the highest income decides: 11 beats 10, but 10 against 10
    // keeps the earlier settlement, so a later one must be strictly richer.
    const std::vector<Case> cases = {
        {"two capitals", {{"test.sands", {T::Capital, 5}}, {"test.sands2", {T::Capital, 50}}}, OwnerType::Sands, "test.sands"},
        {"capital over income", {{"test.sands", {T::Town, 50}}, {"test.sands2", {T::Capital, 5}}}, OwnerType::Sands,
         "test.sands2"},
        {"tied incomes", {{"test.sands", {T::Town, 10}}, {"test.sands2", {T::Fort, 10}}}, OwnerType::Sands, "test.sands"},
        {"richer later", {{"test.sands", {T::Town, 10}}, {"test.sands2", {T::Fort, 11}}}, OwnerType::Sands, "test.sands2"},
        {"no settlements", {}, OwnerType::Leftens, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The towns keep their values from case to case, so a case that asks for Sands sets both
        // of them. The last sets none, as it asks for a faction without settlements.
        for (const auto& [id, typeIncome] : c.sands) {
            State(id)->settlementType = typeIncome.first;
            State(id)->baseIncome = typeIncome.second;
        }
        // TryFindCapital fills both through references. When nothing is found the state must come
        // back null, so a caller cannot use one left from an earlier search.
        SettlementState* state = nullptr;
        SettlementController* controller = nullptr;
        bool found = Panel::TryFindCapital(c.faction, state, controller);
        EXPECT_EQ(found, !c.expect.empty());
        if (!found) {
            EXPECT_EQ(state, nullptr);
            continue;
        }
        EXPECT_EQ(state->settlementId, c.expect);
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->SettlementId(), c.expect);
    }
}

TEST_F(DiplomacyPanelTest, CameraGoesOutAndComesBackThenFollowsAgain) {
    Panel* p = MakePanel();
    p->OpenPanel();
    EXPECT_FALSE(camera.follow);
    // One zoom for one opening. Selecting the player on opening pans the camera but must not zoom
    // a second time.
    ASSERT_EQ(camera.zooms.size(), 1u);
    EXPECT_EQ(camera.zooms[0], (std::pair<float, float>{30, 0.2f}));
    EXPECT_EQ(camera.moves.back(), (std::pair<Vector2, float>{{0, 0}, 0.2f}));  // the player's capital

    p->ClosePanel(false);
    // The panel noted place and zoom before it moved the camera and now sends them back over the
    // same 0.2 s.
    EXPECT_EQ(camera.moves.back(), (std::pair<Vector2, float>{{3, 4}, 0.2f}));
    EXPECT_EQ(camera.zooms.back(), (std::pair<float, float>{8, 0.2f}));
    EXPECT_FALSE(camera.follow);  // only once the camera is back
    // 6 frames are 0.1 s, half of the way back; the 10 after them make about 0.27 s, past the 0.2
    // s. Following earlier would have the player's position and the return move pull at the camera
    // together.
    Frames(6);
    EXPECT_FALSE(camera.follow);
    Frames(10);
    EXPECT_TRUE(camera.follow);

    // An instant close puts everything back at once.
    p->OpenPanel();
    p->ClosePanel(true);
    EXPECT_TRUE(camera.follow);
    EXPECT_EQ(camera.moves.back().second, 0);
    EXPECT_EQ(camera.zooms.back().second, 0);

    // Without restoreZoomOnClose the diplomacy zoom stays.
    p->restoreZoomOnClose = false;
    p->OpenPanel();
    // Counted after opening, which zooms as usual; the close must add nothing, yet still switch
    // following on.
    size_t zooms = camera.zooms.size();
    p->ClosePanel(true);
    EXPECT_EQ(camera.zooms.size(), zooms);
    EXPECT_TRUE(camera.follow);
    p->restoreZoomOnClose = true;

    // Opening again cancels a pending restore.
    p->OpenPanel();
    p->ClosePanel(false);
    // 0.05 s, so the restore is still pending when the panel opens again. The 30 frames after that
    // are 0.5 s: a restore left running would have switched following on under the open panel.
    Frames(3);
    p->OpenPanel();
    Frames(30);
    EXPECT_FALSE(camera.follow);
    EXPECT_FALSE(p->HasPendingFollowRestore());

    // Disabling the panel carries a pending restore out at once.
    p->ClosePanel(true);
    // Sets the state that the panel finds on opening, so what it later restores does not depend on
    // the steps above.
    camera.follow = true;
    p->OpenPanel();
    p->ClosePanel(false);
    EXPECT_TRUE(p->HasPendingFollowRestore());
    // A disabled panel can no longer wait out the 0.2 s, so following must be back before any
    // further frame runs.
    p->SetEnabled(false);
    EXPECT_TRUE(camera.follow);
    EXPECT_FALSE(p->HasPendingFollowRestore());
}

TEST_F(DiplomacyPanelTest, RingSitsOnTheCapitalAtAlmostFullAlpha) {
    FactionDefinitionSO d;
    d.faction = OwnerType::Sands;
    // The alpha of 0.3 is there to be ignored: the ring takes red, green and blue from the
    // override and sets its own 0.95.
    d.colorOverride = {0.2f, 0.4f, 0.6f, 0.3f};
    Panel* p = MakePanel();
    p->SetDefinitions({{OwnerType::Sands, &d}});
    p->OpenPanel();
    p->SelectFaction(OwnerType::Sands);
    LineRenderer* ring = p->CapitalMarker();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->gameObject()->name, "Diplomacy Capital Marker");
    EXPECT_TRUE(ring->gameObject()->activeSelf());
    EXPECT_EQ(ring->positionCount(), 64);
    EXPECT_TRUE(ring->loop);
    EXPECT_FALSE(ring->useWorldSpace);
    EXPECT_EQ(ring->sortingOrder, 70);
    EXPECT_FLOAT_EQ(ring->startWidth, 0.18f);
    // 64 points go round the circle, so point 16 lies a quarter turn on, straight up, and its y is
    // the radius.
    EXPECT_NEAR(ring->positions[16].y, 2.1f, 1e-5f);
    // The points are offsets in local space, so moving the object to the capital at (10, 0) places
    // the whole ring. A change to world space would have to add that position to each point.
    EXPECT_EQ(ring->transform().position(), (Vector3{10, 0, -0.2f}));
    EXPECT_FLOAT_EQ(ring->startColor.a, 0.95f);
    EXPECT_FLOAT_EQ(ring->startColor.b, 0.6f);

    p->ClosePanel(true);
    EXPECT_FALSE(ring->gameObject()->activeSelf());
    // The definition is local to this test, so the panel is given an empty map before it goes out
    // of scope.
    p->SetDefinitions({});
}

TEST_F(DiplomacyPanelTest, ButtonTableFollowsKindRelationPriceCoinsAndAlliances) {
    using R = DiplomacyRelationState;
    using K = Panel::SelectionKind;
    struct Case {
        const char* name;
        K kind;
        R relation;
        int price;
        int64_t coins;
        bool alliances;
        std::string war, peace;
        // Whether the alliance button has an action is separate from whether it can be pressed: in
        // a truce with alliances on it has one but is disabled.
        bool warOn, peaceOn, allianceOn, allianceHasAction, breakOn;
        std::optional<std::string> hint;
    };
    // War can be declared only at Peace, and peace bought only at War with coins >= price: 2000
    // against 3000 gives the hint "Need 1000 more", exactly 3000 is enough. In a truce 5000 coins
    // do not help, because there is no war to end. Breaking needs an Alliance; proposing one needs
    // Peace and the alliances switch.
    const std::vector<Case> cases = {
        {"own faction", K::Player, R::Peace, 0, 0, true, "Declare War", "Make Peace", false, false, false, false, false,
         "This is your faction."},
        {"no faction", K::None, R::Peace, 0, 0, true, "Declare War", "Make Peace", false, false, false, false, false,
         std::nullopt},
        {"war, 1000 short", K::Computer, R::War, 3000, 2000, false, "At War", "Peace 3000", false, false, false, false,
         false, "At war. Need 1000 more COIN for peace."},
        {"war, exactly paid", K::Computer, R::War, 3000, 3000, false, "At War", "Peace 3000", false, true, false, false,
         false, "At war. Attack their settlements on the map or pay for peace."},
        {"truce", K::Computer, R::Truce, 1000, 5000, true, "Declare War", "Peace 1000", false, false, false, true, false,
         "Truce is active. War is temporarily blocked."},
        {"alliance", K::Computer, R::Alliance, 1000, 5000, true, "Declare War", "Peace 1000", false, false, false, true,
         true, "Allied faction. You cannot attack allies."},
        {"peace, alliances off", K::Computer, R::Peace, 1000, 5000, false, "Declare War", "Peace 1000", true, false, false,
         false, false, "Select a diplomatic action."},
        {"peace, alliances on", K::Computer, R::Peace, 1000, 5000, true, "Declare War", "Peace 1000", true, false, true,
         true, false, "Peaceful faction. Declare war or propose an alliance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is worked out from its arguments alone, so the rules are tested without a
        // panel, a world or a relation to set up.
        Panel::ActionTable t = Panel::BuildActionTable(c.kind, c.relation, c.price, c.coins, c.alliances);
        EXPECT_EQ(t.war.text, c.war);
        EXPECT_EQ(t.peace.text, c.peace);
        EXPECT_EQ(t.alliance.text, "Alliance");
        EXPECT_EQ(t.breakAlliance.text, "Break");
        EXPECT_EQ(t.war.interactable, c.warOn);
        EXPECT_EQ(t.peace.interactable, c.peaceOn);
        EXPECT_EQ(t.alliance.interactable, c.allianceOn);
        EXPECT_EQ(t.alliance.hasAction, c.allianceHasAction);
        EXPECT_EQ(t.breakAlliance.interactable, c.breakOn);
        EXPECT_EQ(t.hint, c.hint);
        EXPECT_EQ(t.war.color, Panel::ButtonDangerColor);
        EXPECT_EQ(t.peace.color, Panel::ButtonPrimaryColor);
        EXPECT_EQ(t.breakAlliance.color, Panel::ButtonNeutralColor);
    }

    // Multiplier and fade are not colours and must be carried over, so they get values that can be
    // recognised in the result.
    ColorBlock current;
    current.colorMultiplier = 2;
    current.fadeDuration = 0.3f;
    ColorBlock c = Panel::DeriveButtonColors({0.5f, 0, 1, 0.5f}, current);
    EXPECT_EQ(c.normalColor, (Color{0.5f, 0, 1, 0.5f}));
    // Highlighting goes 18% of the way to white: 0.5 + 0.5 x 0.18 = 0.59, for alpha too.
    EXPECT_NEAR(c.highlightedColor.r, 0.59f, 1e-5f);
    EXPECT_NEAR(c.highlightedColor.a, 0.59f, 1e-5f);
    EXPECT_EQ(c.selectedColor, c.highlightedColor);
    // Pressing goes 12% of the way to black, 1 x 0.88 = 0.88, but alpha still moves towards 1: 0.5
    // + 0.5 x 0.12 = 0.56. A pressed button gets darker, not fainter.
    EXPECT_NEAR(c.pressedColor.b, 0.88f, 1e-5f);
    EXPECT_NEAR(c.pressedColor.a, 0.56f, 1e-5f);
    EXPECT_EQ(c.disabledColor, (Color{0.5f, 0, 1, 0.45f}));
    EXPECT_EQ(c.colorMultiplier, 2);
    EXPECT_FLOAT_EQ(c.fadeDuration, 0.3f);
}

TEST_F(DiplomacyPanelTest, DeclaringWarAndBuyingPeaceThroughTheButtons) {
    Panel* p = MakePanel();
    p->OpenPanel();
    p->SelectFaction(OwnerType::Sands);
    // The price is shown at Peace as well, though the button stays off until there is a war to
    // end.
    EXPECT_EQ(p->peaceButtonLabel->text(), "Peace 1000");
    EXPECT_FALSE(p->peaceButton->interactable());
    EXPECT_FALSE(p->allianceButton->interactable());
    Click(p->attackButton.get());
    EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Sands), Relation::War);
    // Read straight after the click, so the war must have been written to the file by the click
    // itself.
    std::optional<Json> saved = ReadJson("worlds/default/diplomacy.json");
    ASSERT_TRUE(saved);
    bool pairAtWar = false;
    for (const Json& pair : (*saved)["pairs"])
        if (pair["warsDeclared"] == 1) pairAtWar = true;
    EXPECT_TRUE(pairAtWar);
    EXPECT_EQ(State("test.sands")->relationshipType, RelationshipType::Enemy);
    EXPECT_EQ(p->attackButtonLabel->text(), "At War");

    // Asked from the service after war has begun, so the steps below hold whatever the price has
    // become.
    int price = DiplomacyService::GetPeacePrice(OwnerType::Player, OwnerType::Sands);
    // Too few coins: denied, nothing spent, nothing changes.
    gm->SetResourceBalance("COIN", price - 1, false);
    std::vector<std::string> denied;
    EventBusService::OnPurchaseDenied.Add(this, [&](const std::string& id) { denied.push_back(id); });
    // Called directly, since with one coin too few the button is disabled. The action has to check
    // the balance itself and not rely on the button.
    p->ExecuteMakePeace(OwnerType::Sands, price);
    EXPECT_EQ(denied, (std::vector<std::string>{"COIN"}));
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), price - 1);
    EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Sands), Relation::War);

    // Enough coins (the balance event refreshes the buttons): the price is paid and a truce begins.
    gm->SetResourceBalance("COIN", price + 5, false);
    EXPECT_TRUE(p->peaceButton->interactable());
    Click(p->peaceButton.get());
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), 5);
    EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Sands), Relation::Truce);

    // A click that comes after the relation changed charges nothing.
    gm->SetResourceBalance("COIN", price, false);
    // The balance covers the price exactly, so the coins cannot be the reason for refusal: the
    // truce is. The list of denials stays at one, as this is not a failed purchase.
    p->ExecuteMakePeace(OwnerType::Sands, price);
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), price);
    EXPECT_EQ(denied.size(), 1u);
    // The handler writes to a local list, so it is removed before that list goes out of scope.
    EventBusService::OnPurchaseDenied.Remove(this);
}

}  // namespace
}  // namespace vask::test
