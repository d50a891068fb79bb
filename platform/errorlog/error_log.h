#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/errorlog/error_log_ids.h"
#include "platform/os/append_file.h"

namespace cab::errlog {

// One report as the error log received it.
struct Report {
    std::string time;  // local time, ISO 8601
    double number = 0;
    std::string description;
    std::string source;
    std::string procedure;
    bool first = false;  // the first report to a newly created log object
};

// How much the error log keeps: the newest `reports` reports in memory, and a log file of at most
// `fileBytes` bytes beside its `files` predecessors (errorlog.txt.1 the newest); an older one goes.
struct LogBounds {
    std::size_t reports = 1000;
    std::uint64_t fileBytes = 1u << 20;
    int files = 3;

    static constexpr std::size_t MaxReports = 1'000'000;
    static constexpr std::uint64_t MinFileBytes = 4096;
    static constexpr int MaxFiles = 100;
};

// What the error-log component keeps: the newest reports, the closings, and the log file it appends to.
class ErrorLogBook {
  public:
    static ErrorLogBook& instance();
    ~ErrorLogBook();

    // The folder of the log file "errorlog.txt"; empty keeps reports in memory only.
    void setFolder(std::filesystem::path folder);
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path logFile() const;
    // The log file's predecessor `n` (1 the newest): errorlog.txt.<n>.
    [[nodiscard]] std::filesystem::path rotatedFile(int n) const;

    // Bounds out of their ranges are brought into them: at least one report, MinFileBytes and no file
    // kept beside the current one, at most MaxReports and MaxFiles.
    void setBounds(LogBounds bounds);
    [[nodiscard]] const LogBounds& bounds() const { return bounds_; }

    void add(Report report);
    void closed() { ++closings_; }
    // The newest reports, oldest first; reportsDropped() older ones are no longer kept.
    [[nodiscard]] const std::deque<Report>& reports() const { return reports_; }
    [[nodiscard]] std::uint64_t reportsDropped() const { return dropped_; }
    [[nodiscard]] int closings() const { return closings_; }
    [[nodiscard]] int objectsCreated() const { return created_; }
    [[nodiscard]] int objectsAlive() const { return alive_; }
    void objectCreated() { ++created_, ++alive_; }
    void objectDestroyed() { --alive_; }
    void clear();

    void setListener(std::function<void(const Report&)> listener) { listener_ = std::move(listener); }

  private:
    ErrorLogBook() = default;
    void writeLine(std::string line);
    void rotate();
    void closeFile();

    std::filesystem::path folder_;
    LogBounds bounds_;
    std::deque<Report> reports_;
    std::uint64_t dropped_ = 0;
    os::AppendFile file_;  // the log file, open for appending while the folder stays
    int closings_ = 0;
    int created_ = 0;
    int alive_ = 0;
    std::function<void(const Report&)> listener_;
};

// One line of the log file: time, number, description, source, procedure, first-report flag, separated
// by tabs (tabs and line breaks inside a text become blanks).
[[nodiscard]] std::string logLine(const Report& report);

// Makes the error log creatable by its class identity.
void registerErrorLog();

}  // namespace cab::errlog
