/*
 * Checks a project folder by reading the files the page reads, predicting the keys and pictures
 * for each machine and resolution, and then, if asked, running the page itself. One Checker makes
 * one check, and run sets the order: the machine count gives the runs, the INI file gives the
 * keys, and what the running page reports is matched with the problems the files have already
 * shown. Everything is gathered in one ProjectCheck, which checkReport and checkJson turn into
 * text and JSON without checking anything again.
 */
#include "host/project_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "host/project_check_run.h"
#include "host/text_table.h"
#include "platform/automation/conversion.h"
#include "platform/os/code_page.h"
#include "platform/os/picture_file.h"
#include "platform/os/profile_cache.h"
#include "platform/os/profile_parser.h"
#include "platform/os/regular_file.h"
#include "platform/runtime/simulated_runtime.h"
#include "platform/runtime/variables_file.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;

// Each machine is checked at all of these, so a line of three machines makes nine runs.
constexpr int Resolutions[] = {800, 1024, 1280};
// The page takes this many characters of an INI entry. Values are cut here before they are
// compared or used as names, so that the check sees what the page sees.
constexpr std::size_t LongestEntry = 254;
constexpr int MachineDesignations = 5;
constexpr const char* CaptionTextKey = "@Orm_Cabinet.0";

// What a read converts to, or what a write passes.
enum class Kind { None, Boolean, Byte, Integer, String };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Boolean:
            return "Boolean";
        case Kind::Byte:
            return "Byte";
        case Kind::Integer:
            return "Integer";
        case Kind::String:
            return "String";
        // There is no default label, so a compiler can warn when a Kind is added and left out
        // here.
        case Kind::None:
            break;
    }
    return "";
}

// Every process variable the page touches, but the designations (one per machine) and the line bits
// (read only while the line display is on), which the checker adds.
struct PageVariable {
    // The name must be spelled as in the variables file, because variable() compares it exactly.
    // Kind::None on the read or the write side leaves out that half of the check.
    const char* name;
    Kind read;
    const char* readBy;
    Kind written;
    const char* writtenBy;
    std::vector<VarType> holdsWrites;  // the stored types that hold every value the page writes
};

// These lists must stand before PageVariables, which copies them while it is initialised: within
// one source file, that runs in the order of definition.
const std::vector<VarType> HoldsText = {vt::Bstr};
const std::vector<VarType> HoldsInteger = {vt::I2, vt::I4, vt::R4, vt::R8, vt::Bstr};
// The machine number is an Integer write for which a UI1 is enough, because the page reads it back
// as a Byte. Other Integer writes may go beyond 255, so HoldsInteger leaves UI1 out.
const std::vector<VarType> HoldsMachine = {vt::UI1, vt::I2, vt::I4, vt::R4, vt::R8, vt::Bstr};

const PageVariable PageVariables[] = {
    {"Ch-1.intern<.ocxname>", Kind::None, "", Kind::String, "UserControl_Initialize at start-up", HoldsText},
    {"parameter<.liniendisplay>", Kind::Boolean, "UserControl_Initialize at start-up", Kind::None, "", {}},
    {"Ch-1.intern<.aktuelle_maschine>", Kind::Byte, "UserControl_Initialize at start-up", Kind::Integer,
     "Fußzeile_TasteClick for footer key 1", HoldsMachine},
    {"parameter<.bde_manueller_stillstand>",
     Kind::Boolean,
     "UserControl_Initialize at start-up",
     Kind::None,
     "",
     {}},
    {"parameter<.maschinenanzahl>", Kind::Byte, "UserControl_Initialize at start-up", Kind::None, "", {}},
    {"Ch-1.param_client<.hinter_detail>",
     Kind::Boolean,
     "UserControl_Initialize at start-up",
     Kind::None,
     "",
     {}},
    {"parameter<.aufloesung>", Kind::Integer, "HoleAufloesung at start-up", Kind::None, "", {}},
    {"Ch-1.param_client<.arabisch>", Kind::Boolean, "HoleAufloesung at start-up", Kind::None, "", {}},
    {"Ch-1.intern<.hilfe_fehler>", Kind::None, "", Kind::Integer, "Fußzeile_TasteClick for footer key 1",
     HoldsInteger},
    {"Ch-1.intern<.bildname>", Kind::None, "", Kind::String, "Fußzeile_TasteClick for footer key 2",
     HoldsText},
};
constexpr const char* LineBits = "Ch-1.int_linie<.li_a_bits>";

// A variable's type as process-variables.txt writes it.
std::string fileTypeName(VarType type) {
    const char* name = rt::fileTypeName(type);
    return name ? name : varTypeName(type);
}

// Gives the error number of the conversion the page would make, and 0 when the value converts or
// the page does not read it.
int convertedError(const Variant& v, Kind k) {
    switch (k) {
        case Kind::Boolean:
            return toBoolean(v).error;
        case Kind::Byte:
            return toByte(v).error;
        case Kind::Integer:
            return toInteger(v).error;
        case Kind::String:
            return toText(v).error;
        case Kind::None:
            break;
    }
    return 0;
}

// The numbers are Visual Basic's run-time errors; 13, its type mismatch, falls through to the last
// line.
std::string errorName(int number) {
    if (number == 6) return "overflow";
    if (number == 94) return "invalid use of Null";
    return "type mismatch";
}

