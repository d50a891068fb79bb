// Lays out the page's resources for its library's resource section: make_page_resources OUT
#include <cstdio>
#include <fstream>

#include "packaging/page_resources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_resources OUT\n");
        return 2;
    }
    const std::string bytes = cab::os::encodeResources(cab::packaging::pageResources());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_page_resources: %s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
