#pragma once
// One Qt application object per test program, offscreen unless the
// environment names another platform. Call it from a test environment or the
// first test that needs widgets; later calls return the same object.
#include <QApplication>

namespace qz::test {

QApplication& EnsureApplication();

}  // namespace qz::test
