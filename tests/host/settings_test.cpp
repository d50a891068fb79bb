/*
 * Checks how settings are read from the environment: a single number with its range and fallback,
 * then the folder and bounds of the error log. The error log book is one instance shared by the
 * whole process, so the second test lets go of its folder before it ends.
 */
#include "host/settings.h"

#include <gtest/gtest.h>

#include "platform/errorlog/error_log.h"
#include "tests/support/project_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::host {
namespace {

TEST(Settings, ANumberSettingIsAWholeNumberInItsRange) {
    // A null value leaves the variable unset; that and an empty text give the fallback 7. No
    // number in `read` means a refusal: 1 and 100 are taken, 0 and 101, one step outside, are not.
    struct Row {
        const char* value;
        std::optional<std::uint64_t> read;
    } rows[] = {
        {nullptr, 7},
        {"", 7},
        {"1", 1},
        {"100", 100},
        {"0", std::nullopt},
        {"101", std::nullopt},
        {"-1", std::nullopt},
        {"18446744073709551616", std::nullopt},  // one above the largest 64-bit number: never wrapped
        {"5x", std::nullopt},
        {" 5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Row& row : rows) {
        const test::ScopedEnvironment env("CABINET_TEST_SETTING", row.value);
        std::string error;
        EXPECT_EQ(numberSetting("CABINET_TEST_SETTING", 1, 100, 7, error), row.read)
            << (row.value ? row.value : "(unset)");
        if (!row.read) {
            EXPECT_NE(error.find("CABINET_TEST_SETTING must be a whole number from 1 to 100"),
                      std::string::npos)
                << error;
        }
    }
}

TEST(Settings, TheErrorLogTakesItsFolderAndBoundsFromTheEnvironment) {
    const test::ProjectFolder logs;
    errlog::ErrorLogBook& book = errlog::ErrorLogBook::instance();
    const test::ScopedEnvironment dir("CABINET_LOG_DIR", logs.path().c_str());
    {
        const test::ScopedEnvironment reports("CABINET_LOG_REPORTS", "5");
        const test::ScopedEnvironment bytes("CABINET_LOG_FILE_BYTES", "8192");
        // Zero is a value of its own here, not a sign that the setting is missing.
        const test::ScopedEnvironment files("CABINET_LOG_FILES", "0");
        std::string error;
        ASSERT_TRUE(configureErrorLog(error)) << error;
        EXPECT_EQ(book.bounds().reports, 5u);
        EXPECT_EQ(book.bounds().fileBytes, 8192u);
        EXPECT_EQ(book.bounds().files, 0);
        EXPECT_EQ(book.folder(), logs.path());
    }
    for (const char* name : {"CABINET_LOG_REPORTS", "CABINET_LOG_FILE_BYTES", "CABINET_LOG_FILES"}) {
        const test::ScopedEnvironment bad(name, "lots");
        std::string error;
        EXPECT_FALSE(configureErrorLog(error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // Still the 5 from the block above, though its variable is gone by now: a refused call
        // applies neither the other values nor their defaults.
        EXPECT_EQ(book.bounds().reports, 5u) << "a bad setting changes nothing";
    }
    // The book outlives this test but the folder does not, so it must stop pointing there.
    book.setFolder({});
    book.clear();
}

}  // namespace
}  // namespace cab::host
