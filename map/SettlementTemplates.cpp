// The settlement templates and their stand-in art.
#include "map/SettlementTemplates.h"

#include <cmath>
#include <map>

#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "engine/assets/Assets.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/text/TextRenderer.h"
#include "map/CameraController.h"
#include "map/ZoomScale.h"

namespace vask {

namespace {
std::map<std::string, ObjectTemplate, std::less<>>& Registry() {
    static std::map<std::string, ObjectTemplate, std::less<>> registry;
    return registry;
}

// The name's em in world units: at the start view (14 units of half-height) its capitals stand 22
// pixels tall on a 1080-pixel screen, readable on a phone held at arm's length.
constexpr float NameFontSize = 0.8f;

constexpr const char* KindNames[] = {"Settlement_Capital", "Settlement_Town", "Settlement_Fort", "Settlement_Village"};

// Sprite width in world units per kind: capitals stand out, villages are small.
float KindSize(const std::string& name) {
    if (name == "Settlement_Capital") return 2.6f;
    if (name == "Settlement_Town") return 2.2f;
    if (name == "Settlement_Fort") return 2.2f;
    return 1.8f;
}

// The map sprite the template's record names ("SettlementTemplates/Settlement_Town"), else a
// stand-in silhouette drawn here, so a missing picture still shows the settlement.
std::shared_ptr<Sprite> MapSprite(const std::string& templateName) {
    std::optional<Json> record = Assets::LoadJson("SettlementTemplates/" + templateName);
    if (record && record->is_object()) {
        auto it = record->find("settlementVisual");
        if (it != record->end() && it->is_string())
            if (std::shared_ptr<Sprite> sprite = SpriteRegistry::Find(it->get<std::string>())) return sprite;
    }
    Log::Warning("SettlementTemplates: No map sprite for '" + templateName + "'; a stand-in is drawn.");
    return SettlementTemplates::PlaceholderSprite(templateName);
}

// Inside test of each kind's silhouette on a square of side 1 centred on 0 (u, v in -0.5..0.5).
bool Inside(const std::string& name, float u, float v) {
    float au = std::fabs(u), av = std::fabs(v);
    if (name == "Settlement_Capital") {
        // A keep with battlements on top and bottom.
        if (au > 0.42f || av > 0.42f) return false;
        if (av > 0.30f) return std::fmod(u + 0.42f, 0.21f) < 0.12f;
        return true;
    }
    if (name == "Settlement_Town") return au <= 0.42f && av <= 0.42f - au * 0.5f;  // a hexagon
    if (name == "Settlement_Fort") return au + av <= 0.46f;                        // a diamond
    return u * u + v * v <= 0.40f * 0.40f;                                          // a village disc
}
}  // namespace

void SettlementTemplates::Register(const std::string& name, ObjectTemplate objectTemplate) {
    Registry()[name] = std::move(objectTemplate);
}

const ObjectTemplate* SettlementTemplates::Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

void SettlementTemplates::Clear() { Registry().clear(); }

std::shared_ptr<Sprite> SettlementTemplates::PlaceholderSprite(const std::string& templateName) {
    static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> cache;
    auto it = cache.find(templateName);
    if (it != cache.end()) return it->second;
    // A white body with a dark rim, so the owner's tint fills the body and the rim keeps the shape
    // readable on land of a similar colour.
    constexpr int Side = 48;
    Picture picture;
    picture.width = picture.height = Side;
    picture.pixels.assign(static_cast<size_t>(Side) * Side * 4, 0);
    const float rim = 2.5f / Side;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            float u = (x + 0.5f) / Side - 0.5f, v = (y + 0.5f) / Side - 0.5f;
            if (!Inside(templateName, u, v)) continue;
            bool edge = !Inside(templateName, u - rim, v) || !Inside(templateName, u + rim, v) ||
                        !Inside(templateName, u, v - rim) || !Inside(templateName, u, v + rim);
            uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * Side + x) * 4];
            uint8_t shade = edge ? 40 : 255;
            p[0] = p[1] = p[2] = shade;
            p[3] = 255;
        }
    auto texture = Texture::FromPicture(picture, FilterMode::Bilinear, templateName);
    auto sprite = Sprite::Create(texture, {0.5f, 0.5f}, Side / KindSize(templateName), templateName);
    cache[templateName] = sprite;
    return sprite;
}

