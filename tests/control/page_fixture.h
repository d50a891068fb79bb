#pragma once

#include <gtest/gtest.h>

#include "control/cabinet.h"
#include "packaging/page_factory.h"
#include "platform/controls/alarm_info.h"
#include "platform/controls/caption.h"
#include "platform/controls/footer.h"
#include "platform/controls/header.h"
#include "platform/framework/timer.h"
#include "services/module_state.h"
#include "tests/support/station.h"

namespace cab::test {

// A station with the line's variables and a page built as a host builds it (start-up has run).
class PageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MGlobal::resetModuleState();
        station.defineLineVariables();
    }
    void TearDown() override {
        page = nullptr;
        MGlobal::resetModuleState();
    }

    // Creates the page; what start-up did is forgotten, so a test sees only what follows.
    void createPage() {
        ASSERT_TRUE(packaging::createPage(page).ok());
        Probe::instance().clearRecords();
        station.runtime.clearWrites();
    }

    template <class T>
    T& childAs(const char* name) {
        for (const fw::Child& c : page->children())
            if (c.name == name) return *static_cast<T*>(c.object.get());
        throw std::logic_error("no such child");
    }
    ctl::Footer& footer() { return childAs<ctl::Footer>("Fußzeile"); }
    ctl::Header& header() { return childAs<ctl::Header>("Header"); }
    ctl::Caption& caption() { return childAs<ctl::Caption>("Überschrift"); }
    ctl::AlarmInfo& alarmInfo() { return childAs<ctl::AlarmInfo>("VWAlarmInfo"); }
    fw::Timer& timer() { return childAs<fw::Timer>("Timer"); }

    void set(const char* name, Variant value) {
        ASSERT_TRUE(station.runtime.assign(name, value).ok()) << name;
    }

    // The procedures and numbers of the reports so far, for compact expectations.
    std::vector<std::pair<std::string, double>> reported() const {
        std::vector<std::pair<std::string, double>> out;
        for (const auto& r : station.reports()) out.emplace_back(r.procedure, r.number);
        return out;
    }

    Station station;
    Ref<Cabinet> page;
};

}  // namespace cab::test
