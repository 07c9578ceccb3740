// File operations with atomic writes.
#include "engine/platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/platform/Log.h"

namespace fs = std::filesystem;

namespace vask {

namespace {
std::string& DataFolderStorage() {
    static std::string folder = Files::DefaultDataFolder();
    return folder;
}

// A temporary name no other write uses, even one of another process on the same folder, so two
// saves of one file never write into or rename each other's half-written temporary.
std::string TemporaryNameFor(const std::string& path) {
    static uint64_t counter = 0;
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
}

// A save that would write what the file already holds costs a flush to storage for nothing (tens
// of milliseconds on phone flash); the file on disk is already the result.
bool HoldsSameBytes(const std::string& path, const void* data, size_t size) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != size || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::string held(size, '\0');
    if (!in || !in.read(held.data(), static_cast<std::streamsize>(size))) return false;
    return std::memcmp(held.data(), data, size) == 0;
}

// The save pass's folders still to sync, and how deep the open passes nest.
struct FolderSyncs {
    int passDepth = 0;
    std::set<std::string> pending;
    uint64_t done = 0;
};
FolderSyncs& Syncs() {
    static FolderSyncs syncs;
    return syncs;
}

void SyncFolder(const std::string& folder) {
    ++Syncs().done;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A file system that cannot sync a folder (EINVAL) keeps its entries its own way.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS))
        Log::Warning("Files: cannot sync the folder {}: {}", folder, std::strerror(errno));
    if (fd >= 0) ::close(fd);
}

// The folder holding a renamed or created entry: synced now, or when the open save pass ends.
void NoteChangedFolder(const fs::path& entry) {
    std::string folder = entry.has_parent_path() ? entry.parent_path().string() : std::string(".");
    if (Syncs().passDepth > 0) Syncs().pending.insert(std::move(folder));
    else SyncFolder(folder);
}

// Creates the folder and those missing above it; each one created is an entry of the folder above it.
void CreateFolders(const fs::path& folder, std::error_code& ec) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) missing.push_back(p);
    fs::create_directories(folder, ec);
    for (const fs::path& created : missing)
        if (fs::is_directory(created)) NoteChangedFolder(created);
}

bool WriteAtomic(const std::string& path, const void* data, size_t size) {
    if (HoldsSameBytes(path, data, size)) return true;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) CreateFolders(target.parent_path(), ec);
    std::string temp = TemporaryNameFor(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Files: cannot write {}: {}", path, std::strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    int failure = 0;  // the errno of the first step that failed
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && std::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(temp.c_str());
        Log::Error("Files: cannot write {}: {}", path, std::strerror(failure));
        return false;
    }
    NoteChangedFolder(target);
    return true;
}
}  // namespace

Files::SavePass::SavePass() { ++Syncs().passDepth; }

Files::SavePass::~SavePass() {
    FolderSyncs& syncs = Syncs();
    if (--syncs.passDepth > 0) return;
    std::set<std::string> folders = std::move(syncs.pending);
    syncs.pending.clear();
    for (const std::string& folder : folders) SyncFolder(folder);
}

uint64_t Files::FolderSyncCount() { return Syncs().done; }

std::string Files::DefaultDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return Join(xdg, "vask");
    if (const char* home = std::getenv("HOME"); home && *home) return Join(home, ".local/share/vask");
    return "vask-data";
}

const std::string& Files::DataFolder() { return DataFolderStorage(); }
void Files::SetDataFolder(std::string path) { DataFolderStorage() = std::move(path); }

