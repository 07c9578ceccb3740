// The marker of long-lived managers and services; the registry stores only these.
#pragma once

namespace vask {

class IService {
public:
    virtual ~IService() = default;
};

}  // namespace vask
