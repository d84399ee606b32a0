// The Qt dialogs behind the dialog port: what the programs show.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/DialogPort.h"

namespace qz::ui {

namespace {

// Asked anew for each dialog, so one opened from another dialog belongs to that dialog. Null when
// no window of the program is active; the new dialog then has no parent.
QWidget* Owner() { return QApplication::activeWindow(); }

std::optional<std::string> RunFileDialog(const FileDialogRequest& r, bool save) {
    QFileDialog dlg(Owner(), QString::fromStdString(r.caption), QString::fromStdString(r.initialFolder),
                    QString::fromStdString(QtFileFilter(r.filter)));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; opening does so only when the request does
    // not insist on an existing file.
    dlg.setFileMode(save ? QFileDialog::AnyFile : (r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    dlg.setOption(QFileDialog::ReadOnly, false);
    // Added only to a name typed without an extension: with "csv", "raport" comes back as
    // "raport.csv".
    if (!r.defaultExtension.empty()) dlg.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    if (!r.fileName.empty()) dlg.selectFile(QString::fromStdString(r.fileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
}

// A progress window beside running work: it is shown without exec(), so the caller goes on and the
// window is repainted only when events are processed here. SetText and SetMaximum process none
// themselves; their change appears with the next SetPosition.
class QtProgress : public Progress {
public:
    QtProgress(const std::string& text, int maximum) {
        dialog_ = new QDialog(Owner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Finish() deletes the dialog itself, so closing it must not.
        dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog_->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog_);
        label_ = new QLabel(QString::fromStdString(text), dialog_);
        bar_ = new QProgressBar(dialog_);
        // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy bar without a
        // percentage.
        bar_->setRange(0, maximum);
        bar_->setMinimumWidth(320);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        // Override cursors are stacked, so this one needs exactly one restore, made in Finish().
        QApplication::setOverrideCursor(Qt::WaitCursor);
        dialog_->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~QtProgress() override { Finish(); }
    void SetMaximum(int maximum) override {
        if (bar_) bar_->setRange(0, maximum);
    }
    void SetPosition(int position) override {
        if (!bar_) return;
        bar_->setValue(position);
        // Lets the bar repaint while keys and clicks stay queued, so the operator cannot start
        // another command in the middle of the work.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void SetText(const std::string& text) override {
        if (label_) label_->setText(QString::fromStdString(text));
    }
    void Finish() override {
        // Finish() may be called by the work and again by the destructor; the second call must not
        // restore a cursor that belongs to someone else.
        if (!dialog_) return;
        QApplication::restoreOverrideCursor();
        dialog_->hide();
        delete dialog_;
        dialog_ = nullptr;
        // The bar and the label were deleted with their dialog; null makes later SetPosition,
        // SetMaximum and SetText calls do nothing.
        bar_ = nullptr;
        label_ = nullptr;
    }

private:
    QDialog* dialog_ = nullptr;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

class QtDialogPort : public DialogPort {
public:
    int RunModal(QDialog& dialog) override { return dialog.exec(); }
    std::optional<std::string> OpenFile(const FileDialogRequest& r) override { return RunFileDialog(r, false); }
    std::optional<std::string> SaveFile(const FileDialogRequest& r) override { return RunFileDialog(r, true); }

    std::optional<std::string> InputLine(const InputLineRequest& r) override {
        QDialog dlg(Owner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        dlg.setWindowTitle(QString::fromStdString(r.caption));
        auto* layout = new QVBoxLayout(&dlg);
        auto* group = new QGroupBox(QString::fromStdString(r.label), &dlg);
        auto* groupLayout = new QVBoxLayout(group);
        auto* edit = new QLineEdit(QString::fromStdString(r.text), group);
        // A limit of 0 or less keeps Qt's own. A starting text over the limit is cut: "ABCDE" with
        // 3 shows "ABC".
        if (r.maxLength > 0) edit->setMaxLength(r.maxLength);
        if (r.width > 0) edit->setFixedWidth(r.width);
        if (r.rule) SetInputRule(edit, r.rule);
        groupLayout->addWidget(edit);
        layout->addWidget(group);
        auto* buttons = new QDialogButtonBox(&dlg);
        QPushButton* ok = buttons->addButton(QStringLiteral("&Zapisz    "), QDialogButtonBox::AcceptRole);
        QPushButton* cancel = buttons->addButton(QStringLiteral("&Anuluj     "), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] {
            edit->clear();
            dlg.reject();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        // With the whole text selected, the first key typed replaces it.
        edit->selectAll();
        edit->setFocus();
        // An empty line that was accepted comes back as an empty string; only a dialog left
        // without accepting gives nullopt.
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return edit->text().toStdString();
    }

    std::unique_ptr<Progress> StartProgress(const std::string& text, int maximum) override {
        return std::make_unique<QtProgress>(text, maximum);
    }
};

}  // namespace

DialogPort& QtDialogs() {
    static QtDialogPort port;
    return port;
}

}  // namespace qz::ui
