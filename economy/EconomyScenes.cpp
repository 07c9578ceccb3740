// The economy's scene objects: the ad service with its loading overlay and the restock clock.
#include "economy/EconomyScenes.h"

#include "economy/AdManager.h"
#include "economy/ShopManager.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/AdCard.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"

namespace vask {

namespace {
// The test suite opens only in development builds.
#ifdef NDEBUG
constexpr bool DevelopmentBuild = false;
#else
constexpr bool DevelopmentBuild = true;
#endif

// Keeps the overlay's text in the selected language while it is shown.
class AdLoadingText : public Component {
public:
    LocalizedString text{"Main UI", "Ad_Loading"};
    Ref<TextLabel> label;

    void OnEnable() override {
        _binding = text.Bind([this](const std::string& s) {
            if (TextLabel* l = label.get()) l->SetText(s.empty() ? "Loading advertisement..." : s);
        });
    }
    void OnDisable() override { text.Unbind(_binding); }

private:
    int _binding = 0;
};

// A small panel in the skin over a backdrop that takes every tap, just under the advertisement card.
GameObject* BuildAdLoadingOverlay() {
    const UiSkin& skin = UiSkin::Current();
    Canvas* canvas = UiFactory::CreateCanvas("AdLoadingOverlay", {1920, 1080}, AdCard::SortingOrder - 1);
    RectTransform* root = canvas->rectTransform();
    Image* backdrop = UiFactory::CreateImage("Backdrop", root, {100, 100}, Color(0, 0, 0, 0.45f));
    backdrop->rectTransform()->StretchToParent();
    Image* panel = UiFactory::CreatePanel("Panel", root, {620, 160});
    panel->color = skin.panelColor;
    TextLabel* label = UiFactory::CreateText("Text", panel->rectTransform(), "", 40, {580, 120});
    label->color = skin.buttonTextColor;
    auto* text = canvas->gameObject()->AddComponent<AdLoadingText>();
    text->label = label;
    canvas->gameObject()->SetActive(false);
    return canvas->gameObject();
}
}  // namespace

void BuildEconomyGameSceneObjects() {
    GameObject* adObject = GameObject::CreateInactive("AdManager");
    auto* ads = adObject->AddComponent<AdManager>();
    ads->isTestMode = DevelopmentBuild;
    ads->adLoadingOverlay = BuildAdLoadingOverlay();
    ads->fallbackString.SetReference("Main UI", "Ad_Watch");
    ads->localizedAdReasons[AdReason::FreeGems].SetReference("Main UI", "Ad_FreeGems");
    ads->localizedAdReasons[AdReason::FreeEnergy].SetReference("Main UI", "Ad_FreeEnergy");
    ads->localizedAdReasons[AdReason::BattleTripleReward].SetReference("Main UI", "Ad_TripleReward");
    ads->localizedAdReasons[AdReason::BAttleRecoverLossReward].SetReference("Main UI", "Ad_RecoverLoss");
    adObject->SetActive(true);

    GameObject* shopObject = GameObject::CreateInactive("ShopManager");
    shopObject->AddComponent<ShopManager>()->ApplyRecord();
    shopObject->SetActive(true);
}

}  // namespace vask
