// The loading overlay: shown, hidden and given progress by start-up and the world switch.
#include "core/LoadingScreenService.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"

namespace vask {

namespace {
constexpr int OverlaySortingOrder = 1000;  // above every game canvas
}

void LoadingScreenService::Initialize() { _current = this; }

void LoadingScreenService::Show() {
    LoadingScreenService* s = Current();
    if (s && s->_loadingScreenGO) s->_loadingScreenGO->SetActive(true);
}

void LoadingScreenService::Show(bool isDisplayed) {
    if (isDisplayed) Show();
    else Hide();
}

void LoadingScreenService::Hide() {
    LoadingScreenService* s = Current();
    if (s && s->_loadingScreenGO) s->_loadingScreenGO->SetActive(false);
}

void LoadingScreenService::SetProgress(int progress) {
    LoadingScreenService* s = Current();
    if (s && s->_progressBar) s->_progressBar->SetValue(static_cast<float>(progress));
}

void LoadingScreenService::BuildOverlay(LoadingScreenService& service) {
    Canvas* canvas = UiFactory::CreateCanvas("LoadingOverlay", {1920, 1080}, OverlaySortingOrder);
    Image* background = UiFactory::CreateImage("Background", canvas->rectTransform(), {1920, 1080},
                                               Color{0.10f, 0.13f, 0.20f, 1});
    background->rectTransform()->StretchToParent();
    // The bar sits on a panel of the skin, low on the screen, clear of a phone's rounded corners.
    Image* frame = UiFactory::CreatePanel("ProgressFrame", canvas->rectTransform(), {1000, 110});
    frame->rectTransform()->SetAnchoredPosition({0, -320});
    frame->raycastTarget = false;
    Slider* bar = UiFactory::CreateSlider("ProgressBar", canvas->rectTransform(), {900, 48});
    bar->rectTransform()->SetAnchoredPosition({0, -320});
    if (bar->handleRect) bar->handleRect->gameObject()->SetActive(false);  // progress, not a control
    bar->SetMinValue(0);
    bar->SetMaxValue(100);
    bar->SetValueWithoutNotify(0);
    bar->SetInteractable(false);
    canvas->gameObject()->SetActive(false);
    service._loadingScreenGO = canvas->gameObject();
    service._progressBar = bar;
}

void LoadingScreenService::OnDestroy() {
    if (_current.get() == this) _current.Reset();
}

}  // namespace vask
