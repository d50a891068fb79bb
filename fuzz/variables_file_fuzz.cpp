// The process-variables reader on any text: it refuses it naming the line, or gives back variables
// with names of their own, each of a type the file can name, and each value reads again as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "platform/runtime/variables_file.h"

namespace {

using namespace cab;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "variables_file_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const rt::VariablesFile file = rt::parseVariables(text, "process-variables.txt");
    if (file.error) {
        check(file.variables.empty(), "a refused file gave variables");
        check(!file.error->message.empty(), "a refusal without a reason");
        check(file.error->line >= 1, "a refusal without its line");
        return 0;
    }
    std::set<std::string> names;
    for (const rt::VariableDefinition& v : file.variables) {
        check(!v.name.empty() && v.name.find_first_of(" \t") == std::string::npos, "a name with blanks");
        check(names.insert(v.name).second, "a name defined twice");
        const char* type = rt::fileTypeName(v.value.type());
        check(type != nullptr, "a value of a type the file cannot name");
        // A text is written back quoted, with its escapes; the others as they describe themselves.
        if (v.value.type() == vt::Bstr) {
            std::string quoted = "\"";
            for (char c : v.value.text()) {
                if (c == '"' || c == '\\') quoted += '\\';
                quoted += c;
            }
            quoted += '"';
            std::string why;
            const auto again = rt::parseTypedValue("BSTR", quoted, why);
            check(again && again->text() == v.value.text(), "a text does not read again as it was");
        }
    }
    std::string why;
    for (const char* type : {"I2", "I4", "UI1", "BOOL", "R4", "R8", "BSTR", "X"}) {
        const auto value = rt::parseTypedValue(type, text.substr(0, 64), why);
        if (!value) continue;
        const char* read = rt::fileTypeName(value->type());
        check(read != nullptr && std::string_view(read) == type, "a value of another type");
    }
    return 0;
}
