// The diplomacy panel: an entry button on the campaign map opens it over the map. It lists the
// factions of the loaded world (the player first), shows the selected one's name, title,
// description, relation, settlements and daily strength, lets the player rename any faction and
// offers four actions against it (declare war, peace for coins, alliance, break). While it is open
// the map behind it zooms out, pans to the selected faction's capital, rings that capital and shows
// the territory overlay's diplomacy view; closing puts the camera and the overlay back.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/OwnerType.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "strategy/DiplomacySaveFile.h"

namespace vask {

class Button;
class CanvasGroup;
class GameManager;
class GameObject;
class Graphic;
class Image;
class InputField;
class LineRenderer;
class Material;
class RectTransform;
class SettlementController;
class TextLabel;
struct FactionDefinitionSO;
struct SettlementOwnershipChange;
namespace SettlementData {
struct SettlementState;
}

// The map camera as the panel's map view drives it; the registered CameraController by default.
class IDiplomacyMapCamera {
public:
    virtual ~IDiplomacyMapCamera() = default;
    virtual bool FollowPlayerWhileMoving() const = 0;
    virtual void SetFollowPlayerWhileMoving(bool follow) = 0;
    // The rig's x and y; nullopt without a rig.
    virtual std::optional<Vector2> RigPosition() const = 0;
    // The follow camera's lens size; nullopt without one.
    virtual std::optional<float> Zoom() const = 0;
    virtual void ForceChangeCameraPos(Vector2 position, float actionTime) = 0;
    virtual void ForceChangeCameraZoom(float size, float actionTime) = 0;
};

class DiplomacyPanelController : public Component {
public:
    using OwnerType = Relationships::OwnerType;

    static constexpr float CameraFocusDuration = 0.2f;
    static constexpr float PanelFadeDuration = 0.16f;
    static constexpr float DisabledAlpha = 0.55f;
    static constexpr float EntryRefreshInterval = 0.25f;
    static constexpr const char* MainUiTable = "Main UI";
    static constexpr const char* CapitalMarkerName = "Diplomacy Capital Marker";
    static constexpr int CapitalMarkerPoints = 64;
    static constexpr float CapitalMarkerRadius = 2.1f;
    static constexpr float CapitalMarkerAlpha = 0.95f;

    static constexpr Color ButtonPrimaryColor{1.0f, 0.8f, 0.35f, 1.0f};
    static constexpr Color ButtonDangerColor{0.92f, 0.32f, 0.30f, 1.0f};
    static constexpr Color ButtonNeutralColor{0.25f, 0.43f, 0.44f, 1.0f};
    static constexpr Color ButtonDisabledColor{0.42f, 0.52f, 0.53f, 0.86f};
    static constexpr Color PanelDarkColor{0.22f, 0.42f, 0.43f, 0.96f};
    static constexpr Color PanelLightColor{0.78f, 0.90f, 0.90f, 0.92f};
    static constexpr Color TextDarkColor{0.14f, 0.18f, 0.18f, 1.0f};

    // One row of the faction list.
    struct FactionRowView {
        OwnerType Faction = OwnerType::None;
        Ref<GameObject> Root;
        Ref<Image> Background;
        Ref<vask::Button> Button;
        Ref<Image> Stripe;
        Ref<TextLabel> NameText;
        Ref<TextLabel> MetaText;
    };

    // What one action button shows and does, as the action table decides it.
    enum class ActionKind { DeclareWar, MakePeace, Alliance, BreakAlliance };
    struct ActionButtonSpec {
        std::string text;
        bool interactable = false;
        bool hasAction = false;
        Color color;
    };
    struct ActionTable {
        ActionButtonSpec war, peace, alliance, breakAlliance;
        std::optional<std::string> hint;  // none: the hint is left as it is
    };
    enum class SelectionKind { None, Player, Computer };

