// The save store: one record as one line of JSON in a file below the app's data folder.
//
//   JsonDataService store;
//   store.SaveData("worlds/default/garrisons.json", save, false);
//   std::optional<GarrisonSaveFile> loaded = store.LoadData<GarrisonSaveFile>("worlds/default/garrisons.json", false);
//
// Records map to JSON through VASK_RECORD (engine/assets/Record.h). A missing or blank file loads as
// nothing, silently. While the preference "ClearDataInProgress" is 1 every save is skipped. Writes are
// atomic. A file that exists but cannot be read (or nests deeper than any save) is moved aside to a
// kept copy ("<name>.corrupt", then ".corrupt.2", ...) before it is reported as nothing, and a file
// that loads with values that do not fit is copied aside before the caller's next save rewrites it,
// so no save ever destroys what the player had. Kept copies are never overwritten or deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/assets/Record.h"
#include "engine/platform/Files.h"

namespace vask {

// How a load went, for callers that must tell "no save" from "a save we could not read".
enum class DataLoadStatus { Loaded, NoFile, Unreadable };

class IDataService {
public:
    virtual ~IDataService() = default;

    // True when the file was written. The encryption flag is accepted and ignored.
    template <class T>
    bool SaveData(const std::string& relativePath, const T& data, bool encrypted) {
        Json json;
        try {
            json = data;
        } catch (const std::exception& e) {
            return ReportSaveFailure(relativePath, e.what());
        }
        return SaveJson(relativePath, json, encrypted);
    }

    // The record read, or nothing when there is no usable file.
    template <class T>
    std::optional<T> LoadData(const std::string& relativePath, bool encrypted, DataLoadStatus* status = nullptr) {
        DataLoadStatus local = DataLoadStatus::NoFile;
        DataLoadStatus& st = status ? *status : local;
        std::optional<Json> json = LoadJson(relativePath, encrypted, &st);
        if (!json) return std::nullopt;
        if (json->is_null()) {
            st = DataLoadStatus::NoFile;
            return std::nullopt;
        }
        if (!FitsShape<T>(*json)) {
            KeepUnreadableAside(relativePath, "the file holds a JSON " + std::string(json->type_name()) +
                                                  ", not the saved record");
            st = DataLoadStatus::Unreadable;
            return std::nullopt;
        }
        try {
            T out{};
            record_detail::MisfitScope misfits;
            json->get_to(out);
            if (misfits.Count() > 0) KeepCopyAside(relativePath, "values that do not fit were left out");
            st = DataLoadStatus::Loaded;
            return out;
        } catch (const std::exception& e) {
            KeepUnreadableAside(relativePath, e.what());
            st = DataLoadStatus::Unreadable;
            return std::nullopt;
        }
    }

    // The operations a store provides; SaveData and LoadData map records onto them.
    virtual bool SaveJson(const std::string& relativePath, const Json& json, bool encrypted) = 0;
    virtual std::optional<Json> LoadJson(const std::string& relativePath, bool encrypted, DataLoadStatus* status) = 0;
    // Logs a record that could not be read and moves its file out of the way of the next save.
    virtual void KeepUnreadableAside(const std::string& relativePath, const std::string& reason) = 0;
    // Keeps a copy of a file that loaded only in part, before the caller's next save rewrites it.
    virtual void KeepCopyAside(const std::string& relativePath, const std::string& reason) = 0;

protected:
    // Logs a save that failed, naming the file; false.
    static bool ReportSaveFailure(const std::string& file, const std::string& message);

private:
    // A save has the JSON kind its record writes: a record or a string-keyed map is an object, a
    // list an array, a number or string a primitive. An array where an object belongs would read as
    // an empty record and be overwritten by the next save, so it counts as unreadable.
    template <class T>
    static bool FitsShape(const Json& json) {
        if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            return json.is_primitive();
        } else {
            const Json written = T{};
            if (written.is_object()) return json.is_object();
            if (written.is_array()) return json.is_array();
            return json.is_object() || json.is_array();
        }
    }
};

class JsonDataService : public IDataService {
public:
    static constexpr const char* CorruptSuffix = Files::AsideSuffix;

    // A sub-folder between the data folder and every relative path; empty, and nothing changes it.
    std::string additionalDataPath;

    // The file both operations use for a relative path (the path rule of the save store).
    std::string GetCombinedPath(const std::string& relativePath) const;
    // True when a path is used unchanged: already under the data folder, a drive or network path,
    // or a slash-led path that still holds a separator after its leading slashes.
    static bool IsSupportedAbsolutePath(std::string_view path);
    static bool IsUnderPersistentDataPath(std::string_view path);

    bool SaveJson(const std::string& relativePath, const Json& json, bool encrypted) override;
    std::optional<Json> LoadJson(const std::string& relativePath, bool encrypted, DataLoadStatus* status) override;
    void KeepUnreadableAside(const std::string& relativePath, const std::string& reason) override;
    void KeepCopyAside(const std::string& relativePath, const std::string& reason) override;

    // True while a restart has asked for every save to be skipped ("ClearDataInProgress" = 1).
    static bool IsClearingData();
};

}  // namespace vask
