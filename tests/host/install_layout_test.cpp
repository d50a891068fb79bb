/*
 * Checks where the host looks for its page library and its demo line. The shipped places are
 * worked out from the folder of the program, for an installed tree as well as a build folder, and
 * two environment variables take precedence over them. The first test passes in folders it builds
 * itself, while the last one uses the real program folder.
 */
#include "host/install_layout.h"

#include <gtest/gtest.h>

#include "host/library_setup.h"
#include "host/project.h"
#include "tests/support/project_folder.h"
#include "tests/support/scoped_environment.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;

TEST(InstallLayout, WhatShipsIsFoundBesideTheProgramInstalledOrBuilt) {
    struct Row {
        const char* what;
        std::vector<const char*> files;  // what the folder holds
        const char* library;             // what is found, relative to the folder
        const char* demoLine;
    } rows[] = {
        {"installed",
         {"bin/", "lib/cabinet/Orm_Cabinet.ocx", "share/cabinet/demo-line/"},
         "lib/cabinet/Orm_Cabinet.ocx",
         "share/cabinet/demo-line"},
        {"a build folder",
         {"bin/", "packaging/Orm_Cabinet.ocx", "share/cabinet/demo-line/"},
         "packaging/Orm_Cabinet.ocx",
         "share/cabinet/demo-line"},
        // Nothing there: the installed places, so a failure names where it looked.
        {"nothing", {"bin/"}, "lib/cabinet/Orm_Cabinet.ocx", "share/cabinet/demo-line"},
    };
    for (const Row& row : rows) {
        test::ProjectFolder root;
        for (const char* file : row.files) {
            // A name that ends in "/" becomes a folder, any other an empty file.
            const std::string name = file;
            if (name.ends_with("/"))
                fs::create_directories(root.path() / name);
            else
                root.write(name, "");
        }
        // The functions get the folder that holds the program; the rows are relative to its
        // parent, root.
        const fs::path program = root.path() / "bin";
        EXPECT_EQ(shippedPageLibrary(program), root.path() / row.library) << row.what;
        EXPECT_EQ(shippedDemoLine(program), root.path() / row.demoLine) << row.what;
    }
}

TEST(InstallLayout, TheProgramFolderIsWhereTheRunningFileIs) {
    // canonical resolves links and dots, so two spellings of one folder compare equal.
    EXPECT_EQ(fs::canonical(programFolder()), fs::canonical(fs::path(CABINET_BINARY_DIR) / "tests"));
}

TEST(InstallLayout, TheSettingsComeFirstThenWhatShipsBesideTheProgram) {
    {
        // The block ends these overrides before the next pair takes the same two names.
        test::ScopedEnvironment library("CABINET_OCX", nullptr);
        test::ScopedEnvironment demo("CABINET_DEMO_PROJECT", nullptr);
        EXPECT_EQ(defaultLibraryPath(), shippedPageLibrary(programFolder()));
        EXPECT_EQ(demoProjectFolder(), shippedDemoLine(programFolder()));
    }
    test::ScopedEnvironment library("CABINET_OCX", "/opt/pages/Orm_Cabinet.ocx");
    test::ScopedEnvironment demo("CABINET_DEMO_PROJECT", "/srv/lines/line-3");
    EXPECT_EQ(defaultLibraryPath(), fs::path("/opt/pages/Orm_Cabinet.ocx"));
    EXPECT_EQ(demoProjectFolder(), fs::path("/srv/lines/line-3"));
}

}  // namespace
}  // namespace cab::host
