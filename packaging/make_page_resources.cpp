// The page's resources from their one description, for both builds:
//   make_page_resources OUT                 the resource section of the Linux library
//   make_page_resources --windows DIR       Orm_Cabinet.idl, Orm_Cabinet.rc and the files it takes in
//   make_page_resources --settle-tlb FILE   the type flags widl cannot give, set in its type library
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "packaging/class_ids.h"
#include "packaging/page_resources.h"
#include "packaging/toolbox_bitmap.h"
#include "packaging/windows_resources.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "make_page_resources: %s cannot be written\n", path.c_str());
    return static_cast<bool>(out);
}

bool read(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    if (!in) std::fprintf(stderr, "make_page_resources: %s cannot be read\n", path.c_str());
    return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cab::packaging;
    if (argc == 2) return write(argv[1], cab::os::encodeResources(pageResources())) ? 0 : 1;
    if (argc == 3 && std::string(argv[1]) == "--windows") {
        const std::string dir = std::string(argv[2]) + "/";
        const bool ok =
            write(dir + "Orm_Cabinet.idl", idlOf(pageTypeLibrary())) &&
            write(dir + "toolbox.bmp", toolboxBitmap()) &&
            write(dir + "iid.bin", iidRecord(IID_CabinetInterface)) &&
            write(dir + "srciid.bin", iidRecord(DIID_CabinetEvents)) &&
            write(dir + "Orm_Cabinet.rc",
                  resourceScriptOf(pageVersion(), "Orm_Cabinet.tlb", "toolbox.bmp", "iid.bin", "srciid.bin"));
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "--settle-tlb") {
        std::string tlb, error;
        if (!read(argv[2], tlb)) return 1;
        if (!settleTypeFlags(tlb, pageTypeLibrary(), error)) {
            std::fprintf(stderr, "make_page_resources: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return write(argv[2], tlb) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: make_page_resources OUT | --windows DIR | --settle-tlb FILE\n");
    return 2;
}
