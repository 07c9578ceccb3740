// Loads every packaged campaign record and reports what is missing or inconsistent: unit classes
// and their levels, stats, the owner palette, world definitions, layouts and settlement
// definitions, soldier rows and world pictures. A named sprite that no atlas or picture holds is a
// warning, never an error.
#pragma once

#include <string>
#include <vector>

namespace vask {

enum class DataIssueLevel { Info, Warning, Error };

struct DataIssue {
    DataIssueLevel level;
    std::string record;   // the record name the issue is about
    std::string message;
};

struct DataCheckReport {
    std::vector<DataIssue> issues;

    int Count(DataIssueLevel level) const;
    int ErrorCount() const { return Count(DataIssueLevel::Error); }
    // True when some issue of at least `level` is about `record` and its message holds `fragment`.
    bool Has(DataIssueLevel level, const std::string& record, const std::string& fragment) const;
    // One line per issue, errors first.
    std::string Describe(DataIssueLevel minimum = DataIssueLevel::Info) const;
};

// Checks the records under the packaged data folder (Assets::Root()).
DataCheckReport CheckCampaignData();

// Forgets every campaign record loaded so far, so that the next lookups read the data folder anew.
// For tests and tools only: pointers handed out before become invalid.
void ClearCampaignRecordCaches();

}  // namespace vask
