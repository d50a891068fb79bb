/*
 * Tests a lock on a folder that one holder has at a time, from take until the FolderLock object
 * ends. The rival holders are threads started with std::async, and a wait of 0 ms asks for the
 * lock without waiting.
 */
#include "platform/os/folder_lock.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/os/utf8_path.h"
#include "tests/support/project_folder.h"

namespace cab::os {
namespace {

using namespace std::chrono_literals;

// Whether another thread (another holder, as another process would be) gets the lock at once.
bool anotherTakes(const std::string& folder) {
    // launch::async forces a new thread, since a deferred call would run on the caller's. The lock
    // is a temporary, so it is given back before the answer arrives.
    return std::async(std::launch::async, [&] { return FolderLock(folder).take(0ms); }).get();
}

TEST(FolderLock, OneHolderAtATimeAndTheNextGetsItWhenTheFirstEnds) {
    const test::ProjectFolder project;
    const std::string folder = utf8FromPath(project.path());
    {
        FolderLock first(folder);
        ASSERT_TRUE(first.take(0ms));
        EXPECT_FALSE(anotherTakes(folder));
        // The same folder however it is spelled is the same lock.
        EXPECT_FALSE(anotherTakes(utf8FromPath(project.path() / "." / "")));
    }
    EXPECT_TRUE(anotherTakes(folder));
    EXPECT_TRUE(std::filesystem::is_empty(project.path())) << "nothing is made in the folder for the lock";
}

TEST(FolderLock, AWaitingHolderGetsTheLockOnceItIsGiven) {
    const test::ProjectFolder project;
    const std::string folder = utf8FromPath(project.path());
    // The promises are declared before the futures and so destroyed after them; the threads that
    // use them have ended by then.
    std::promise<void> taken;
    std::promise<void> release;
    auto holder = std::async(std::launch::async, [&] {
        FolderLock lock(folder);
        if (!lock.take(0ms)) return false;
        taken.set_value();
        release.get_future().wait();
        return true;
    });
    taken.get_future().wait();
    // The waiter may ask before or after the release; both must succeed, and it goes on as soon as
    // the lock is free.
    auto waiter = std::async(std::launch::async, [&] { return FolderLock(folder).take(60s); });
    release.set_value();
    EXPECT_TRUE(holder.get());
    EXPECT_TRUE(waiter.get());
}

TEST(FolderLock, AFolderThatIsNotThereIsNotLocked) {
    const test::ProjectFolder project;
    const std::string missing = utf8FromPath(project.path() / "gone");
    FolderLock first(missing);
    EXPECT_TRUE(first.take(0ms));
    // first still exists here, so for a missing folder a true result from take does not mean sole
    // ownership.
    EXPECT_TRUE(anotherTakes(missing));
    EXPECT_FALSE(std::filesystem::exists(project.path() / "gone"));
}

}  // namespace
}  // namespace cab::os
