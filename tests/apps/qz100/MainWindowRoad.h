#pragma once
// The fixture of the main window's road tests: the program on an empty program
// folder of its own, in the Polish locale, from a fresh working context and data
// module, with the program's start-up services and launcher.
#include <gtest/gtest.h>

#include "apps/qz100/QzLauncher.h"
#include "apps/qz100/QzStartupServices.h"
#include "support/TempFolder.h"

namespace qz::test {

class MainWindowRoad : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempFolder folder;
    qz::apps::QzStartupServices services;
    qz::apps::QzLauncher launcher;
};

}  // namespace qz::test
