#include "platform/errorlog/error_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/automation/failure.h"
#include "platform/automation/table_dispatch.h"
#include "platform/automation/variant.h"
#include "platform/os/class_registry.h"
#include "platform/os/system_services.h"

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

void ErrorLogBook::setFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

std::filesystem::path ErrorLogBook::logFile() const {
    return folder_.empty() ? folder_ : folder_ / "errorlog.txt";
}

std::string logLine(const Report& r) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", r.number);
    return r.time + "\t" + number + "\t" + oneLine(r.description) + "\t" + oneLine(r.source) + "\t" +
           oneLine(r.procedure) + "\t" + (r.first ? "first" : "-");
}

void ErrorLogBook::add(Report report) {
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        std::ofstream out(logFile(), std::ios::app);
        // A log that cannot be written must not cost the report: it stays in memory.
        if (out) out << logLine(report) << '\n';
    }
    reports_.push_back(std::move(report));
    if (listener_) listener_(reports_.back());
}

void ErrorLogBook::clear() {
    reports_.clear();
    closings_ = 0;
    created_ = 0;
}

void registerErrorLog() {
    os::ClassRegistry::instance().registerFactory(
        CLSID_ErrorLog, ProgId_ErrorLog,
        os::factoryOf<ErrorLogObject>([] { return makeRef<ErrorLogObject>(); }));
}

}  // namespace cab::errlog