// Text is put in quotes so that an empty value or one with spaces at its ends can be seen in the
// report.
std::string describeValue(const Variant& v) {
    return fileTypeName(v.type()) + " " + (v.type() == vt::Bstr ? "\"" + v.text() + "\"" : toText(v).value);
}

std::string reportText(const PageEvent& e) {
    std::string who = e.procedure.empty() ? std::string("the page") : e.procedure;
    who += " (" + e.phase + ")";
    if (e.kind == PageEvent::Kind::MessageBox) return "message box from " + who + ": \"" + e.text + "\"";
    // A negative number in the 32-bit range is shown in both forms, as in -2147467259
    // (0x80004005). The lower bound keeps the cast to a 32-bit integer valid, and snprintf cuts a
    // number too long for the buffer.
    char number[48];
    // A failed call's HRESULT reads best in hex as well.
    if (e.number < 0 && e.number >= -2147483648.0)
        std::snprintf(number, sizeof number, "%.0f (0x%08X)", e.number,
                      static_cast<unsigned>(static_cast<std::int32_t>(e.number)));
    else
        std::snprintf(number, sizeof number, "%.0f", e.number);
    return "error report from " + who + ": " + number + " \"" + e.text + "\"";
}

// Good for one run only, since run moves the result out. index_ and runPage refer to problems by
// their position in check_.problems, so while the check runs problems may be appended but not
// removed or reordered.
class Checker {
  public:
    Checker(fs::path folder, std::string pageName, CheckOptions options)
        : folder_(std::move(folder)), options_(options) {
        check_.pageName = std::move(pageName);
        // Must come before the first mapPath call, as the picture and INI names are resolved
        // against this folder.
        runtime_.setProjectFolder(folder_);
        // The name is relative to the project folder and written with a backslash. It goes to
        // mapPath and also serves as the place named in the INI file's problems.
        iniName_ = check_.pageName + "\\" + check_.pageName + ".ini";
    }

    ProjectCheck run() {
        // Comes first because the INI file is decoded with the code page found here.
        stationSettings();
        const bool variablesRead = variablesFile();
        machines();
        // The runs are listed before the checks below, which attach them to their problems. Two
        // machines give six: machine 1 at 800, 1024 and 1280, then machine 2 at the same three.
        for (int m : machineNumbers())
            for (int r : Resolutions) check_.runs.push_back(Run{m, r});
        if (variablesRead) pageVariables();
        readIni();
        background();
        // Set before the plans are made, since plan uses it to decide on the picture of key 6. A
        // variable that is not defined counts as FALSE.
        manualStandstill_ = variable("parameter<.bde_manueller_stillstand>") &&
                            toBoolean(*variable("parameter<.bde_manueller_stillstand>")).value;
        for (int machine = 1; machine <= check_.machines; ++machine) machineSection(machine);
        footerSection();
        unreadIniLines();
        // The plans must exist before the page runs, because stripPlan writes the measured alarm
        // strip into them.
        for (const Run& run : check_.runs) check_.plans.push_back(plan(run));
        textTables();
        if (variablesRead && options_.runPage) runPage();
        return std::move(check_);
    }

  private:
    // The problem of that place and text, made once; `distinct` keeps apart problems that share both.
    Problem& problem(Severity severity, std::string where, std::string what,
                     const std::vector<Run>& runs = {}, const std::string& distinct = {}) {
        // The zero characters keep the parts apart: without them "ab" with "c" and "a" with "bc"
        // would give the same key and be taken for one problem.
        const std::string key = where + '\0' + what + '\0' + distinct;
        // A problem met again keeps its first severity and only gains the new runs.
        if (auto it = index_.find(key); it != index_.end()) {
            addRuns(check_.problems[it->second], runs);
            return check_.problems[it->second];
        }
        // Taken before the push, so it is the new problem's position. The reference returned below
        // holds until the next problem is added, when the vector may move its elements.
        index_[key] = check_.problems.size();
        check_.problems.push_back(Problem{severity, std::move(where), std::move(what), {}, {}});
        addRuns(check_.problems.back(), runs);
        return check_.problems.back();
    }

    // Keeps the runs sorted and without repeats. describeRuns relies on that when it compares
    // lists of resolutions element by element.
    static void addRuns(Problem& p, const std::vector<Run>& runs) {
        for (const Run& r : runs)
            if (std::find(p.runs.begin(), p.runs.end(), r) == p.runs.end()) p.runs.push_back(r);
        std::sort(p.runs.begin(), p.runs.end());
    }

    std::vector<Run> runsOfMachine(int machine) const {
        std::vector<Run> out;
        for (const Run& r : check_.runs)
            if (r.machine == machine) out.push_back(r);
        return out;
    }

    // Null when the variable is not defined, and also when the variables file could not be read,
    // since the list is then empty. The pointer leads into project_.variables and holds until that
    // list is replaced.
    const Variant* variable(std::string_view name) const {
        for (const auto& v : project_.variables)
            if (v.name == name) return &v.value;
        return nullptr;
    }

    void stationSettings() {
        project_.folder = folder_;
        ProjectError error;
        // Where loadProject gives up, the check reports the problem, puts the defaults back and
        // goes on, so that one run shows the problems of the other files too.
        if (!readStationCodePage(folder_, project_.codePage, project_.codePageName, error)) {
            problem(Severity::Error, relative(error.message), "the station's code page stays 1252");
            project_.codePage = DefaultCodePage;
            project_.codePageName = *os::codePageByNumber(DefaultCodePage);
        }
        check_.codePage = project_.codePage;
    }

