// The loading overlay shown while scenes load and worlds switch, with its progress bar (0 to 100).
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace vask {

class Slider;

class LoadingScreenService : public Component, public IService {
public:
    // Set on the scene object: the overlay, activated to show, and its bar.
    Ref<GameObject> _loadingScreenGO;
    Ref<Slider> _progressBar;

    // Makes this the current overlay (the bootstrap's creation step calls it).
    void Initialize();
    static LoadingScreenService* Current() { return _current.get(); }

    // Each does nothing without a current service, its overlay object or its bar.
    static void Show();
    static void Show(bool isDisplayed);
    static void Hide();
    static void SetProgress(int progress);

    // The overlay: a full-screen canvas above everything with a bar from 0 to 100, hidden.
    static void BuildOverlay(LoadingScreenService& service);

    void OnDestroy() override;

private:
    static inline Ref<LoadingScreenService> _current;
};

}  // namespace vask
