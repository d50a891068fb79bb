#include "host/project_check.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/automation/conversion.h"
#include "platform/os/picture_loader.h"
#include "platform/os/profile_cache.h"
#include "platform/os/profile_parser.h"
#include "platform/os/profile_reader.h"
#include "platform/os/regular_file.h"
#include "platform/runtime/simulated_runtime.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"

namespace cab::host {
namespace {

constexpr int Resolutions[] = {800, 1024, 1280};
constexpr std::size_t LongestEntry = 254;

const Variant* variable(const Project& p, std::string_view name) {
    for (const auto& v : p.variables)
        if (v.name == name) return &v.value;
    return nullptr;
}

class Checker {
  public:
    Checker(const Project& project, std::string pageName) : project_(project) {
        check_.pageName = std::move(pageName);
        runtime_.setProjectFolder(project.folder);
    }

    ProjectCheck run() {
        iniName_ = check_.pageName + "\\" + check_.pageName + ".ini";
        readIni();
        machines();
        background();
        manualStandstill_ = readManualStandstill();
        for (int machine = 1; machine <= check_.machines; ++machine) machineSection(machine);
        footerSection();
        for (int machine = 1; machine <= check_.machines; ++machine)
            for (int resolution : Resolutions) check_.plans.push_back(plan(machine, resolution));
        return std::move(check_);
    }

  private:
    void problem(std::string where, std::string what) {
        check_.problems.push_back({std::move(where), std::move(what)});
    }

    void readIni() {
        std::string path;
        if (runtime_.mapPath(iniName_, path).failed()) {
            problem(iniName_, "the name leaves the project folder");
            return;
        }
        const auto contents = os::readRegularFile(path, os::kMaxProfileFileBytes);
        if (!contents) {
            problem(iniName_,
                    "missing or unreadable: the page offers no machine key and sets no key picture");
            return;
        }
        ini_ = os::parseProfile(contents->bytes, os::ansiCodePage());
    }

    void machines() {
        const Variant* count = variable(project_, "parameter<.maschinenanzahl>");
        const auto converted = count ? toByte(*count) : Converted<std::uint8_t>{0, 13};
        if (!converted.ok()) {
            problem(VariablesFileName(),
                    "parameter<.maschinenanzahl> is missing or no byte: no machine to check");
            return;
        }
        check_.machines = converted.value;
        if (check_.machines > 5)
            problem(VariablesFileName(),
                    "the line has " + std::to_string(check_.machines) +
                        " machines; the page keeps the designations of the first 5 only");
    }

    static std::string VariablesFileName() { return rt::VariablesFileName; }

    bool readManualStandstill() const {
        const Variant* v = variable(project_, "parameter<.bde_manueller_stillstand>");
        return v && toBoolean(*v).value;
    }

    void background() {
        const std::string name = check_.pageName + "\\" + check_.pageName + ".bmp";
        const std::string state = pictureState(name);
        if (state != "ok") problem(name, "background bitmap " + state);
    }

    // The state of one picture file: "ok", "missing", "cannot be loaded" or "leaves the project folder".
    std::string pictureState(const std::string& name) {
        if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
        std::string path;
        std::string state;
        if (runtime_.mapPath(name, path).failed()) {
            state = "leaves the project folder";
        } else {
            Ref<os::Picture> picture;
            const HResult hr = os::loadPicture(path, picture);
            state = hr.ok() ? "ok" : hr == hr::FileNotFound ? "missing" : "cannot be loaded";
        }
        return pictures_[name] = state;
    }

    std::optional<std::string_view> entry(const std::string& section, const std::string& key) const {
        if (!ini_) return std::nullopt;
        return ini_->find(section, key);
    }

    void checkLength(const std::string& section, const std::string& key, std::string_view value) {
        const std::size_t length = countCharacters(value);
        if (length > LongestEntry)
            problem(
                iniName_ + " [" + section + "] " + key,
                "the entry has " + std::to_string(length) + " characters; the page reads only the first 254");
    }

