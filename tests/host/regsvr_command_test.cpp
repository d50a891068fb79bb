/*
 * Runs regsvr on a copy of the page library and compares the exit code, the printed text and the
 * registry file afterwards. Most checks call runRegsvr directly with string streams; the last goes
 * through the command line, where the output reaches the real standard output and the result is
 * read from exitCode().
 */
#include "host/regsvr_command.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/commands.h"
#include "tests/host/support/page_library_copy.h"

namespace cab::host {
namespace {

struct CommandRun {
    int code;
    std::string out, err;
};

// Returns the error text with the code, so that a failed check can print why the command failed.
CommandRun regsvr(const std::filesystem::path& file, bool unregister = false) {
    std::ostringstream out, err;
    const int code = runRegsvr({file, unregister}, out, err);
    return {code, out.str(), err.str()};
}

TEST(Regsvr, RegistersAndUnregistersALibraryAndSaysWhere) {
    test::PageLibraryCopy copy;
    const CommandRun on = regsvr(copy.file());
    EXPECT_EQ(on.code, 0) << on.err;
    EXPECT_EQ(on.out, copy.file().string() + ": DllRegisterServer succeeded (registry " +
                          copy.registry().string() + ")\n");
    EXPECT_NE(copy.registryText().find("InprocServer32"), std::string::npos);
    const CommandRun off = regsvr(copy.file(), true);
    EXPECT_EQ(off.code, 0) << off.err;
    EXPECT_EQ(off.out, copy.file().string() + ": DllUnregisterServer succeeded (registry " +
                           copy.registry().string() + ")\n");
    EXPECT_EQ(copy.registryText().find("InprocServer32"), std::string::npos);
}

TEST(Regsvr, SaysWhyItFailed) {
    test::PageLibraryCopy copy;
    // This library exists but has no DllRegisterServer, so its failure is 0x8007007F, where the
    // missing file gives 0x8007007E.
    const std::string platform = CABINET_BINARY_DIR "/platform/libplatform.so";
    const CommandRun missing = regsvr(copy.folder().path() / "gone.ocx");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("DllRegisterServer failed: 0x8007007E (no such library file)"),
              std::string::npos)
        << missing.err;
    const CommandRun noServer = regsvr(platform);
    EXPECT_EQ(noServer.code, 1);
    EXPECT_NE(noServer.err.find("0x8007007F (the library lacks the entry point)\n  " + platform +
                                ": the library has no DllRegisterServer"),
              std::string::npos)
        << noServer.err;

    std::ofstream(copy.registry(), std::ios::binary) << "[HKEY_CLASSES_ROOT\\A]\nbroken\n";
    const CommandRun malformed = regsvr(copy.file());
    EXPECT_EQ(malformed.code, 1);
    EXPECT_NE(malformed.err.find("0x80040150 (the registry file cannot be read or is malformed)\n  " +
                                 copy.registry().string() + ": line 2: "),
              std::string::npos)
        << malformed.err;
    // A registration that fails leaves the malformed file byte for byte as it was.
    EXPECT_EQ(copy.registryText(), "[HKEY_CLASSES_ROOT\\A]\nbroken\n");
}

TEST(Regsvr, IsACommandOfTheSimulator) {
    test::PageLibraryCopy copy;
    CLI::App app;
    addCommands(app);
    const std::string file = copy.file().string();
    // Read from the back, this is: regsvr --unregister file.
    std::vector<std::string> args = {file, "--unregister", "regsvr"};  // last first, as CLI11 takes them
    testing::internal::CaptureStdout();
    app.parse(args);
    const std::string out = testing::internal::GetCapturedStdout();
    // parse returns nothing, so the command's result has to be fetched separately.
    EXPECT_EQ(exitCode(), 0);
    EXPECT_NE(out.find("DllUnregisterServer succeeded"), std::string::npos) << out;
}

}  // namespace
}  // namespace cab::host
