// The preference store: ints, floats and strings by key, kept as one JSON file in the data folder.
#pragma once

#include <string>

namespace vask {

class Prefs {
public:
    static constexpr const char* FileName = "prefs.json";

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store to disk; values set since the last save are lost if the app dies first.
    static bool Save();
    // Forgets what is in memory and reads the file again on next use (after the data folder changes).
    static void Reload();
};

}  // namespace vask