    // A message about a file of the project names it from the project folder.
    std::string relative(const std::string& message) const {
        // Joining with an empty name adds the separator at the end. The message then starts with
        // "station.ini:2" instead of the whole path, and a neighbouring folder whose name merely
        // begins the same way does not match.
        const std::string prefix = (folder_ / "").string();
        return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
    }

    bool variablesFile() {
        const fs::path file = folder_ / rt::VariablesFileName;
        std::error_code ec;
        // A missing file still returns true: the page's variables are then reported one by one as
        // not defined, and the page can be run. A file that is there but cannot be used returns
        // false, and both steps are left out.
        if (!fs::exists(fs::symlink_status(file, ec))) {
            problem(Severity::Error, rt::VariablesFileName,
                    "missing: the runtime has no process variable, and the simulator does not start");
            return true;
        }
        // The simulator's own reader takes the file whole; a file beyond what a project holds is refused
        // here.
        if (!os::stampRegularFile(file.string(), os::kMaxProfileFileBytes)) {
            problem(Severity::Error, rt::VariablesFileName,
                    "not a readable file of at most 4 MiB; the simulator does not start, and the page was "
                    "not run");
            return false;
        }
        rt::VariablesFile parsed = rt::readVariablesFile(file);
        if (parsed.error) {
            // A line number of 0 means the error concerns the file as a whole, so no line is added
            // to the place.
            const std::string where =
                std::string(rt::VariablesFileName) +
                (parsed.error->line > 0 ? ":" + std::to_string(parsed.error->line) : "");
            problem(Severity::Error, where,
                    parsed.error->message + "; the simulator does not start, and the page was not run");
            return false;
        }
        project_.variables = std::move(parsed.variables);
        return true;
    }

    // Without a machine count the list holds a single 0, which describeRuns words as "the current
    // machine". There is thus at least one machine to run, and the page can be checked at the
    // three resolutions.
    std::vector<int> machineNumbers() const {
        std::vector<int> out;
        for (int m = 1; m <= check_.machines; ++m) out.push_back(m);
        if (out.empty()) out.push_back(0);
        return out;
    }

    void machines() {
        const Variant* count = variable("parameter<.maschinenanzahl>");
        // A variable that is not defined is treated like a failed conversion, with error 13, so
        // check_.machines keeps its initial value. pageVariables reports the cause.
        const auto converted = count ? toByte(*count) : Converted<std::uint8_t>{0, 13};
        if (converted.ok()) check_.machines = converted.value;
    }

    void pageVariables() {
        for (const PageVariable& v : PageVariables)
            checkVariable(v.name, v.read, v.readBy, v.written, v.writtenBy, v.holdsWrites);
        // One designation for each machine: a line of three needs parameter<.maschinenbez_1> to
        // parameter<.maschinenbez_3>.
        for (int n = 1; n <= check_.machines; ++n)
            checkVariable("parameter<.maschinenbez_" + std::to_string(n) + ">", Kind::String,
                          "UserControl_Initialize at start-up", Kind::None, "", {});
        if (check_.machines > MachineDesignations)
            problem(Severity::Error, "parameter<.maschinenanzahl>",
                    "the line has " + std::to_string(check_.machines) +
                        " machines; the page keeps the designations of machines 1 to 5 only and reports each "
                        "one after them");
        // The line bits are asked for only while the line display is on, so a project without the
        // display need not define them.
        const Variant* display = variable("parameter<.liniendisplay>");
        if (display && toBoolean(*display).value)
            checkVariable(LineBits, Kind::Integer,
                          "Timer_Timer at every poll, while parameter<.liniendisplay> is TRUE", Kind::None,
                          "", {});
        // These are the two variables that tell one run from another. The machine is also tried as
        // a Byte, because that is how the page reads it.
        settingHolds("Ch-1.intern<.aktuelle_maschine>", "machine", machineNumbers(), Kind::Byte);
        settingHolds("parameter<.aufloesung>", "resolution", {std::begin(Resolutions), std::end(Resolutions)},
                     Kind::Integer);
    }

    void checkVariable(const std::string& name, Kind read, const std::string& readBy, Kind written,
                       const std::string& writtenBy, const std::vector<VarType>& holdsWrites) {
        const Variant* value = variable(name);
        // Built before the tests because the three possible problems all quote it, for example
        // "read as Byte by ..., written as Integer by ...".
        std::string uses;
        if (read != Kind::None) uses = "read as " + std::string(kindName(read)) + " by " + readBy;
        if (written != Kind::None)
            uses += (uses.empty() ? "" : ", ") + std::string("written as ") + kindName(written) + " by " +
                    writtenBy;
        // An undefined variable ends the check here, as there is no value or type left to test.
        if (!value) {
            problem(Severity::Error, name,
                    "not defined in process-variables.txt; the page needs it (" + uses + ")");
            return;
        }
        // Reading and writing are tested apart, and a variable can fail both. A machine number
        // defined as BSTR "abc" fails here, since the text does not convert, yet passes the write
        // test, since a BSTR can hold any number written to it.
        if (read != Kind::None) {
            if (const int error = convertedError(*value, read))
                problem(Severity::Error, name,
                        "defined as " + describeValue(*value) + ", which does not convert to " +
                            kindName(read) + " (" + errorName(error) + "); the page needs it " + uses);
        }
        // This looks at the type and not at the present value: a UI1 for
        // Ch-1.intern<.hilfe_fehler> is refused even if it holds 0, because the page may write an
        // Integer above 255.
        if (written != Kind::None &&
            std::find(holdsWrites.begin(), holdsWrites.end(), value->type()) == holdsWrites.end()) {
            std::string types;
            for (VarType t : holdsWrites) types += (types.empty() ? "" : ", ") + fileTypeName(t);
            problem(Severity::Error, name,
                    "defined as " + fileTypeName(value->type()) + ", which does not hold every " +
                        kindName(written) + " the page writes (" + uses + "); use " + types);
        }
    }

