// On a party token: registers the token's label with the party label service when it starts and
// takes it away when it is disabled or destroyed.
#pragma once

#include <string>

#include "campaign/OwnerType.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "map/PartyLabelService.h"

namespace vask {

class SpriteRenderer;

class PartyMapLabel : public Component {
public:
    std::string _garrisonId = "Player";
    Ref<GameObject> _labelPosition;  // the anchor the label floats over (required)
    Ref<SpriteRenderer> _mainVisual;
    PartyLabelFaction _faction = PartyLabelFaction::Player;
    Ref<PartyLabelService> _serviceOverride;
    bool _useOwnerRelationship = false;
    Relationships::OwnerType _runtimeOwner = static_cast<Relationships::OwnerType>(0);
    Relationships::RelationshipType _runtimeRelationship = Relationships::RelationshipType::Neutral;

    void SetRuntimeOwnerAndRelationship(Relationships::OwnerType owner, Relationships::RelationshipType relationship);
    void SetRuntimeFaction(PartyLabelFaction faction);

    void Start() override;
    void OnDisable() override;

private:
    PartyLabelService* Service() const;
};

}  // namespace vask
