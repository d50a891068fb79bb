#include "host/project_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/project_folder.h"

namespace cab::host {
namespace {

namespace fs = std::filesystem;

class ProjectCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(fs::path(CABINET_SOURCE_DIR) / "examples" / "demo-line", folder.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    ProjectCheck check() {
        ProjectError error;
        auto project = loadProject(folder.path(), error);
        EXPECT_TRUE(project) << error.message;
        return project ? checkProject(*project, "Orm_Cabinet") : ProjectCheck{};
    }
    static std::vector<std::string> problems(const ProjectCheck& c) {
        std::vector<std::string> out;
        for (const auto& p : c.problems) out.push_back(p.where + ": " + p.what);
        return out;
    }

    test::ProjectFolder folder;
};

TEST_F(ProjectCheckTest, TheDemoLineIsClean) {
    const ProjectCheck c = check();
    EXPECT_TRUE(c.problems.empty()) << checkReport(c);
    EXPECT_EQ(c.machines, 5);
    EXPECT_EQ(c.plans.size(), 15u);
    const auto& m1 = c.plans[2];  // machine 1 at 1280
    EXPECT_EQ(m1.keys[10].picture, "Standard\\F_Exit_1280.gif");
    EXPECT_TRUE(m1.keys[3].offered);
    EXPECT_FALSE(m1.keys[6].offered) << "machine 1 does not offer key 7";
}

TEST_F(ProjectCheckTest, ReportsWhatACommissioningEngineerMustHearOf) {
    folder.write("Orm_Cabinet/Orm_Cabinet.ini",
                 "[Machine1]\nF4=TRUE\nF5=yes\n[Machine2]\nF4=TRUE\n[Machine4]\n[Machine5]\n"
                 "[Footer]\nF4=Standard\\F_Machine_1280.gif\nF10=" +
                     std::string(300, 'x') + "\n");
    folder.remove("Standard/F_Exit_800.gif");
    folder.write("Standard/F_FollowUpMalFunction_1024.gif", "GIF89a broken");
    folder.remove("Orm_Cabinet/Orm_Cabinet.bmp");
    const auto found = problems(check());
    const std::vector<std::string> expected = {
        "Orm_Cabinet\\Orm_Cabinet.bmp: background bitmap missing",
        "Orm_Cabinet\\Orm_Cabinet.ini [Machine1] F5: 'yes' is neither TRUE nor FALSE: the page takes it as "
        "FALSE",
        "Orm_Cabinet\\Orm_Cabinet.ini [Machine3]: missing: on machine 3 the page offers no machine key",
        "Orm_Cabinet\\Orm_Cabinet.ini [Footer] F10: the entry has 300 characters; the page reads only the "
        "first 254",
        "Standard\\F_FollowUpMalFunction_1024.gif: cannot be loaded (key 3 at 1024)",
        "Standard\\F_Exit_800.gif: missing (key 11 at 800)",
    };
    for (const auto& e : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << e << "\n\nfound:\n"
                                                                         << testing::PrintToString(found);
    EXPECT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
}

TEST_F(ProjectCheckTest, AMissingIniIsOneProblem) {
    folder.remove("Orm_Cabinet/Orm_Cabinet.ini");
    const auto found = problems(check());
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
    EXPECT_NE(found[0].find("missing or unreadable"), std::string::npos);
}

}  // namespace
}  // namespace cab::host
