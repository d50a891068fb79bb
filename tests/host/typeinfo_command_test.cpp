/*
 * Runs the typeinfo command in this process and checks its exit code, its output and its error
 * text. A good run is made on the page library, whose path comes from CABINET_OCX_PATH. The
 * failures come from a library without the resource section and from a copy of the page library
 * with one byte changed. The expected text spells out the identifiers and versions of the page
 * library, so it has to follow when those change.
 */
#include "host/typeinfo_command.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

// Output and errors are kept apart, so a test can demand that a good run writes no error and that
// a failed one still prints what it could read.
struct CommandRun {
    int code;
    std::string out, err;
};

CommandRun typeinfo(const std::filesystem::path& file) {
    std::ostringstream out, err;
    const int code = runTypeinfo(file, out, err);
    return {code, out.str(), err.str()};
}

TEST(Typeinfo, PrintsThePageLibrarysTypeInformationAndResources) {
    const CommandRun run = typeinfo(CABINET_OCX_PATH);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string expected =
        std::string(CABINET_OCX_PATH) + ": 5 resources in .cabinet.rsrc\n" +
        "type library XOrm_Cabinet \"XOrm_Cabinet\"\n"
        "  LIBID {14FE31C7-3B05-11D4-8AFA-0020CB081F7A}, version 2.0, lcid 0x0409, Win32, flags: contains "
        "controls\n"
        "  imports stdole2.tlb {00020430-0000-0000-C000-000000000046} version 2.0\n"
        "  interface _Cabinet {3672F44E-A9FC-47E1-AB63-C90D5190E563}\n"
        "    flags: hidden, dual, non-extensible, automation\n"
        "    derives from IDispatch (stdole2.tlb)\n"
        "    members: 0\n"
        "  dispinterface __Cabinet {6E5B3B27-C511-43D4-B81E-B1E5841AAEE9}\n"
        "    flags: hidden, non-extensible\n"
        "    members: 0\n"
        "  coclass Cabinet {14FE31CA-3B05-11D4-8AFA-0020CB081F7A}\n"
        "    flags: control (not creatable)\n"
        "    implements _Cabinet (default)\n"
        "    implements __Cabinet (default, source)\n"
        "record _IID_CABINET 1: 20 bytes, length 16, {3672F44E-A9FC-47E1-AB63-C90D5190E563}\n"
        "record _SRCIID_CABINET 1: 20 bytes, length 16, {6E5B3B27-C511-43D4-B81E-B1E5841AAEE9}\n"
        "bitmap 30000: 16 x 15 pixels, 24 bits per pixel\n"
        "version block\n"
        "  file version 2.1.0.0, product version 2.1.0.0, file OS Win32, file type DLL\n"
        "  language 0x0407, code page 1200, string table 040704B0\n";
    // Only the beginning is compared as a block. The version strings that come after it are looked
    // for one by one below, so their order may change without failing the test.
    EXPECT_TRUE(run.out.starts_with(expected)) << run.out;
    for (const char* line : {"    FileVersion = \"2.01\"\n", "    ProductVersion = \"2.01\"\n",
                             "    ProductName = \"Orm_Cabinet\"\n", "    InternalName = \"Orm_Cabinet\"\n",
                             "    OriginalFilename = \"Orm_Cabinet.ocx\"\n", "    OLESelfRegister = \"\"\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(Typeinfo, AFileWithoutResourcesOrWithBrokenOnesFails) {
    const std::string platform = CABINET_BINARY_DIR "/platform/libplatform.so";
    const CommandRun none = typeinfo(platform);
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "cabinet: " + platform + ": the file has no .cabinet.rsrc section\n");

    // A copy whose type library claims a format no reader knows.
    std::ifstream in(CABINET_OCX_PATH, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is given because the pattern ends in a zero byte, at which a plain C string would
    // stop. The byte at offset 4, just after the four letters, holds the format 1; writing 9 there
    // gives the "format 9" of the message.
    const std::size_t at = bytes.find(std::string("CTLB\x01\x00", 6));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = 9;
    test::ProjectFolder folder;
    folder.write("broken.ocx", bytes);
    const CommandRun broken = typeinfo(folder.path() / "broken.ocx");
    // One unreadable resource makes the exit code 1 but does not end the listing, so the message
    // and the remaining resources both have to appear.
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(broken.err, "cabinet: TYPELIB 1: type library format 9 is not known\n");
    EXPECT_NE(broken.out.find("bitmap 30000"), std::string::npos);  // the rest is still shown
}

}  // namespace
}  // namespace cab::host