    // --- Scene references ---
    Ref<Button> entryButton;
    Ref<Graphic> entryIconGraphic;
    Ref<GameObject> panelRoot;
    Ref<CanvasGroup> panelCanvasGroup;
    Ref<Button> closeButton;
    Ref<TextLabel> panelTitleText;
    Ref<TextLabel> factionListTitleText;
    Ref<RectTransform> rowsContainer;
    ObjectTemplate rowTemplate;  // a row: a button with an image, and "Color", "Name" and "Meta" inside
    Ref<TextLabel> detailsTitle;
    Ref<TextLabel> detailsSubtitle;
    Ref<TextLabel> detailsBody;
    Ref<InputField> factionNameInput;
    Ref<TextLabel> actionHintText;
    Ref<Image> portraitImage;
    Ref<Image> portraitFallbackImage;
    Ref<TextLabel> portraitFallbackText;
    Ref<Button> attackButton, peaceButton, allianceButton, breakAllianceButton;
    Ref<TextLabel> attackButtonLabel, peaceButtonLabel, allianceButtonLabel, breakAllianceButtonLabel;
    Ref<Image> attackButtonImage, peaceButtonImage, allianceButtonImage, breakAllianceButtonImage;
    float diplomacyZoom = 30;
    bool restoreZoomOnClose = true;

    // The map camera the map view drives; the default gives the registered CameraController.
    static inline std::function<IDiplomacyMapCamera*()> findCamera;

    static DiplomacyPanelController* Current() { return _current.get(); }
    // The panel is open or still fading out.
    static bool IsCurrentOpen() { return _current && _current->IsOpen(); }
    // Closes the panel at once, putting the camera, the overlay and the party's input back at once.
    static void HideCurrentInstant();

    bool IsOpen() const;
    OwnerType SelectedFaction() const { return _selectedFaction; }
    const std::vector<FactionRowView>& RowViews() const { return _rowViews; }
    LineRenderer* CapitalMarker() const { return _capitalMarker.get(); }

    void OpenPanel();
    void ClosePanel(bool instant);
    void SelectFaction(OwnerType faction);
    void RefreshPanel();
    bool CanOpenDiplomacy();
    void OnFactionNameChanged(const std::string& value);

    // --- Presentation (also used by the tests) ---
    // The table's text for the key; the fallback when the entry is missing, empty or unreadable.
    static std::string L(const std::string& key, const std::string& fallback);
    // Replaces every "{name}" of the values, left to right in one pass; other braces stay as written.
    static std::string Substitute(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values);
    // The active factions without None, each once, the player first, then by member name.
    static std::vector<OwnerType> GetDisplayFactions();
    std::string GetFactionName(OwnerType faction) const;
    std::string GetDefaultFactionName(OwnerType faction) const;
    std::string GetFactionTitle(OwnerType faction) const;
    std::string GetFactionDescription(OwnerType faction) const;
    Color GetFactionColor(OwnerType faction) const;
    static std::string GetRelationName(DiplomacyRelationState relation);
    std::string RelationTextFor(OwnerType faction) const;
    static std::string FactionMemberName(OwnerType faction);
    // The definitions by faction; tests install their own.
    void SetDefinitions(std::map<OwnerType, const FactionDefinitionSO*> definitions) { _definitions = std::move(definitions); }

    // --- Actions ---
    // The four buttons and the hint for a selection, from its kind, relation, peace price, coins and
    // whether alliances are enabled.
    static ActionTable BuildActionTable(SelectionKind kind, DiplomacyRelationState relation, int peacePrice, int64_t coins,
                                        bool alliancesEnabled);
    static std::string GetActionHint(DiplomacyRelationState relation, int peacePrice, int64_t coins, bool alliancesEnabled);
    static std::string FormatPeaceCost(int peacePrice);
    static std::string FormatNeedCoins(int64_t missingCoins);
    // The button's colour states derived from its normal colour; multiplier and fade kept from `current`.
    static ColorBlock DeriveButtonColors(Color normal, const ColorBlock& current);
    void ExecuteDeclareWar(OwnerType faction);
    void ExecuteMakePeace(OwnerType faction, int price);
    void ExecuteAlliance(OwnerType faction);
    void ExecuteBreakAlliance(OwnerType faction);

