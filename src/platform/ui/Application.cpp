#include "platform/ui/Application.h"

#include <clocale>

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/ui/InputRules.h"
#include "platform/ui/KeyboardReturn.h"
#include "platform/ui/MessagePort.h"

namespace qz::ui {

namespace {
std::string& ProgramTitleStore() {
    static std::string title;
    return title;
}
}  // namespace

void SetProgramTitle(const std::string& title) { ProgramTitleStore() = title; }

std::string ErrorBoxCaption() {
    if (!ProgramTitleStore().empty()) return ProgramTitleStore();
    const QString title = QGuiApplication::applicationDisplayName();
    // Without a title of its own Qt gives the executable's name; that is no caption.
    if (title.isEmpty() || title == QCoreApplication::applicationName()) return "Błąd";
    return title.toStdString();
}

void ReportUncaughtError(const std::string& text) {
    Messages().Show(MessageKind::Error, ErrorBoxCaption(), text);
}

void ReportUncaughtError(const std::exception& error) { ReportUncaughtError(std::string(error.what())); }

bool LoadQtTranslations(QApplication& app) {
    // Qt's own texts (file, print and colour dialogs, standard buttons) in Polish,
    // from the translations the system's Qt packages install.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* name : {"qtbase", "qt"}) {
        auto* tr = new QTranslator(&app);
        if (tr->load(polish, QString::fromLatin1(name), QStringLiteral("_"), folder) ||
            tr->load(polish, QString::fromLatin1(name), QStringLiteral("_"), QStringLiteral("/usr/share/qt6/translations"))) {
            QCoreApplication::installTranslator(tr);
            any = true;
            break;   // "qt" only gathers "qtbase" and the other modules
        }
        delete tr;
    }
    return any;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt took the whole locale from the desktop; numbers go back to the decimal
    // point, so that a conversion that still follows the C library (one of a
    // library's own) writes no comma into a file. Every conversion of ours is
    // locale-free already; the screen's Polish format comes from our own format
    // functions, and the dates and letters stay the desktop's.
    std::setlocale(LC_NUMERIC, "C");
    KeyboardRules::Install(*this);
    LoadQtTranslations(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // The window manager took the keyboard only because the pointer rests on
    // the menu just opened: the menu stays open (it holds the keyboard).
    if (event->type() == QEvent::ApplicationDeactivate && receiver == this && KeepMenusOpenOnDeactivation())
        return true;
    bool handled = false;
    GuardedRun([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace qz::ui