    // The variable the check sets for each run must hold the run's value, as a station would have it.
    void settingHolds(const std::string& name, const std::string& what, const std::vector<int>& values,
                      Kind read) {
        const Variant* value = variable(name);
        // checkVariable has already reported a missing variable; a second problem here would add
        // nothing.
        if (!value) return;
        for (int wanted : values) {
            // 0 means that no machine count is known, so there is no number to store.
            if (wanted == 0) continue;
            // A round trip: the number is turned into the variable's type and then back into an
            // Integer. A UI1 fails for 1280 on the way in, because it ends at 255; a Boolean takes
            // 800 as True but gives back -1, which is not the number wanted.
            const auto stored = changeType(Variant::i2(static_cast<std::int16_t>(wanted)), value->type());
            const auto back =
                stored.ok() ? toInteger(stored.value) : Converted<std::int16_t>{0, stored.error};
            // The success of the conversions is tested first, so the Byte test does not look at a
            // value that was never stored.
            const bool held = back.ok() && back.value == wanted &&
                              (read != Kind::Byte || toByte(stored.value).value == wanted);
            if (!held)
                problem(Severity::Error, name,
                        "defined as " + fileTypeName(value->type()) + ", which cannot hold the " + what +
                            " " + std::to_string(wanted));
        }
    }

    // On failure ini_ stays null. The later steps test for that and leave quietly, so a missing
    // INI file makes one problem and not one for each key.
    void readIni() {
        std::string path;
        if (runtime_.mapPath(iniName_, path).failed()) {
            problem(Severity::Error, iniName_, "the name leaves the project folder");
            return;
        }
        const auto contents = os::readRegularFile(path, os::kMaxProfileFileBytes);
        if (!contents) {
            problem(Severity::Error, iniName_,
                    "missing or unreadable: the page offers no machine key and sets no key picture");
            return;
        }
        ini_ = os::parseProfile(contents->bytes, project_.codePageName);
    }

    void background() {
        const std::string name = check_.pageName + "\\" + check_.pageName + ".bmp";
        const std::string state = pictureState(name);
        // The bitmap's name has no machine or resolution in it, so a problem with it concerns all
        // the runs.
        if (state != "ok") problem(Severity::Error, name, "background bitmap " + state, check_.runs);
    }

    // The state of one picture file: "ok", "missing", "cannot be loaded" or "leaves the project folder".
    std::string pictureState(const std::string& name) {
        // States are kept by name, so a picture shared by several machines, such as the exit key's
        // at one resolution, is loaded once in a check.
        if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
        std::string path;
        std::string state;
        if (runtime_.mapPath(name, path).failed()) {
            state = "leaves the project folder";
        } else {
            // The system's loader, as the page loads it: on Windows the system's own.
            Ref<Dispatch> picture;
            const HResult hr = os::loadPictureFile(path, picture);
            state = hr.ok() ? "ok" : hr == hr::FileNotFound ? "missing" : "cannot be loaded";
        }
        return pictures_[name] = state;
    }

    std::optional<std::string_view> entry(const std::string& section, const std::string& key) const {
        // No INI file and no such key look the same to the caller. The view returned points into
        // the profile, which ini_ keeps alive as long as the Checker.
        if (!ini_) return std::nullopt;
        return ini_->find(section, key);
    }

    void checkLength(const std::string& section, const std::string& key, std::string_view value) {
        // Counted with countCharacters and not with size(), because the limit is one of characters
        // and a character may take several bytes.
        const std::size_t length = countCharacters(value);
        if (length > LongestEntry)
            problem(
                Severity::Error, iniName_ + " [" + section + "] " + key,
                "the entry has " + std::to_string(length) + " characters; the page reads only the first 254");
    }

    void machineSection(int machine) {
        if (!ini_) return;
        const std::string section = "Machine" + std::to_string(machine);
        // Without the section there are no entries to test, so one problem for the machine, at its
        // three resolutions, takes their place.
        if (!ini_->hasSection(section)) {
            problem(Severity::Error, iniName_ + " [" + section + "]",
                    "missing: on machine " + std::to_string(machine) + " the page offers no machine key",
                    runsOfMachine(machine));
            return;
        }
        for (int k = 1; k <= 10; ++k) {
            // Key 3 has no entry in the INI file: its picture has a fixed name, which plan puts
            // together.
            if (k == 3) continue;
            const std::string key = "F" + std::to_string(k);
            const auto value = entry(section, key);
            // A key without an entry is simply not offered, which is no problem.
            if (!value) continue;
            checkLength(section, key, *value);
            // Cut and put in upper case just as offered does, so both agree: "true" counts as
            // TRUE, while "yes" is reported here and leaves the key switched off in the plan.
            const std::string upper = upperCase(firstCharacters(*value, LongestEntry));
            if (upper != "TRUE" && upper != "FALSE")
                problem(Severity::Error, iniName_ + " [" + section + "] " + key,
                        "'" + std::string(*value) + "' is neither TRUE nor FALSE: the page takes it as FALSE",
                        runsOfMachine(machine));
        }
    }

