#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/hresult.h"
#include "platform/automation/variant.h"

namespace cab::rt {

// What the runtime answers for one (group, kind) of its alarm statistics.
struct AlarmCounts {
    std::int32_t first = 0;
    std::int32_t second = 0;
    bool valid = true;
    friend bool operator==(const AlarmCounts&, const AlarmCounts&) = default;
};

// One write of a process variable, with the type flag the caller passed.
struct VariableWrite {
    std::string name;
    VarType passedType = vt::Empty;
    Variant value;  // as stored, in the variable's own type
};

// Our stand-in for the HMI runtime: typed process variables, screen requests, alarm statistics and
// the project folder. The page reaches it only through the two runtime objects that
// registerClasses() makes creatable by class identity.
class SimulatedRuntime {
  public:
    SimulatedRuntime();
    ~SimulatedRuntime();
    SimulatedRuntime(const SimulatedRuntime&) = delete;
    SimulatedRuntime& operator=(const SimulatedRuntime&) = delete;

    // Process variables. A variable's type is fixed by its definition; writes convert to it.
    void define(std::string name, const Variant& initial);
    [[nodiscard]] bool defined(std::string_view name) const;
    // Writes as SetValue does, but as the host: ok, hr::InvalidArg for an unknown name, or the
    // conversion's failure. Such writes are not among writes().
    [[nodiscard]] HResult assign(std::string_view name, const Variant& value);
    [[nodiscard]] std::optional<Variant> value(std::string_view name) const;
    [[nodiscard]] const std::map<std::string, Variant, std::less<>>& variables() const;
    // The page's writes, in order.
    [[nodiscard]] const std::vector<VariableWrite>& writes() const;
    void clearWrites();

    [[nodiscard]] const std::vector<std::int16_t>& screenRequests() const;

    // Alarm statistics per (group, kind). Where nothing is set, QueryState says not valid and leaves
    // the counts alone. A source, when set, is asked first (the host's alarm list).
    void setAlarmCounts(std::int16_t group, std::int16_t kind, AlarmCounts counts);
    void clearAlarmCounts();
    [[nodiscard]] std::optional<AlarmCounts> alarmCounts(std::int16_t group, std::int16_t kind) const;
    void setAlarmSource(
        std::function<std::optional<AlarmCounts>(std::int16_t group, std::int16_t kind)> source);

    // The project folder that MapPath resolves names against.
    void setProjectFolder(std::filesystem::path folder);
    [[nodiscard]] const std::filesystem::path& projectFolder() const;
    // `file` relative to the project folder, backslashes or slashes as separators, each part matched
    // without regard to letter case when the exact name does not exist. A name that would leave the
    // folder (absolute, a drive, "..", a link out of it) or is empty fails with hr::AccessDenied.
    [[nodiscard]] HResult mapPath(std::string_view file, std::string& path) const;

    // Called after every change the page makes (a write, a screen request).
    void setChangeListener(std::function<void()> listener);

    // Makes VariableAccess and RuntimeService creatable by their class identities and this the runtime
    // that is up: every runtime object serves it, also one made for an earlier runtime (a page library
    // keeps the objects it made for the library's lifetime). While no runtime is up they fail with
    // CO_E_OBJNOTCONNECTED.
    void registerClasses();

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

}  // namespace cab::rt
