// Object identity and liveness.
#include "engine/scene/Object.h"

#include "engine/scene/Engine.h"

namespace vask {

namespace {
// Numbers objects from 1 upward and lets outside handles notice their end: the liveness record is
// created on first request, shared with its holders, and marked dead by the destructor.
int64_t NextInstanceId() {
    static int64_t next = 0;
    return ++next;
}
}  // namespace

Object::Object() : _instanceId(NextInstanceId()) {}

Object::~Object() {
    if (_liveness) _liveness->alive = false;
}

const std::shared_ptr<detail::Liveness>& Object::liveness() {
    if (!_liveness) _liveness = std::make_shared<detail::Liveness>();
    return _liveness;
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (!object || object->_destroying) return;
    Engine::RequestDestroy(object, delaySeconds);
}

}  // namespace vask