    // --- Map view ---
    // The faction's first Capital in registry order, else its first settlement of the highest base
    // income; true when one was found, also without a live controller for it.
    static bool TryFindCapital(OwnerType faction, SettlementData::SettlementState*& state, SettlementController*& controller);
    static SettlementController* FindSettlementController(const std::string& settlementId);
    bool HasPendingFollowRestore() const { return _hasPendingFollowRestore; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class DiplomacyPanelTestAccess;

    void CloseFromButton();
    GameManager* ResolveGameManager();
    bool HasRequiredReferences();
    void RefreshEntryButtonInteractability();
    void SetStaticTitles();
    void SelectFallbackFactionIfNeeded();
    void RebuildRows(const std::vector<OwnerType>& factions);
    void RefreshFactionRow(FactionRowView& view, bool selected);
    std::string RowMetaText(OwnerType faction) const;
    void RefreshDetails();
    void RefreshDetailsForNoFactions();
    void SetPortrait(const FactionDefinitionSO* definition, Color factionColor);
    void HidePanelInstant();
    void StartCloseButtonAttention();
    void StopCloseButtonAttention();
    const FactionDefinitionSO* GetDefinition(OwnerType faction) const;
    void LoadDefinitions();
    void SetInputWithoutNotify(const std::string& text);

    void RefreshActions();
    void ConfigureAction(Button* button, TextLabel* label, Image* image, const ActionButtonSpec& spec,
                         std::function<void()> action);
    void AfterDiplomacyAction();

    void EnableDiplomacyMapPresentation();
    void RestoreMapPresentation(bool instant);
    void FocusSelectedFaction();
    void CompletePendingFollowRestore();
    void RestoreFollowStateAfterCameraReturn(IDiplomacyMapCamera* camera, float actionTime);
    void EnsureCapitalMarker();
    void ShowCapitalMarker(Vector3 worldPosition, Color color);
    void HideCapitalMarker();
    void SetMarkerColor(Color color);
    void DrawMarkerCircle(float radius);
    static IDiplomacyMapCamera* Camera();
    static void SetOverlayDiplomacyMode(bool enabled);

    // Event handlers.
    void OnGameLoaded();
    void OnSettlementsStateReloaded();
    void OnOwnershipChanged(const SettlementOwnershipChange& change);
    void OnBalanceChanged(const std::string& currencyId, int64_t oldValue, int64_t newValue);
    void OnActiveWorldChanged();

    bool _isDuplicate = false;
    bool _isOpen = false;
    bool _isRefreshing = false;
    bool _loggedMissingReferences = false;
    OwnerType _selectedFaction = OwnerType::None;
    Ref<GameManager> _gameManager;
    std::map<OwnerType, const FactionDefinitionSO*> _definitions;
    std::vector<FactionRowView> _rowViews;
    double _nextInteractabilityRefresh = 0;
    int _localeListener = 0;
    Tween _fadeTween;
    Sequence _closePulse;
    bool _hasCloseBaseScale = false, _hasCloseBaseColor = false;
    Vector3 _closeBaseScale{1, 1, 1};
    Color _closeBaseColor = Color::White();
    Ref<Graphic> _closeGraphic;

    Ref<LineRenderer> _capitalMarker;
    std::shared_ptr<Material> _capitalMarkerMaterial;
    bool _previousFollowPlayerWhileMoving = false, _hasPreviousFollowState = false;
    float _previousCameraZoom = 0;
    bool _hasPreviousCameraZoom = false;
    Vector2 _previousCameraPosition;
    bool _hasPreviousCameraPosition = false;
    Tween _followRestoreTween;
    bool _hasPendingFollowRestore = false, _pendingFollowRestoreValue = false;

    static inline Ref<DiplomacyPanelController> _current;
};

}  // namespace vask
