// trace_parity LINUX WINDOWS: holds a scenario's trace from the Linux host beside the same scenario's
// trace from the Windows host, line for line. What may differ by system and says nothing about the
// page is set aside first: paths (a drive, the system's separator) and the values of window and
// device-context handles (each numbered by its first appearance). Exit 0 when they agree, 1 with the
// first difference, 2 when a file cannot be read or a line is no JSON.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A path as the same on every system: "Z:\srv\x" and "/srv/x" both read "/srv/x".
void samePaths(json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        for (std::size_t at = s.find(":\\"); at != std::string::npos; at = s.find(":\\", at)) {
            if (at > 0 && std::isalpha(static_cast<unsigned char>(s[at - 1])) &&
                (at == 1 || s[at - 2] == '\'' || s[at - 2] == ' ' || s[at - 2] == '"'))
                s.erase(at - 1, 2);
            else
                ++at;
        }
        for (char& c : s)
            if (c == '\\') c = '/';
        j = s;
    } else if (j.is_array() || j.is_object()) {
        for (auto& v : j) samePaths(v);
    }
}

// The values that are handles, by where the trace holds them.
class Handles {
  public:
    void number(json& line) {
        const std::string call = line.value("call", line.value("callback", ""));
        if ((call == "UserControl.hWnd" || call == "UserControl.hDC") && line.contains("result"))
            name(line["result"]["value"]);
        if ((call == "VWAlarmInfo.Draw" || call == "VWAlarmInfo.GetParentInfo") && line.contains("args") &&
            !line["args"].empty())
            name(line["args"][0]["value"]);
    }

  private:
    void name(json& value) {
        if (!value.is_number_integer()) return;
        const auto [it, added] = seen_.try_emplace(value.get<std::int64_t>(), seen_.size() + 1);
        value = "handle " + std::to_string(it->second);
    }
    std::map<std::int64_t, std::size_t> seen_;
};

bool read(const char* file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool normalized(const std::vector<std::string>& lines, const char* file, std::vector<std::string>& out) {
    Handles handles;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json j = json::parse(lines[i], nullptr, false);
        if (j.is_discarded()) {
            std::cerr << "trace_parity: " << file << ":" << i + 1 << ": no JSON\n";
            return false;
        }
        samePaths(j);
        handles.number(j);
        out.push_back(j.dump());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: trace_parity LINUX_TRACE WINDOWS_TRACE\n";
        return 2;
    }
    std::vector<std::string> a, b, na, nb;
    for (const auto& [file, lines] : {std::pair{argv[1], &a}, std::pair{argv[2], &b}}) {
        if (!read(file, *lines)) {
            std::cerr << "trace_parity: " << file << ": cannot be read\n";
            return 2;
        }
    }
    if (!normalized(a, argv[1], na) || !normalized(b, argv[2], nb)) return 2;
    const std::size_t common = std::min(na.size(), nb.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (na[i] == nb[i]) continue;
        std::cout << "line " << i + 1 << " differs:\n  " << argv[1] << ": " << a[i] << "\n  " << argv[2]
                  << ": " << b[i] << "\n";
        return 1;
    }
    if (na.size() != nb.size()) {
        std::cout << "the traces have " << na.size() << " and " << nb.size() << " lines; the first " << common
                  << " agree\n";
        return 1;
    }
    std::cout << "the traces agree: " << na.size() << " lines\n";
    return 0;
}
