/*
 * Hands programs and URLs to Qt, or to a hook when one is set, whose answer is then returned
 * instead. A document path is turned into a URL and takes the same route as a web page. One mutex
 * guards both hooks.
 */
#include "platform/os/Launch.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <mutex>

namespace qz::os {
namespace {

std::mutex g_mutex;
StartHook g_start;
OpenHook g_open;

}  // namespace

StartHook SetStartHook(StartHook hook) {
    std::lock_guard lock(g_mutex);
    std::swap(g_start, hook);
    return hook;
}

OpenHook SetOpenHook(OpenHook hook) {
    std::lock_guard lock(g_mutex);
    std::swap(g_open, hook);
    return hook;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder) {
    StartHook hook;
    {
        // Copied under the lock and called after its release: a hook that itself calls
        // SetStartHook would otherwise lock this mutex twice in one thread.
        std::lock_guard lock(g_mutex);
        hook = g_start;
    }
    if (hook) return hook(program, args, workingFolder);
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list, QString::fromStdString(workingFolder));
}

bool OpenUrl(const std::string& url) {
    OpenHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_open;
    }
    if (hook) return hook(url);
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

bool OpenDocument(const std::string& path) {
    return OpenUrl(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace qz::os
