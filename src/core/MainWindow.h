#pragma once
// The bookkeeping program's main window TfrmMain: the frame with its ribbon,
// the month combo and the area that holds the month's document list. Its
// creation runs the start-up, its close the shutdown.
#include <map>
#include <string>

#include <QMainWindow>

#include "core/CompanyYear.h"

class QAction;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace qz::ui {
class Ribbon;
class RibbonGroup;
}  // namespace qz::ui

namespace qz::core {

class TfrmMain : public QMainWindow, public MainWindowPort {
    Q_OBJECT
public:
    // Builds the frame; FormCreate (the start-up) runs when `startUp` is set.
    explicit TfrmMain(bool startUp = true, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // True when the start-up ended with one of its two ending errors: the
    // program ends without showing the window (and without FormClose).
    bool TerminationRequested() const { return terminate_; }

    qz::ui::Ribbon* Ribbon() const { return ribbon_; }
    // A command by name: the ribbon's, or one kept for the document list to take over.
    QAction* Command(const std::string& name);
    QComboBox* cxCombMcKsieg() const { return monthCombo_; }
    QLabel* cxLabelFolder() const { return folderLabel_; }
    // The area where the document list lives (its layout is empty in the frame).
    QWidget* DocumentArea() const { return documentArea_; }
    // The captions and visibility set for the document grid's columns, by field.
    const std::map<std::string, std::string>& ColumnCaptions() const { return columnCaptions_; }
    const std::map<std::string, bool>& ColumnVisibility() const { return columnVisible_; }
    qz::data::ClientDataSet* RegisterDataSet() const { return register_; }

    // MainWindowPort.
    void SetCommandEnabled(const std::string& name, bool enabled) override;
    void SetCommandVisible(const std::string& name, bool visible) override;
    void SetCommandCaption(const std::string& name, const std::string& caption) override;
    void SetColumnCaption(const std::string& field, const std::string& caption) override;
    void SetColumnVisible(const std::string& field, bool visible) override;
    void SelectMonth(int month) override;
    void SetWindowCaption(const std::string& caption) override;
    void ActivateBookkeepingTab() override;
    void BindRegister(qz::data::ClientDataSet& ds) override;
    void ShowCompanyLabels() override;

public slots:
    void FormCreate();
    void FormShow();
    void FileExitItemClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildFrame();

    qz::ui::Ribbon* ribbon_ = nullptr;
    qz::ui::RibbonGroup* companyGroup_ = nullptr;
    QComboBox* monthCombo_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QWidget* documentArea_ = nullptr;
    std::map<std::string, std::string> columnCaptions_;
    std::map<std::string, bool> columnVisible_;
    qz::data::ClientDataSet* register_ = nullptr;
    bool terminate_ = false;
    bool closed_ = false;
};

}  // namespace qz::core
