// The active world's id and save folder.
#include "core/WorldSaveContext.h"

#include "engine/platform/Strings.h"

#include <cctype>

namespace vask {

// Keeps the active world's id and folder as a pair, with defaults standing in for blank values on
// both reading and writing. SetActiveWorld stores a change and can announce it. Commit goes
// through it silently and then opens the folder to saves, which leaves the announcement to
// NotifyActiveWorldChanged.
std::string WorldSaveContext::ActiveWorldId() { return IsBlank(_activeWorldId) ? DefaultWorldId : _activeWorldId; }

std::string WorldSaveContext::ActiveWorldRelativePath() {
    return IsBlank(_activeWorldRelativePath) ? DefaultWorldRelativePath : _activeWorldRelativePath;
}

void WorldSaveContext::SetActiveWorld(const std::string& worldId, const std::string& relativePath, bool notify) {
    std::string id = IsBlank(worldId) ? DefaultWorldId : worldId;
    std::string path = IsBlank(relativePath) ? DefaultWorldRelativePath : relativePath;
    if (id == _activeWorldId && path == _activeWorldRelativePath) return;
    // Handlers of this event still read the old id and folder; handlers of ActiveWorldChanged read
    // the new ones.
    if (notify) ActiveWorldChanging.Raise();
    _activeWorldId = std::move(id);
    _activeWorldRelativePath = std::move(path);
    if (notify) ActiveWorldChanged.Raise();
}

void WorldSaveContext::Commit(const std::string& worldId, const std::string& relativePath) {
    SetActiveWorld(worldId, relativePath, false);
    // Set even when SetActiveWorld returned early, as when the default world is committed over the
    // initial default.
    _worldCommitted = true;
}

void WorldSaveContext::NotifyActiveWorldChanged() {
    if (ActiveWorldChanged.HasHandlers()) ActiveWorldChanged.Raise();
}

void WorldSaveContext::Reset() {
    _activeWorldId = DefaultWorldId;
    _activeWorldRelativePath = DefaultWorldRelativePath;
    _worldCommitted = true;
}

}  // namespace vask