bool Files::Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::string> Files::ReadText(const std::string& path) {
    // A folder opens as a stream that reads nothing; it is no file.
    if (DirectoryExists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<uint8_t>> Files::ReadBytes(const std::string& path) {
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

bool Files::WriteText(const std::string& path, std::string_view text) {
    return WriteAtomic(path, text.data(), text.size());
}

bool Files::WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    return WriteAtomic(path, bytes.data(), bytes.size());
}

bool Files::Delete(const std::string& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) Log::Warning("Files: cannot delete {}: {}", path, ec.message());
    return removed && !ec;
}

bool Files::CreateFolder(const std::string& path) {
    std::error_code ec;
    CreateFolders(path, ec);
    if (ec) {
        Log::Error("Files: cannot create folder {}: {}", path, ec.message());
        return false;
    }
    return true;
}

bool Files::Rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        Log::Error("Files: cannot rename {} to {}: {}", from, to, ec.message());
        return false;
    }
    NoteChangedFolder(to);
    if (fs::path(from).parent_path() != fs::path(to).parent_path()) NoteChangedFolder(from);
    return true;
}

std::vector<std::string> Files::ListFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string Files::FreeAsideName(const std::string& path) {
    std::string name = path + AsideSuffix;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec) || fs::is_symlink(name, ec); ++n) name = path + AsideSuffix + "." + std::to_string(n);
    return name;
}

std::optional<std::string> Files::MoveAside(const std::string& path) {
    std::string aside = FreeAsideName(path);
    if (!Rename(path, aside)) return std::nullopt;
    return aside;
}

std::optional<std::string> Files::CopyAside(const std::string& path) {
    std::optional<std::string> text = ReadText(path);
    if (!text) {
        Log::Error("Files: cannot read {} to keep a copy of it", path);
        return std::nullopt;
    }
    // A file read twice in one start (or at every start until it is rewritten) is kept once.
    std::string name = path + AsideSuffix;
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec); ++n) {
        if (ReadText(name) == text) return name;
        name = path + AsideSuffix + "." + std::to_string(n);
    }
    if (!WriteText(name, *text)) return std::nullopt;
    return name;
}

namespace {
// "<anything>.<pid>-<counter>.tmp", as TemporaryNameFor makes them; the pid, or 0 when it is not one.
long TemporaryFileOwner(const std::string& name) {
    if (!name.ends_with(".tmp")) return 0;
    std::string stem = name.substr(0, name.size() - 4);
    size_t dot = stem.rfind('.');
    if (dot == std::string::npos) return 0;
    std::string tag = stem.substr(dot + 1);
    size_t dash = tag.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == tag.size()) return 0;
    for (size_t i = 0; i < tag.size(); ++i)
        if (i != dash && (tag[i] < '0' || tag[i] > '9')) return 0;
    if (dash > 9) return 0;
    return std::stol(tag.substr(0, dash));
}

bool ProcessIsAlive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }
}  // namespace

int Files::RemoveStaleTemporaryFiles(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    const long self = static_cast<long>(::getpid());
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The game writes at the root and in each world's folder ("worlds/<id>/"), nowhere deeper.
        if (it.depth() >= 2) it.disable_recursion_pending();
        if (!it->is_regular_file(ec)) continue;
        long owner = TemporaryFileOwner(it->path().filename().string());
        // Another running copy of the game may be writing it now.
        if (owner <= 0 || (owner != self && ProcessIsAlive(owner))) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) {
            Log::Info("Files: removed {}, left by an interrupted save", it->path().string());
            ++removed;
        }
    }
    return removed;
}

bool Files::CheckDataFolderWritable() {
    const std::string& folder = DataFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string probe = Join(folder, ".write-check");
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::Error("Files: the data folder {} cannot be written ({}); progress will not be saved", folder,
                   std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string Files::FullPath(std::string_view path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    std::string full = p.lexically_normal().string();
    while (full.size() > 1 && (full.back() == '/' || full.back() == '\\')) full.pop_back();
    return full;
}

std::string Files::Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    while (!out.empty() && out.back() == '/') out.pop_back();
    size_t i = 0;
    while (i < b.size() && b[i] == '/') ++i;
    out += '/';
    out.append(b.substr(i));
    return out;
}

}  // namespace vask
