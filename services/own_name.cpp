/*
 * Finds the library's own file through the address of HoleOCXNamen, which lies inside that
 * library, so a renamed file gives the new name.
 */
#include "services/own_name.h"

#include "platform/os/module_file.h"
#include "services/guard.h"

namespace cab::MGlobal {

std::string HoleOCXNamen() {
    Guard g{"HoleOCXNamen"};
    std::string name;
    g.run([&] {
        const auto file = os::moduleFileName(reinterpret_cast<const void*>(&HoleOCXNamen));
        if (!file) throw Failure::automation(err::FileNotFound);
        name = os::fileBaseName(*file);
    });
    return name;
}

}  // namespace cab::MGlobal
