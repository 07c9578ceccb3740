// A party token's label registration.
#include "map/PartyMapLabel.h"

#include "campaign/Garrison.h"
#include "campaign/RelationShipData.h"
#include "core/SingletonService.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace vask {

// Ties a party token to its label in the label service, using an assigned service or else the
// registered one. Start settles the id and registers the label with a colour source chosen by the
// runtime setters; OnDisable removes it under that same id.
PartyLabelService* PartyMapLabel::Service() const {
    if (PartyLabelService* service = _serviceOverride.get()) return service;
    return SingletonService::TryGet<PartyLabelService>();
}

void PartyMapLabel::Start() {
    // A garrison on the same object overrides the authored id, unless its own is empty. The result
    // is stored because OnDisable needs the same key.
    if (Garrison* garrison = GetComponent<Garrison>(); garrison && !garrison->garrisonId.empty())
        _garrisonId = garrison->garrisonId;
    PartyLabelService* service = Service();
    if (!service) {
        Log::Warning("PartyMapLabel on {}: PartyLabelService not registered. Add it to CanvasPartyLabels.",
                     gameObject()->name);
        return;
    }
    GameObject* anchor = _labelPosition.get();
    if (!anchor) {
        Log::Warning("PartyMapLabel on {}: assign _labelPosition.", gameObject()->name);
        return;
    }
    if (_useOwnerRelationship) service->Register(_garrisonId, &anchor->transform(), _runtimeOwner, _runtimeRelationship);
    else service->Register(_garrisonId, &anchor->transform(), _faction);
}

void PartyMapLabel::OnDisable() {
    // Does nothing for an id that has no label, as when Start returned early.
    if (PartyLabelService* service = Service()) service->Unregister(_garrisonId);
}

void PartyMapLabel::SetRuntimeOwnerAndRelationship(Relationships::OwnerType owner,
                                                   Relationships::RelationshipType relationship) {
    // Start reads these fields when it registers the label, so they must be set before then to
    // affect its colour; the token's sprite is tinted at once.
    _useOwnerRelationship = true;
    _runtimeOwner = owner;
    _runtimeRelationship = relationship;
    if (SpriteRenderer* visual = _mainVisual.get())
        if (const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current())
            visual->color = palette->GetColor(owner, relationship);
}

void PartyMapLabel::SetRuntimeFaction(PartyLabelFaction faction) {
    // Undoes an earlier owner and relationship choice, so Start registers by faction.
    _useOwnerRelationship = false;
    _faction = faction;
}

}  // namespace vask