    void footerSection() {
        if (!ini_) return;
        for (int k = 1; k <= 10; ++k) {
            if (k == 3) continue;
            const std::string key = "F" + std::to_string(k);
            // Only the length is tested. Whether a missing entry matters depends on the keys a
            // machine offers, so plan decides that for each run.
            if (const auto value = entry("Footer", key)) checkLength("Footer", key, *value);
        }
    }

    // Which section the page reads: Machine<n> for the line's machines, and Footer.
    bool readSection(std::string_view name) const {
        if (equalIgnoringCase(name, "Footer")) return true;
        // Case does not matter, but the machine count does: with three machines "machine3" is read
        // and "Machine4" is not.
        for (int m = 1; m <= check_.machines; ++m)
            if (equalIgnoringCase(name, "Machine" + std::to_string(m))) return true;
        return false;
    }

    static bool readKey(std::string_view name) {
        // Covers F1, F2 and F4 to F10; F3 and F11 get a hint of their own in unreadIniLines.
        for (int k = 1; k <= 10; ++k)
            if (k != 3 && equalIgnoringCase(name, "F" + std::to_string(k))) return true;
        return false;
    }

    // Warnings for what the INI holds that the page never reads: likely typos.
    void unreadIniLines() {
        if (!ini_) return;
        using Kind = os::ProfileLine::Kind;
        std::size_t warnings = 0;
        const auto warn = [&](int line, std::string what) {
            // The counter goes on after the hundredth warning, so that the rest can be given as a
            // number: 130 such lines make 100 warnings and one that speaks of 30 more.
            if (++warnings <= 100)
                problem(Severity::Warning, iniName_ + ":" + std::to_string(line), std::move(what));
        };
        bool coveredByItsHeader = false;  // under a broken header or in a repeated section
        for (const os::ProfileLine& l : ini_->lines()) {
            const std::string section(l.section), key(l.key);
            // Changes at section headers only, so its value holds for all the keys down to the
            // next header.
            if (l.kind == Kind::Section || l.kind == Kind::BrokenSection)
                coveredByItsHeader = l.kind == Kind::BrokenSection || !l.read;
            switch (l.kind) {
                case Kind::Section:
                    // Repetition is tested before the name, so a second [Footer] is reported as a
                    // repeat although the page knows that section.
                    if (!l.read)
                        warn(l.number,
                             "[" + section + "] is given before: the page reads only the first one");
                    else if (!readSection(l.section))
                        warn(l.number,
                             "the page never reads section [" + section + "]" +
                                 (section.starts_with("Machine")
                                      ? " (the line has " + std::to_string(check_.machines) + " machines)"
                                      : ""));
                    break;
                case Kind::BrokenSection:
                    warn(l.number,
                         "a section header without ']': it starts no section, so no key below it is read");
                    break;
                case Kind::NoEquals:
                    warn(l.number, "no '=': not a key, the page never reads it");
                    break;
                case Kind::EmptyName:
                    warn(l.number, "a key without a name: the page never reads it");
                    break;
                case Kind::Key:
                    if (coveredByItsHeader) break;  // the header's own warning says it
                    // The order of the tests picks the most useful message. The section comes
                    // first, as its own warning covers its keys; then the key's name, so a
                    // repeated F3 is told where its picture comes from; a plain repeat comes last.
                    if (l.section.empty())
                        warn(l.number, key + " stands before any section: the page never reads it");
                    else if (!readSection(l.section))
                        break;  // the section's own warning says it
                    else if (!readKey(l.key))
                        warn(l.number,
                             "the page never reads " + key + " in [" + section + "]" +
                                 (equalIgnoringCase(l.key, "F3") || equalIgnoringCase(l.key, "F11")
                                      ? ": key " + key.substr(1) + " takes its picture from Standard\\"
                                      : ": it reads F1, F2 and F4 to F10"));
                    else if (!l.read)
                        warn(l.number,
                             key + " in [" + section + "] is given before: the page reads the first one");
                    break;
                default:
                    break;
            }
        }
        if (warnings > 100)
            problem(Severity::Warning, iniName_,
                    std::to_string(warnings - 100) + " more lines the page never reads");
    }

    // A key is offered only if its entry exists and reads TRUE in any mix of cases. plan and
    // textTables both ask here, so pictures and texts are demanded for the same keys.
    bool offered(int machine, int k) const {
        const auto value = entry("Machine" + std::to_string(machine), "F" + std::to_string(k));
        return value && upperCase(firstCharacters(*value, LongestEntry)) == "TRUE";
    }

