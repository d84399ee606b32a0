#pragma once
// Every top-level form and dialog of the bookkeeping program, made over a company
// year opened by a real first start, for the tests that look at all of them.
#include <functional>

class QWidget;

namespace qz::test {

// Makes the main window and then each form in turn, as the program opens it (the
// forms of the later subsystems with the hand-off file written just before), and
// hands each to `visit` with its class name while it exists.
void VisitEveryForm(const std::function<void(QWidget& form, const char* name)>& visit);

}  // namespace qz::test
