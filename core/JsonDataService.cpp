// The save store's path rule, its skip while data is being cleared, and the unreadable-file rule.
#include "core/JsonDataService.h"

#include "engine/platform/Strings.h"

#include <cctype>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/SaveJson.h"

namespace vask {

namespace {
// Saves and loads JSON files under the data folder, or at an absolute path when given one.
// GetCombinedPath settles the location for saving, loading and keeping files aside, so callers
// pass the same relative path to each. Failures are logged and returned as false or an empty
// optional, not thrown on from the JSON step. Loading also reports a status that separates a file
// with no content from one that could not be used.
constexpr char DirectorySeparator = '/';
constexpr char AltDirectorySeparator = '/';  // the same on this platform, as its file API defines it

bool IsSlash(char c) { return c == '/' || c == '\\'; }

std::string_view TrimLeadingSlashes(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSlash(s[i])) ++i;
    return s.substr(i);
}

// Every '\' as '/', then no trailing '/'.
std::string OneForm(std::string_view s) {
    // Makes paths comparable as text: "C:\saves\" becomes "C:/saves", and a lone "/" becomes
    // empty.
    std::string out(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// Joins with one separator unless the left part already ends with one.
std::string Combine(std::string_view left, std::string_view right) {
    if (left.empty()) return std::string(right);
    if (right.empty()) return std::string(left);
    std::string out(left);
    if (out.back() != DirectorySeparator && out.back() != AltDirectorySeparator) out += DirectorySeparator;
    out += right;
    return out;
}

// "/a/b.json" gives "/a"; "b.json" and "/b.json" give an empty string, for which SaveJson creates
// no folder.
std::string ParentFolder(const std::string& path) {
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}
}  // namespace

// The result is false in every case, so a failing save can return this call directly.
bool IDataService::ReportSaveFailure(const std::string& file, const std::string& message) {
    Log::Error("Unable to save data due to an error: {}: {} ", file, message);
    return false;
}

bool JsonDataService::IsClearingData() { return Prefs::GetInt("ClearDataInProgress", 0) == 1; }

bool JsonDataService::IsUnderPersistentDataPath(std::string_view path) {
    const std::string& folder = Files::DataFolder();
    // An empty folder would be a prefix of every path, and any path starting with a slash would
    // then pass the test below.
    if (IsBlank(folder)) return false;
    std::string p = OneForm(path), f = OneForm(folder);
    // The character after the prefix must be a slash. With the folder "/data/app",
    // "/data/app/x.json" is inside and "/data/application/x.json" is not.
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

bool JsonDataService::IsSupportedAbsolutePath(std::string_view path) {
    if (IsBlank(path)) return false;
    if (IsUnderPersistentDataPath(path)) return true;
    // The cast matters because isalpha is undefined for negative char values, which non-ASCII
    // bytes can give.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        (path[2] == DirectorySeparator || path[2] == AltDirectorySeparator))
        return true;
    if (path.starts_with("\\\\") || path.starts_with("//")) return true;
    if (!IsSlash(path[0])) return false;
    // A single leading slash is not enough to be absolute: "/save.json" counts as relative and
    // lands in the data folder, while "/tmp/save.json" is used as it stands.
    return TrimLeadingSlashes(path).find_first_of("/\\") != std::string_view::npos;
}

std::string JsonDataService::GetCombinedPath(const std::string& relativePath) const {
    if (IsSupportedAbsolutePath(relativePath)) return relativePath;
    // Leading slashes go from both parts, so "/profiles" and "/save.json" join as
    // profiles/save.json below the data folder.
    std::string_view cleaned = TrimLeadingSlashes(relativePath);
    std::string_view folder = TrimLeadingSlashes(additionalDataPath);
    if (folder.empty()) return Combine(Files::DataFolder(), cleaned);
    return Combine(Combine(Files::DataFolder(), folder), cleaned);
}

bool JsonDataService::SaveJson(const std::string& relativePath, const Json& json, bool /*encrypted*/) {
    // Checked before any folder or file is touched, so a late save cannot bring back data being
    // cleared. The caller sees the same false as for a failure.
    if (IsClearingData()) {
        Log::Info("Save skipped because data clearing is in progress.");
        return false;
    }
    std::string path = GetCombinedPath(relativePath);
    std::string text;
    try {
        // The text is complete before the disk is touched, so a value that cannot be serialized
        // leaves the existing file alone.
        text = json.dump(-1);
    } catch (const std::exception& e) {
        return ReportSaveFailure(path, e.what());
    }
    std::string folder = ParentFolder(path);
    if (!folder.empty() && !Files::DirectoryExists(folder) && !Files::CreateFolder(folder))
        return ReportSaveFailure(path, "cannot create the folder " + folder);
    if (!Files::WriteText(path, text)) return ReportSaveFailure(path, "the file cannot be written");
    return true;
}

std::optional<Json> JsonDataService::LoadJson(const std::string& relativePath, bool /*encrypted*/,
                                              DataLoadStatus* status) {
    DataLoadStatus local;
    DataLoadStatus& st = status ? *status : local;
    // Set first so that the early returns for a missing and for a blank file both report NoFile.
    st = DataLoadStatus::NoFile;
    std::string path = GetCombinedPath(relativePath);
    if (!Files::Exists(path)) return std::nullopt;
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) {
        Log::Error("Failed to load data due to: cannot read {} ", path);
        // A file that cannot be read stays where it is; only one whose text fails to parse is
        // moved aside.
        st = DataLoadStatus::Unreadable;
        return std::nullopt;
    }
    if (IsBlank(*text)) return std::nullopt;
    std::string error;
    std::optional<Json> json = ParseSaveJson(*text, error);
    if (!json) {
        // Takes the relative path, since the callee combines it itself.
        KeepUnreadableAside(relativePath, error);
        st = DataLoadStatus::Unreadable;
        return std::nullopt;
    }
    st = DataLoadStatus::Loaded;
    return json;
}

void JsonDataService::KeepUnreadableAside(const std::string& relativePath, const std::string& reason) {
    std::string path = GetCombinedPath(relativePath);
    Log::Error("Failed to load data due to: {}: {} ", path, reason);
    // Moving the file frees its name, so the next load reports NoFile and the next save does not
    // overwrite the damaged text.
    if (std::optional<std::string> aside = Files::MoveAside(path))
        Log::Warning("JsonDataService: kept the unreadable {} aside as {}", path, *aside);
}

void JsonDataService::KeepCopyAside(const std::string& relativePath, const std::string& reason) {
    std::string path = GetCombinedPath(relativePath);
    // Copies instead of moving, because the file was partly usable and stays in place. When no
    // copy results, nothing is logged.
    if (std::optional<std::string> aside = Files::CopyAside(path))
        Log::Warning("JsonDataService: {} loaded in part ({}); the file as it was is kept as {}", path, reason, *aside);
}

}  // namespace vask