    // Works out what the page should show in one run, for keys 1 to 11. Keys 3 and 11 have fixed
    // pictures that depend on the resolution, for example "Standard\F_Exit_1024.gif"; the others
    // depend on the machine's section and take their pictures from [Footer].
    PagePlan plan(const Run& run) {
        PagePlan p{run.machine, run.resolution, {}, {}};
        const std::string res = std::to_string(run.resolution);
        for (int k = 1; k <= 11; ++k) {
            KeyPlan key{k, false, {}, {}};
            // Key 3 gets a picture but stays marked as not offered, so its file is checked
            // although the report does not list it among the keys offered.
            if (k == 3) {
                key.picture = "Standard\\F_FollowUpMalFunction_" + res + ".gif";
            } else if (k == 11) {
                key.offered = true;
                key.picture = "Standard\\F_Exit_" + res + ".gif";
            } else if (offered(run.machine, k)) {
                key.offered = true;
                // Without manual standstill key 6 is offered but gets no picture, so a missing
                // [Footer] entry for it is not reported.
                if (!(k == 6 && !manualStandstill_)) {
                    const auto name = entry("Footer", "F" + std::to_string(k));
                    key.picture = name ? std::string(firstCharacters(*name, LongestEntry)) : std::string();
                    // An empty entry counts as missing, because it names no picture either.
                    if (!name || name->empty())
                        problem(Severity::Error, iniName_ + " [Footer] F" + std::to_string(k),
                                "missing, but the machine offers key " + std::to_string(k) +
                                    ": the key gets no picture",
                                {run});
                }
            }
            // The picture's name is the place of the problem, so a file that fails for one key on
            // several machines makes one problem that collects the runs.
            if (!key.picture.empty()) {
                key.pictureState = pictureState(key.picture);
                if (key.pictureState != "ok")
                    problem(Severity::Error, key.picture,
                            key.pictureState + " (the picture of key " + std::to_string(k) + ")", {run});
            }
            p.keys.push_back(std::move(key));
        }
        return p;
    }

    // The texts the simulator's key bar and caption show; a station's come from its own tables.
    void textTables() {
        const fs::path folder = folder_ / "texts";
        std::error_code ec;
        std::vector<fs::path> tables;
        // A folder that is missing or cannot be listed sets the error code and ends the loop,
        // which leads to the warning about having no table.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".txt") tables.push_back(it->path());
        // Directory order is not fixed; sorting keeps the report the same from one check to the
        // next.
        std::sort(tables.begin(), tables.end());
        if (tables.empty()) {
            problem(Severity::Warning, "texts", "no text table: the simulator shows the keys' text numbers");
            return;
        }
        for (const fs::path& table : tables) {
            const std::string name = "texts/" + table.filename().string();
            const std::string language = table.stem().string();
            // Only a warning: a table in another language is still parsed and checked below.
            if (!knownLanguage(language))
                problem(Severity::Warning, name, "the simulator offers the languages en, de and ar only");
            const auto contents = os::readRegularFile(table.string(), os::kMaxProfileFileBytes);
            if (!contents) {
                problem(Severity::Error, name, "unreadable, or larger than 4 MiB");
                continue;
            }
            std::vector<TextTable::Issue> issues;
            const TextTable texts = TextTable::parse(contents->bytes, issues);
            for (const auto& issue : issues)
                problem(issue.error ? Severity::Error : Severity::Warning,
                        name + ":" + std::to_string(issue.line), issue.what);
            std::vector<std::string> missing;
            for (const char* fixed : {"F1", "F2", "F3", "F11", CaptionTextKey})
                if (!texts.find(fixed)) missing.push_back(fixed);
            // Keys 4 to 10 have a text for each machine, numbered 1000 + 100 * machine + key: key
            // 5 of machine 2 needs text 1205. Keys a machine does not offer need none.
            for (int m = 1; m <= check_.machines; ++m)
                for (int k = 4; k <= 10; ++k)
                    if (offered(m, k) && !texts.find(std::to_string(1000 + 100 * m + k)))
                        missing.push_back(std::to_string(1000 + 100 * m + k));
            // The missing texts are gathered into one warning for the table, so a nearly empty
            // table does not flood the report.
            if (!missing.empty()) {
                std::string list;
                for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
                problem(Severity::Warning, name, "no text for " + list + ": the simulator shows the number");
            }
        }
    }

    void runPage() {
        check_.pageRan = true;
        // A report about what the files already show goes with that problem, as its consequence.
        std::map<std::string, std::size_t> fromFiles;
        // Goes from the last problem to the first, so that the earliest error at a place is the
        // one that stays in the map. Positions are kept instead of pointers, because adding
        // problems below may move the vector's elements.
        for (std::size_t i = check_.problems.size(); i-- > 0;)
            if (check_.problems[i].severity == Severity::Error) fromFiles[check_.problems[i].where] = i;
        for (const Run& run : check_.runs) {
            const PageRunResult result = runPageForCheck(project_, run.machine, run.resolution);
            if (!result.failure.empty()) problem(Severity::Error, "the page", result.failure, {run});
            if (result.strip) stripPlan(run, *result.strip);
            for (const PageEvent& e : result.events) {
                const std::string text = reportText(e);
                // A report that names what it concerns is looked up among the errors the files
                // gave, by the place they were filed under; one that names nothing gets a problem
                // of its own at "the page".
                const auto held = e.concerns.empty() ? fromFiles.end() : fromFiles.find(e.concerns);
                // Fetched anew for each event and used before another problem is added, since
                // adding one may make the pointer invalid.
                Problem* linked = held == fromFiles.end() ? nullptr : &check_.problems[held->second];
                if (!linked)
                    linked =
                        &problem(Severity::Error, e.concerns.empty() ? std::string("the page") : e.concerns,
                                 e.kind == PageEvent::Kind::MessageBox ? "the page shows a message box"
                                                                       : "the page reports a failure",
                                 {}, text);
                // A report that comes again in another run is listed once; the line after adds
                // that run to the problem.
                if (std::find(linked->reports.begin(), linked->reports.end(), text) == linked->reports.end())
                    linked->reports.push_back(text);
                addRuns(*linked, {run});
            }
            // Makes it visible that the list of reports for this run is cut short.
            if (result.eventsLeftOut > 0)
                problem(
                    Severity::Error, "the page",
                    std::to_string(result.eventsLeftOut) + " more reports than the check keeps of one run",
                    {run});
        }
    }