    void machineSection(int machine) {
        if (!ini_) return;
        const std::string section = "Machine" + std::to_string(machine);
        if (!ini_->hasSection(section)) {
            problem(iniName_ + " [" + section + "]",
                    "missing: on machine " + std::to_string(machine) + " the page offers no machine key");
            return;
        }
        for (int k = 1; k <= 10; ++k) {
            if (k == 3) continue;
            const std::string key = "F" + std::to_string(k);
            const auto value = entry(section, key);
            if (!value) continue;
            checkLength(section, key, *value);
            const std::string upper = upperCase(firstCharacters(*value, LongestEntry));
            if (upper != "TRUE" && upper != "FALSE")
                problem(
                    iniName_ + " [" + section + "] " + key,
                    "'" + std::string(*value) + "' is neither TRUE nor FALSE: the page takes it as FALSE");
        }
    }

    void footerSection() {
        if (!ini_) return;
        for (int k = 1; k <= 10; ++k) {
            if (k == 3) continue;
            const std::string key = "F" + std::to_string(k);
            if (const auto value = entry("Footer", key)) checkLength("Footer", key, *value);
        }
    }

    bool offered(int machine, int k) const {
        const auto value = entry("Machine" + std::to_string(machine), "F" + std::to_string(k));
        return value && upperCase(firstCharacters(*value, LongestEntry)) == "TRUE";
    }

    PagePlan plan(int machine, int resolution) {
        PagePlan p{machine, resolution, {}};
        const std::string res = std::to_string(resolution);
        for (int k = 1; k <= 11; ++k) {
            KeyPlan key{k, false, {}, {}};
            if (k == 3) {
                key.picture = "Standard\\F_FollowUpMalFunction_" + res + ".gif";
            } else if (k == 11) {
                key.offered = true;
                key.picture = "Standard\\F_Exit_" + res + ".gif";
            } else if (offered(machine, k)) {
                key.offered = true;
                if (!(k == 6 && !manualStandstill_)) {
                    const auto name = entry("Footer", "F" + std::to_string(k));
                    key.picture = name ? std::string(firstCharacters(*name, LongestEntry)) : std::string();
                    if (!name || name->empty())
                        problem(iniName_ + " [Footer] F" + std::to_string(k),
                                "missing, but machine " + std::to_string(machine) + " offers key " +
                                    std::to_string(k) + ": the key gets no picture");
                }
            }
            if (!key.picture.empty()) {
                key.pictureState = pictureState(key.picture);
                if (key.pictureState != "ok") {
                    const std::string where = key.picture;
                    const std::string what =
                        key.pictureState + " (key " + std::to_string(k) + " at " + res + ")";
                    const bool known =
                        std::any_of(check_.problems.begin(), check_.problems.end(),
                                    [&](const Problem& q) { return q.where == where && q.what == what; });
                    if (!known) problem(where, what);
                }
            }
            p.keys.push_back(std::move(key));
        }
        return p;
    }

    const Project& project_;
    ProjectCheck check_;
    rt::SimulatedRuntime runtime_;
    std::shared_ptr<const os::Profile> ini_;
    std::string iniName_;
    bool manualStandstill_ = false;
    std::map<std::string, std::string> pictures_;
};

}  // namespace

ProjectCheck checkProject(const Project& project, const std::string& pageName) {
    return Checker(project, pageName).run();
}

std::string checkReport(const ProjectCheck& check) {
    std::ostringstream out;
    out << "Page " << check.pageName << ", " << check.machines << " machine"
        << (check.machines == 1 ? "" : "s") << "\n\n";
    out << "machine  resolution  keys offered       pictures\n";
    for (const PagePlan& p : check.plans) {
        std::string on, pictures;
        int good = 0, all = 0;
        for (const KeyPlan& k : p.keys) {
            if (k.offered) on += (on.empty() ? "" : " ") + std::to_string(k.key);
            if (!k.picture.empty()) ++all, good += k.pictureState == "ok";
        }
        pictures = std::to_string(good) + " of " + std::to_string(all) + " found";
        char line[256];
        std::snprintf(line, sizeof line, "%-8d %-11d %-18s %s\n", p.machine, p.resolution, on.c_str(),
                      pictures.c_str());
        out << line;
    }
    out << "\n";
    if (check.problems.empty()) {
        out << "No problems: the project is clean.\n";
    } else {
        out << check.problems.size() << " problem" << (check.problems.size() == 1 ? "" : "s") << ":\n";
        for (const Problem& q : check.problems) out << "  " << q.where << ": " << q.what << "\n";
    }
    return out.str();
}

}  // namespace cab::host
