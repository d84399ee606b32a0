/*
 * Shows a message as an application-modal box and blocks until the operator answers, turning the
 * message kind into icon and buttons and the result into true or false.
 */
#include "platform/ui/QtMessagePort.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>

#include "platform/ui/MessageBoxKeys.h"

namespace qz::ui {

bool QtMessagePort::Show(MessageKind kind, const std::string& caption, const std::string& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MessageKind::WarningOk:
    case MessageKind::WarningYesNo: icon = QMessageBox::Warning; break;
    case MessageKind::InformationOk:
    case MessageKind::InformationYesNo: icon = QMessageBox::Information; break;
    case MessageKind::QuestionYesNo: icon = QMessageBox::Question; break;
    case MessageKind::StopYesNo:
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    }
    const bool question = IsQuestion(kind);
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(MessageLineBreaks(text)),
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (question) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
        // Enter answers Yes; Escape counts as No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    // Must exist before exec(), to note which window has the keyboard before the box takes it.
    // Declared after the box, it is destroyed first, once exec() has returned, and gives the
    // keyboard back then.
    const MessageBoxKeys keys(&box);
    const int result = box.exec();
    // The OK forms return true however the box was closed.
    return question ? result == QMessageBox::Yes : true;
}

}  // namespace qz::ui