    void stripPlan(const Run& run, const StripPlacement& s) {
        // Two conditions: the strip itself lies within the page, and none of its cells sticks out
        // of the strip. The problems below tell them apart and name the first when both fail.
        const bool inside = s.insidePage() && s.cellsOutside == 0;
        // Finds the plan of the same run and adds the strip as it was measured. Runs for which no
        // strip came back keep an empty one.
        for (PagePlan& p : check_.plans)
            if (p.machine == run.machine && p.resolution == run.resolution)
                p.strip = StripPlan{s.left, s.top, s.width, s.height, s.pageWidth, s.pageHeight, inside};
        if (!s.insidePage())
            problem(
                Severity::Error, "the alarm strip (VWAlarmInfo)",
                "it does not lie inside the page: the operator does not see its lines or the alarm test's "
                "step",
                {run});
        else if (s.cellsOutside > 0)
            problem(Severity::Error, "the alarm strip (VWAlarmInfo)",
                    "its lines or the test step do not fit inside its band", {run});
    }

    fs::path folder_;
    CheckOptions options_;
    Project project_;
    ProjectCheck check_;
    rt::SimulatedRuntime runtime_;
    // Null until readIni succeeds; the steps that need the INI file test it first.
    std::shared_ptr<const os::Profile> ini_;
    std::string iniName_;
    // Whether the project allows manual standstill, which decides if key 6 needs a picture.
    bool manualStandstill_ = false;
    // From a picture's name to its state, as pictureState found it.
    std::map<std::string, std::string> pictures_;
    // From place, text and distinguishing part to the problem's position in check_.problems.
    std::map<std::string, std::size_t> index_;
};

// Puts "and" before the last number: 800, 1024 and 1280 become "800, 1024 and 1280", a single
// number stands alone, and an empty list gives an empty text.
std::string joinNumbers(const std::vector<int>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out += i + 1 == numbers.size() ? " and " : ", ";
        out += std::to_string(numbers[i]);
    }
    return out;
}

}  // namespace

std::size_t ProjectCheck::errors() const {
    return static_cast<std::size_t>(std::count_if(
        problems.begin(), problems.end(), [](const Problem& p) { return p.severity == Severity::Error; }));
}

std::size_t ProjectCheck::warnings() const {
    // Whatever is not an error counts as a warning, so the two numbers add up to the size of the
    // list.
    return problems.size() - errors();
}

ProjectCheck checkProject(const fs::path& folder, const std::string& pageName, const CheckOptions& options) {
    return Checker(folder, pageName, options).run();
}

// Says in as few words as possible where a problem occurs, given its runs and all the runs of the
// check. `runs` must come from `all`: the code takes the first machine of `all` without testing
// that there is one. A problem tied to no run gives an empty text.
std::string describeRuns(const std::vector<Run>& runs, const std::vector<Run>& all) {
    if (runs.empty()) return {};
    // Maps sorted by machine number, so the phrases come out in ascending order.
    std::map<int, std::vector<int>> byMachine;
    std::map<int, std::vector<int>> allByMachine;
    for (const Run& r : runs) byMachine[r.machine].push_back(r.resolution);
    for (const Run& r : all) allByMachine[r.machine].push_back(r.resolution);
    const auto machineName = [](int m) {
        return m == 0 ? std::string("the current machine") : "machine " + std::to_string(m);
    };
    // The same resolutions on every machine it shows on: one phrase for all of them.
    const std::vector<int>& first = byMachine.begin()->second;
    const bool sameEverywhere =
        std::all_of(byMachine.begin(), byMachine.end(), [&](const auto& e) { return e.second == first; });
    // The first machine's list can stand for the others, because run gives each machine the same
    // resolutions.
    const bool everyResolution = first == allByMachine.begin()->second;
    if (sameEverywhere) {
        const std::string at = everyResolution ? "at every resolution" : "at " + joinNumbers(first);
        // With two machines in the check, a problem on both at 800 reads "on every machine at
        // 800", and one on machine 2 at all three reads "on machine 2 at every resolution". A
        // check of a single machine names that machine instead of saying "every".
        if (byMachine.size() == allByMachine.size())
            return (allByMachine.size() == 1 ? "on " + machineName(byMachine.begin()->first)
                                             : std::string("on every machine")) +
                   " " + at;
        std::vector<int> machines;
        machines.reserve(byMachine.size());
        for (const auto& [m, _] : byMachine) machines.push_back(m);
        return (machines.size() == 1 ? "on " + machineName(machines.front())
                                     : "on machines " + joinNumbers(machines)) +
               " " + at;
    }
    // The resolutions differ between machines, so each gets its own part: "on machine 1 at 800;
    // machine 2 at every resolution".
    std::string out;
    for (const auto& [m, resolutions] : byMachine) {
        out += out.empty() ? "on " : "; ";
        out += machineName(m) + " " +
               (resolutions == allByMachine[m] ? std::string("at every resolution")
                                               : "at " + joinNumbers(resolutions));
    }
    return out;
}

