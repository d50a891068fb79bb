#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/automation/probe.h"
#include "platform/errorlog/error_log.h"

namespace cab::host {

enum class TraceFormat { Text, Json };

// One record as a line of text: Fußzeile.TasteFarbe(put) 4:VT_UI1, 255:VT_I4
[[nodiscard]] std::string traceText(const TraceRecord& record);
// ... and as one JSON object, each value typed (numbers as numbers, texts as strings).
[[nodiscard]] std::string traceJson(const TraceRecord& record);
// An error-log report as a JSON object.
[[nodiscard]] std::string reportJson(const errlog::Report& report);

// Where a run's trace goes, as it happens.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void record(const TraceRecord& record) = 0;
    virtual void report(const errlog::Report& report) = 0;
    // A scenario's step; `page` when the step names one.
    virtual void step(std::size_t number, std::string_view name, std::optional<int> page) = 0;
    // A message box the page showed; its call, with its buttons and title, is a record of its own.
    virtual void messageBox(std::string_view text) = 0;
    virtual void note(std::string_view text) = 0;
};

// Writes a trace line by line, each line built in one reused buffer and written straight out:
// nothing is kept between lines.
class TraceWriter final : public TraceSink {
  public:
    TraceWriter(TraceFormat format, std::ostream& out) : format_(format), out_(out) {}

    void record(const TraceRecord& record) override;
    void report(const errlog::Report& report) override;
    void step(std::size_t number, std::string_view name, std::optional<int> page) override;
    void messageBox(std::string_view text) override;
    void note(std::string_view text) override;

  private:
    void flush();

    TraceFormat format_;
    std::ostream& out_;
    std::string line_;
};

}  // namespace cab::host
