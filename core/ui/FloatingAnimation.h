// Bobs an object back and forth between its start position and an offset, with easing, after an
// initial delay; one leg lasts 1 / speed seconds of game time.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"

namespace vask {

class FloatingAnimation : public Component {
public:
    Vector3 _maxMovement{};  // the far end, relative to the start
    float _speed = 1;        // legs per second
    float _delayTime = 0;    // seconds before the first leg
    Ease _ease = Ease::Linear;

    bool hasStarted() const { return _hasStarted; }
    bool isReturning() const { return _isReturning; }
    Vector3 startPosition() const { return _startPosition; }

    // Advances by dt seconds and places the object (what each frame does with the frame time).
    void Advance(float dt);

    void Start() override;
    void Update() override;

private:
    Vector3 _startPosition{};
    float _deltaTime = 0;
    bool _hasStarted = false;
    bool _isReturning = false;
};

}  // namespace vask
