// The main menu's objects for a landscape phone, drawn with the game's skin: a full-screen canvas
// over the game with the world cards in a row, the GEM and ENERGY counters, an empty slot at the
// top right for the settings button, and the "Delete save?" dialog. Objects are named for scripts:
// "WorldCard_<id>/Play", "/DeleteSave", "/UnlockGems", "/UnlockAd", "DeleteSaveDialog/Confirm",
// "/Cancel".
#pragma once

namespace vask {

class Canvas;
class MainMenuManager;
class MainMenuResourceCounter;
class RectTransform;
class WorldCard;
class WorldResetConfirmationPanel;

struct MainMenuScene {
    Canvas* canvas = nullptr;
    MainMenuManager* manager = nullptr;
    RectTransform* cardsContainer = nullptr;
    RectTransform* settingsButtonSlot = nullptr;  // empty: the settings button goes here
    MainMenuResourceCounter* gemCounter = nullptr;
    MainMenuResourceCounter* energyCounter = nullptr;
    WorldResetConfirmationPanel* resetDialog = nullptr;
};

// The menu canvas draws over every game canvas and under the loading overlay.
inline constexpr int MainMenuSortingOrder = 50;

// One world card, inactive until its scene settings are in, then active (the card template).
WorldCard* BuildWorldCard(RectTransform* parent);
MainMenuScene BuildMainMenuObjects();

}  // namespace vask
