/*
 * Copies the built page library into a folder of its own and points the environment at the copy
 * and its registry file.
 */
#include "tests/host/support/page_library_copy.h"

#include <fstream>
#include <sstream>

namespace cab::test {

// Members are initialised in the order they are declared, so the folder and paths must stay
// declared before the settings.
PageLibraryCopy::PageLibraryCopy(const std::string& fileName)
    : file_(folder_.path() / fileName),
      registry_(folder_.path() / "registry.txt"),
      library_("CABINET_OCX", file_.c_str()),
      registrySetting_("CABINET_REGISTRY", registry_.c_str()) {
    std::filesystem::copy_file(CABINET_OCX_PATH, file_);
}

std::string PageLibraryCopy::registryText() const {
    std::ifstream in(registry_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace cab::test