GameObject* SettlementTemplates::BuildSettlementObject(const std::string& templateName, Transform* parent) {
    GameObject* go = GameObject::CreateInactive(templateName, parent);
    go->AddComponent<Garrison>();
    const float size = KindSize(templateName);
    std::shared_ptr<Sprite> art = MapSprite(templateName);
    // The art stands on the settlement's point; the contact circle covers its body.
    const Bounds artBounds = art->bounds();
    const float artWidth = artBounds.size().x > 0 ? artBounds.size().x : 1.0f;
    const float scale = size / artWidth;
    auto* contact = go->AddComponent<CircleCollider2D>(size * 0.45f);
    contact->SetIsTrigger(true);
    contact->SetOffset({0.0f, artBounds.center.y * scale});
    GameObject* mercObject = GameObject::Create("Mercenaries", &go->transform());
    auto* merc = mercObject->AddComponent<Garrison>();

    GameObject* visualObject = GameObject::Create("Visual", &go->transform());
    auto* visual = visualObject->AddComponent<SpriteRenderer>();
    visual->sprite = art;
    visualObject->transform().SetLocalScale({scale, scale, 1.0f});
    // Above the terrain and its territory tint, which draws in the "Terrain" layer.
    visual->SetSortingLayerName("Settlements");
    visual->sortingOrder = 100;

    // The name hangs from its top edge just under the art, so that as it grows with the view
    // zoomed out it grows away from the art rather than over it.
    GameObject* nameObject = GameObject::Create("Name", &go->transform());
    nameObject->transform().SetLocalPosition({0.0f, (artBounds.min().y * scale) - 0.05f, 0.0f});
    auto* label = nameObject->AddComponent<TextRenderer>();
    label->settings.fontSize = NameFontSize;
    label->settings.rectSize = {NameFontSize * 14, NameFontSize * 1.4f};
    label->settings.horizontal = HorizontalAlignment::Center;
    label->settings.vertical = VerticalAlignment::Top;
    label->settings.wrap = false;
    label->pivot = {0.5f, 1.0f};
    label->SetSortingLayerName("Settlements");
    label->sortingOrder = 101;
    // Past the start view's size the name keeps its size on screen.
    auto* nameScale = nameObject->AddComponent<ZoomScale>();
    nameScale->persistentZoom = MapStartViewSize;

    auto* controller = go->AddComponent<SettlementController>();
    controller->_mercGarrison = merc;
    controller->shopOffers = ShopOffersFor(templateName);
    controller->settlementVisual = visual;
    Ref<TextRenderer> labelRef = label;
    controller->OnSettlementDataUpdated.Add(label, [labelRef, controller](SettlementData::SettlementState*) {
        if (TextRenderer* l = labelRef.get()) l->SetText(controller->GetSettlementName());
    });
    controller->battleMarkerTemplate = [](Transform* markerParent) {
        GameObject* marker = GameObject::Create("Battle Marker", markerParent);
        auto* r = marker->AddComponent<SpriteRenderer>();
        r->sprite = PlaceholderSprite("Settlement_Fort");
        r->color = Color{0.9f, 0.15f, 0.1f, 1.0f};
        r->SetSortingLayerName("Settlements");
        r->sortingOrder = 102;
        marker->transform().SetLocalScale({0.6f, 0.6f, 1.0f});
        return marker;
    };
    go->SetActive(true);
    return go;
}

std::vector<const ShopOfferSO*> SettlementTemplates::ShopOffersFor(const std::string& templateName) {
    std::vector<const ShopOfferSO*> offers;
    if (!loadShopOffer) return offers;
    std::optional<Json> record = Assets::LoadJson("SettlementTemplates/" + templateName);
    if (!record || !record->is_object()) return offers;
    auto it = record->find("shopOffers");
    if (it == record->end() || !it->is_array()) return offers;
    for (const Json& name : *it) {
        const ShopOfferSO* offer = name.is_string() ? loadShopOffer(name.get<std::string>()) : nullptr;
        if (offer)
            offers.push_back(offer);
        else
            Log::Warning("SettlementTemplates: '" + templateName + "' names the shop offer " + name.dump() +
                         ", which is not packaged; it is left out.");
    }
    return offers;
}

void SettlementTemplates::RegisterDefaults() {
    for (const char* name : KindNames)
        Register(name, [kind = std::string(name)](Transform* parent) { return BuildSettlementObject(kind, parent); });
}

}  // namespace vask