std::string checkReport(const ProjectCheck& check) {
    std::ostringstream out;
    out << "Page " << check.pageName << ", " << check.machines << " machine"
        << (check.machines == 1 ? "" : "s") << ", code page " << check.codePage << "\n\n";
    // The headings are spaced to fit the widths in the format below: 8, 11, 21 and 15 characters
    // with a blank after each. The longest list of keys, 1 to 11 without 3, takes exactly 21.
    out << "machine  resolution  keys offered          pictures        alarm strip\n";
    for (const PagePlan& p : check.plans) {
        std::string on;
        int good = 0, all = 0;
        for (const KeyPlan& k : p.keys) {
            if (k.offered) on += (on.empty() ? "" : " ") + std::to_string(k.key);
            // Both counts cover only keys with a picture name, so a key that needs no picture does
            // not lower the share found.
            if (!k.picture.empty()) ++all, good += k.pictureState == "ok";
        }
        const std::string pictures = std::to_string(good) + " of " + std::to_string(all) + " found";
        // Stays so when the page was not run or gave back no strip for this run.
        std::string strip = "not shown";
        if (p.strip)
            strip = std::string(p.strip->inside ? "inside the page" : "OUTSIDE the page") + " at " +
                    std::to_string(p.strip->left) + "," + std::to_string(p.strip->top) + ", " +
                    std::to_string(p.strip->width) + " x " + std::to_string(p.strip->height) + " px";
        char line[256];
        std::snprintf(line, sizeof line, "%-8d %-11d %-21s %-15s %s\n", p.machine, p.resolution, on.c_str(),
                      pictures.c_str(), strip.c_str());
        out << line;
    }
    out << "\n";
    if (!check.pageRan) out << "The page was not run.\n";
    const std::size_t errors = check.errors();
    const std::size_t warnings = check.warnings();
    if (errors == 0)
        out << "No problems: the project is clean";
    else
        out << errors << " problem" << (errors == 1 ? "" : "s");
    // The joining word depends on how the sentence began: "with" after the phrase for no problems,
    // "and" after a number of problems.
    if (warnings > 0)
        out << (errors == 0 ? ", with " : " and ") << warnings << " warning" << (warnings == 1 ? "" : "s");
    // A colon when a list follows, a full stop when there is nothing to list.
    out << (check.problems.empty() ? ".\n" : ":\n");
    // Two passes over the same list put the errors before the warnings and keep the order of
    // discovery within each group.
    for (const Severity severity : {Severity::Error, Severity::Warning}) {
        for (const Problem& q : check.problems) {
            if (q.severity != severity) continue;
            out << (severity == Severity::Error ? "  error    " : "  warning  ") << q.where << ": " << q.what
                << "\n";
            for (const std::string& r : q.reports) out << "           " << r << "\n";
            if (const std::string runs = describeRuns(q.runs, check.runs); !runs.empty())
                out << "           " << runs << "\n";
        }
    }
    return out.str();
}

// Gives the same result as checkReport for programs to read. The ordered type keeps the fields in
// the order written here, where plain nlohmann::json would sort them by name.
nlohmann::ordered_json checkJson(const ProjectCheck& check) {
    nlohmann::ordered_json plans = nlohmann::ordered_json::array();
    for (const PagePlan& p : check.plans) {
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const KeyPlan& k : p.keys)
            keys.push_back({{"key", k.key},
                            {"offered", k.offered},
                            {"picture", k.picture},
                            {"pictureState", k.pictureState}});
        // Stays null when the run has no measured strip, so a reader can tell that from a strip at
        // 0,0.
        nlohmann::ordered_json strip = nullptr;
        if (p.strip)
            strip = {{"left", p.strip->left},           {"top", p.strip->top},
                     {"width", p.strip->width},         {"height", p.strip->height},
                     {"pageWidth", p.strip->pageWidth}, {"pageHeight", p.strip->pageHeight},
                     {"inside", p.strip->inside}};
        plans.push_back(
            {{"machine", p.machine}, {"resolution", p.resolution}, {"keys", keys}, {"alarmStrip", strip}});
    }
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const Problem& q : check.problems) {
        nlohmann::ordered_json runs = nlohmann::ordered_json::array();
        for (const Run& r : q.runs) runs.push_back({{"machine", r.machine}, {"resolution", r.resolution}});
        // "runs" lists the machines and resolutions one by one, and "affects" holds the same in
        // the words of the text report. Both are empty for a problem tied to no run.
        problems.push_back({{"severity", q.severity == Severity::Error ? "error" : "warning"},
                            {"where", q.where},
                            {"what", q.what},
                            {"reports", q.reports},
                            {"runs", runs},
                            {"affects", describeRuns(q.runs, check.runs)}});
    }
    return {{"page", check.pageName},       {"codePage", check.codePage},
            {"machines", check.machines},   {"pageRan", check.pageRan},
            {"clean", check.clean()},       {"errors", check.errors()},
            {"warnings", check.warnings()}, {"plans", plans},
            {"problems", problems}};
}

}  // namespace cab::host
