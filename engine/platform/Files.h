// The app's data folder and the file operations on it. Every write is atomic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

class Files {
public:
    // The folder the game saves into: --data-dir, else $XDG_DATA_HOME/vask, else ~/.local/share/vask.
    static const std::string& DataFolder();
    static void SetDataFolder(std::string path);
    static std::string DefaultDataFolder();

    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    static std::optional<std::string> ReadText(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
    // Writes beside the target, flushes, then renames over it, so a failed or torn write
    // never leaves a half file. Creates missing parent folders. A file that already holds exactly
    // these bytes is left as it is. False (and a log line) on failure.
    // The rename lasts through a power cut only once its folder is synced too: at once, or at the
    // end of the save pass that is open.
    static bool WriteText(const std::string& path, std::string_view text);
    static bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes);
    static bool Delete(const std::string& path);
    static bool CreateFolder(const std::string& path);
    static bool Rename(const std::string& from, const std::string& to);
    static std::vector<std::string> ListFiles(const std::string& folder);

    // Kept copies of a player's file that the game could not use whole: "<file>.corrupt", then
    // "<file>.corrupt.2", ".3" and so on. The game never overwrites or deletes one.
    static constexpr const char* AsideSuffix = ".corrupt";
    // The first kept-copy name of the file that is still free.
    static std::string FreeAsideName(const std::string& path);
    // Moves the file to a free kept-copy name; the name, or nothing (logged) when it cannot.
    static std::optional<std::string> MoveAside(const std::string& path);
    // Copies the file to a free kept-copy name, unless a kept copy already holds the same text;
    // the copy's name, or nothing (logged) when it cannot.
    static std::optional<std::string> CopyAside(const std::string& path);
    // Removes, in the folder and two levels below it (the worlds' folders), the temporary files of
    // atomic writes that a killed run left behind ("<file>.<pid>-<n>.tmp" of a process that is gone). Returns how many went.
    static int RemoveStaleTemporaryFiles(const std::string& folder);
    // Creates the data folder and proves a file can be written there; logs one error if not.
    static bool CheckDataFolderWritable();
    // The absolute, normalised form of a path ("." and ".." resolved by name, relative paths from the
    // working folder), with trailing '/' and '\' trimmed; the root stays "/". Links are not followed.
    static std::string FullPath(std::string_view path);
    // One save pass: while one is open (they nest), each folder that a write renamed into or
    // created a folder in is synced once, when the outermost pass closes, instead of after every
    // write, so a pass that writes ten files into two folders syncs two folders. Main thread only.
    class SavePass {
    public:
        SavePass();
        ~SavePass();
        SavePass(const SavePass&) = delete;
        SavePass& operator=(const SavePass&) = delete;
    };
    // How many folder syncs this run has made (for tests and measurements).
    static uint64_t FolderSyncCount();

    // Joins path parts with single slashes ("a/" + "/b" is "a/b").
    static std::string Join(std::string_view a, std::string_view b);
    template <class... Rest> static std::string Join(std::string_view a, std::string_view b, Rest... rest) {
        return Join(Join(a, b), rest...);
    }
};

}  // namespace vask
