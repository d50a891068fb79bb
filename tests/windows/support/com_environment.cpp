// Every Windows test program runs on one single-threaded apartment, as a page's UI thread does.
#include <windows.h>

#include <ole2.h>

#include <gtest/gtest.h>

namespace {

class ComApartment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
};

const auto* const apartment = ::testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace
