// Component enable state and its routine shortcuts.
#include "engine/scene/Component.h"

#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask {

Component::~Component() = default;

Transform& Component::transform() const { return _gameObject->transform(); }

bool Component::isActiveAndEnabled() const { return _enabled && _gameObject && _gameObject->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // The flag is already stored, so a component on an inactive object gets no callback now;
    // ActivateComponent reads the flag when the object wakes.
    if (!_gameObject || !_gameObject->activeInHierarchy() || _destroying) return;
    if (enabled) Engine::ActivateComponent(this);
    else Engine::DeactivateComponent(this);
}

void Component::DropPass(PassBits bit) {
    // Starting from 31 (all five bits), dropping UsesUpdate (2) leaves 29. The shared type mask is
    // cleared too, which retires the pass for every instance of the type.
    _passes &= static_cast<uint8_t>(~bit);
    if (_typePasses) *_typePasses &= static_cast<uint8_t>(~bit);
}

// An override must not call these base versions: doing so would switch the callback off for its
// whole type.
void Component::FixedUpdate() { DropPass(UsesFixedUpdate); }
void Component::Update() { DropPass(UsesUpdate); }
void Component::LateUpdate() { DropPass(UsesLateUpdate); }
void Component::OnCollisionStay2D(const Collision2D&) { DropPass(UsesCollisionStay); }
void Component::OnTriggerStay2D(Collider2D&) { DropPass(UsesTriggerStay); }

RoutineHandle Component::StartRoutine(Routine routine) {
    // A component awaiting destruction can still read as active and enabled until the flush, hence
    // the separate _destroying test.
    if (!isActiveAndEnabled() || _destroying) {
        Log::Warning("Routine not started: {} is inactive", _gameObject ? _gameObject->name : std::string("?"));
        return {};
    }
    return Routines::Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { Routines::Stop(handle); }
void Component::StopAllRoutines() { Routines::StopAll(this); }

}  // namespace vask
