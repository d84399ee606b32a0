#pragma once
// The programs' application object: an error that no handler catches while
// an event is handled is shown in the standard error box with the error's own
// text, and work goes on. It also installs the keyboard rules.

#include <exception>
#include <string>

#include <QApplication>

namespace qz::ui {

// Shows the error box for an uncaught error (through the message port).
void ReportUncaughtError(const std::exception& error);
void ReportUncaughtError(const std::string& text);
// The program's title for the standard error box. It is kept here rather than
// as the application's display name, which the window system would append to
// every window caption.
void SetProgramTitle(const std::string& title);
// The caption of the standard error box: the program's title when set, else the
// application's display name when set, otherwise "Błąd".
std::string ErrorBoxCaption();

// Loads Qt's own Polish translations; false when none is installed.
bool LoadQtTranslations(QApplication& app);

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs a piece of work the way an event handler runs: an escaping error is
// reported and swallowed. Returns false when an error was reported.
template <class F>
bool GuardedRun(F&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ReportUncaughtError(e);
    } catch (...) {
        ReportUncaughtError(std::string("Nieznany błąd."));
    }
    return false;
}

}  // namespace qz::ui
