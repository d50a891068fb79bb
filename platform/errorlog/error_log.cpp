/*
 * Collects error reports sent by late-bound callers in one process-wide book, which keeps the
 * newest in memory and, when a folder is set, also appends each to a text file. A report is
 * written to the file first, then stored, then shown to the listener. The file is opened on demand
 * and rotated through numbered copies when the next line would exceed the size bound. File errors
 * end the write quietly and do not reach the caller.
 */
#include "platform/errorlog/error_log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/automation/failure.h"
#include "platform/automation/table_dispatch.h"
#include "platform/automation/variant.h"
#include "platform/os/class_registry.h"
#include "platform/os/system_services.h"
#include "platform/os/utf8_path.h"

namespace cab::errlog {
namespace {

constexpr DispId ErrMessageId = 1;
constexpr DispId CloseMeId = 2;
constexpr MemberInfo members[] = {
    {ErrMessageId, "ErrMessage", MethodOnly, 5},
    {CloseMeId, "CloseMe", MethodOnly, 0},
};

std::string localTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const std::tm tm = os::system::localTime(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// The longest start of `s` of at most `bytes` bytes that does not end inside a UTF-8 character.
std::string_view utf8Prefix(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    // Steps back while the first byte left out is a continuation byte. With a three-byte character
    // at positions 2 to 4 and a limit of 4, the end moves from 4 to 2 and the whole character is
    // dropped.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// Tabs separate the fields of a log line and a newline ends it, so either one inside a text would
// break the line apart.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// The component: it takes reports by name, as its callers reach it late-bound.
class ErrorLogObject final : public TableDispatch {
  public:
    ErrorLogObject() : TableDispatch("ErrorLog", "ErrorLog", members) {
        ErrorLogBook::instance().objectCreated();
    }
    ~ErrorLogObject() override { ErrorLogBook::instance().objectDestroyed(); }

    void* queryInterface(const Guid& iid) override {
        if (iid == IID_ErrorLog) return static_cast<Dispatch*>(this);
        return TableDispatch::queryInterface(iid);
    }
    [[nodiscard]] std::string typeName() const override { return "ErrorLog"; }

  private:
    void invokeMember(const MemberInfo& member, InvokeKind, const Arguments& args, Variant*) override {
        if (member.id == CloseMeId) {
            ErrorLogBook::instance().closed();
            return;
        }
        // The report is local until all five arguments have been converted, so a failing
        // conversion adds nothing to the book.
        Report r;
        r.time = localTime();
        r.number = args.number(args.index(0));
        r.description = args.text(args.index(1));
        r.source = args.text(args.index(2));
        r.procedure = args.text(args.index(3));
        r.first = args.boolean(args.index(4));
        ErrorLogBook::instance().add(std::move(r));
    }
};

}  // namespace

ErrorLogBook& ErrorLogBook::instance() {
    static ErrorLogBook book;
    return book;
}

ErrorLogBook::~ErrorLogBook() {
    closeFile();
}

void ErrorLogBook::setFolder(std::filesystem::path folder) {
    // Closing makes the next report open its file in the new folder.
    closeFile();
    folder_ = std::move(folder);
}

std::filesystem::path ErrorLogBook::logFile() const {
    // An empty folder means no file log, and the empty path passes that on.
    return folder_.empty() ? folder_ : folder_ / "errorlog.txt";
}

std::filesystem::path ErrorLogBook::rotatedFile(int n) const {
    return folder_.empty() ? folder_ : folder_ / ("errorlog.txt." + std::to_string(n));
}

void ErrorLogBook::setBounds(LogBounds bounds) {
    // At least one report is always kept, which add relies on when it makes room before storing.
    bounds.reports = std::clamp<std::size_t>(bounds.reports, 1, LogBounds::MaxReports);
    bounds.fileBytes = std::max(bounds.fileBytes, LogBounds::MinFileBytes);
    bounds.files = std::clamp(bounds.files, 0, LogBounds::MaxFiles);
    bounds_ = bounds;
    while (reports_.size() > bounds_.reports) reports_.pop_front(), ++dropped_;
}

void ErrorLogBook::closeFile() {
    file_.close();
}

void ErrorLogBook::rotate() {
    // The log is closed before it is renamed or removed, so the next write opens a fresh file
    // under the old name.
    closeFile();
    std::error_code ec;
    if (bounds_.files == 0) {
        std::filesystem::remove(logFile(), ec);
        return;
    }
    // The oldest copy goes first, then the others move up from the highest number down, so none
    // lands on one not yet moved. With three files: .3 is removed, .2 becomes .3, .1 becomes .2
    // and the log becomes .1. A gap in the numbers only sets the error code, which is ignored.
    std::filesystem::remove(rotatedFile(bounds_.files), ec);
    for (int n = bounds_.files - 1; n >= 1; --n)
        std::filesystem::rename(rotatedFile(n), rotatedFile(n + 1), ec);
    std::filesystem::rename(logFile(), rotatedFile(1), ec);
}

void ErrorLogBook::writeLine(std::string line) {
    // One report never makes a file larger than the bound: a longer line is cut.
    line = std::string(utf8Prefix(line, static_cast<std::size_t>(bounds_.fileBytes) - 1)) + '\n';
    // A pass may end with a removed log closed or a full one rotated, and the next pass then opens
    // a new file. The limit of three stops a loop when neither helps, for instance when the full
    // log cannot be renamed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!file_.isOpen()) {
            std::error_code ec;
            std::filesystem::create_directories(folder_, ec);
            if (!file_.open(os::utf8FromPath(logFile()))) return;
        }
        bool removed = false;
        const auto size = file_.size(removed);
        // Without a size the bound cannot be kept, so this line is given up; the next report tries
        // to open the file again.
        if (!size) return closeFile();
        // A log removed while it was open is begun anew, not written where nobody can read it.
        if (removed) {
            closeFile();
            continue;
        }
        // A line that fills the file exactly still fits: with a bound of 1000000 and 999900 bytes
        // present, 100 more are appended and 101 cause a rotation. An empty file is never rotated.
        if (*size == 0 || *size + line.size() <= bounds_.fileBytes) break;
        rotate();
    }
    if (file_.isOpen()) (void)file_.append(line);
}

std::string logLine(const Report& r) {
    char number[32];
    // Seventeen significant digits are enough to read the same double back.
    std::snprintf(number, sizeof number, "%.17g", r.number);
    return r.time + "\t" + number + "\t" + oneLine(r.description) + "\t" + oneLine(r.source) + "\t" +
           oneLine(r.procedure) + "\t" + (r.first ? "first" : "-");
}

void ErrorLogBook::add(Report report) {
    // A log that cannot be written must not cost the report: it stays in memory.
    if (!folder_.empty()) writeLine(logLine(report));
    while (reports_.size() >= bounds_.reports) reports_.pop_front(), ++dropped_;
    // The line for the file was built above, before the report is moved from here.
    reports_.push_back(std::move(report));
    if (listener_) listener_(reports_.back());
}

void ErrorLogBook::clear() {
    // The folder, the listener and an open log file stay as they are; the bounds return to their
    // defaults.
    reports_.clear();
    dropped_ = 0;
    bounds_ = LogBounds{};
    closings_ = 0;
    created_ = 0;
}

void registerErrorLog() {
    os::ClassRegistry::instance().registerFactory(
        CLSID_ErrorLog, ProgId_ErrorLog,
        os::factoryOf<ErrorLogObject>([] { return makeRef<ErrorLogObject>(); }));
}

}  // namespace cab::errlog
