#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errorlog/error_log_ids.h"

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

// What the error-log component keeps: every report, the closings, and the log file it appends to.
class ErrorLogBook {
  public:
    static ErrorLogBook& instance();

    // The folder of the log file "errorlog.txt"; empty keeps reports in memory only.
    void setFolder(std::filesystem::path folder);
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
    [[nodiscard]] std::filesystem::path logFile() const;

    void add(Report report);
    void closed() { ++closings_; }
    [[nodiscard]] const std::vector<Report>& reports() const { return reports_; }
    [[nodiscard]] int closings() const { return closings_; }
    [[nodiscard]] int objectsCreated() const { return created_; }
    [[nodiscard]] int objectsAlive() const { return alive_; }
    void objectCreated() { ++created_, ++alive_; }
    void objectDestroyed() { --alive_; }
    void clear();

    void setListener(std::function<void(const Report&)> listener) { listener_ = std::move(listener); }

  private:
    std::filesystem::path folder_;
    std::vector<Report> reports_;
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
