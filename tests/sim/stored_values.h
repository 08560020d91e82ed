// Files of stored results that a test holds a run against: a comment line, then one record a
// line, its fields apart by spaces. A test writes its file again only when asked to by a
// variable of the environment, for an intended change of what it computes.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using StoredRecord = std::vector<std::string>;  // the fields of one line

// The records of a stored file, blank lines and comments left out; none when it cannot be read.
inline std::vector<StoredRecord> ReadStoredRecords(const std::string& path) {
    std::ifstream file(path);
    std::vector<StoredRecord> records;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        StoredRecord record;
        for (std::string field; fields >> field;) record.push_back(field);
        records.push_back(record);
    }
    return records;
}

// Writes "# comment", then each line as given; false when the file cannot be written.
inline bool WriteStoredRecords(const std::string& path, const std::string& comment,
                               const std::vector<std::string>& lines) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    bool ok = std::fprintf(file, "# %s\n", comment.c_str()) >= 0;
    for (const std::string& line : lines) ok = std::fprintf(file, "%s\n", line.c_str()) >= 0 && ok;
    return std::fclose(file) == 0 && ok;
}

// A line of fields formatted as printf does.
template <typename... Fields>
std::string StoredLine(const char* format, Fields... fields) {
    char line[256];
    std::snprintf(line, sizeof line, format, fields...);
    return line;
}
