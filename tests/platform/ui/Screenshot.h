#pragma once
// Writes a PNG picture of a widget, made offscreen, into the build folder
// (the folder of the test program), so a person can look at a window.
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace qz::test {

// Returns the full path written, or "" when the picture could not be saved.
inline std::string SaveScreenshot(QWidget& widget, const QString& fileName) {
    QCoreApplication::processEvents();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    if (!widget.grab().save(path, "PNG")) return {};
    return path.toStdString();
}

}  // namespace qz::test
