// The active world's id and save folder.
#include "core/WorldSaveContext.h"

#include <cctype>

namespace vask {

namespace {
bool IsBlank(const std::string& s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::string WorldSaveContext::ActiveWorldId() { return IsBlank(_activeWorldId) ? DefaultWorldId : _activeWorldId; }

std::string WorldSaveContext::ActiveWorldRelativePath() {
    return IsBlank(_activeWorldRelativePath) ? DefaultWorldRelativePath : _activeWorldRelativePath;
}

void WorldSaveContext::SetActiveWorld(const std::string& worldId, const std::string& relativePath, bool notify) {
    std::string id = IsBlank(worldId) ? DefaultWorldId : worldId;
    std::string path = IsBlank(relativePath) ? DefaultWorldRelativePath : relativePath;
    if (id == _activeWorldId && path == _activeWorldRelativePath) return;
    if (notify) ActiveWorldChanging.Raise();
    _activeWorldId = std::move(id);
    _activeWorldRelativePath = std::move(path);
    if (notify) ActiveWorldChanged.Raise();
}

void WorldSaveContext::NotifyActiveWorldChanged() {
    if (ActiveWorldChanged.HasHandlers()) ActiveWorldChanged.Raise();
}

void WorldSaveContext::Reset() {
    _activeWorldId = DefaultWorldId;
    _activeWorldRelativePath = DefaultWorldRelativePath;
}

}  // namespace vask
