// The floating timeline: wait, then alternate out and back legs.
#include "core/ui/FloatingAnimation.h"

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

void FloatingAnimation::Start() { _startPosition = transform().localPosition(); }

void FloatingAnimation::Update() { Advance(Time::deltaTime()); }

void FloatingAnimation::Advance(float dt) {
    if (!_hasStarted) {
        _deltaTime += dt;
        if (_deltaTime < _delayTime) return;
        _deltaTime = 0;
        _hasStarted = true;
    }
    // The frame that ends the delay already moves by its own time.
    _deltaTime += dt * _speed;
    float t = Mathf::Clamp01(_deltaTime);
    float e = Mathf::Clamp01(EaseValue(_ease, t));
    Vector3 far = _startPosition + _maxMovement;
    Vector3 from = _isReturning ? far : _startPosition;
    Vector3 to = _isReturning ? _startPosition : far;
    transform().SetLocalPosition(from + (to - from) * e);
    if (t >= 1) {
        _deltaTime = 0;
        _isReturning = !_isReturning;
    }
}

}  // namespace vask
