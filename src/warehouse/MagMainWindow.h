#pragma once
// The warehouse program's main window TfrmMain: its creation runs the start-up,
// its close the shutdown. It shows the month's documents of the open year with
// their lines, the month box, and the commands by name (the ones whose forms
// come with later work stay disabled). The exit command asks first; F2 and the
// menu command change the warehouse and year.
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>

#include "core/CompanyYear.h"

class QAction;
class QComboBox;
class QLabel;
class QTableView;

namespace qz::data {
class DataSetModel;
}

namespace qz::warehouse {

class TfrmMain : public QMainWindow, public qz::core::MainWindowPort {
    Q_OBJECT
public:
    // `runStartup` false builds the window without the start-up (tests drive it).
    explicit TfrmMain(bool runStartup = true, QWidget* parent = nullptr);
    ~TfrmMain() override;

    bool TerminationRequested() const { return terminate_; }
    QAction* Command(const std::string& name) const;
    // A command whose form now exists: it runs `work` and is enabled (a command of
    // the year's data, kWarehouseYearCommands, while a year is open); until a
    // command is provided it stays disabled.
    QAction* ProvideCommand(const std::string& name, std::function<void()> work);
    const std::map<std::string, std::string>& ColumnCaptions() const { return captions_; }
    // Brings the document commands into view: their toolbar stands for the
    // "Dokumenty" tab and is shown again when the operator had hidden it (the
    // analysis view keeps its toolbars hidden).
    void ActivateDocumentsTab();
    // While another view hides the tool bars (the analysis view), their commands
    // take no key; released, each takes its keys back.
    void HoldCommandKeys(bool held);

    // MainWindowPort
    void SetCommandEnabled(const std::string& name, bool enabled) override;
    void SetCommandVisible(const std::string& name, bool visible) override;
    void SetCommandCaption(const std::string& name, const std::string& caption) override;
    void SetColumnCaption(const std::string& field, const std::string& caption) override;
    void SelectMonth(int month) override;
    void SetWindowCaption(const std::string& caption) override;
    void BindRegister(qz::data::ClientDataSet& ds) override;
    void ShowCompanyLabels() override;

public slots:
    void FormCreate();
    void FormShow();
    void FileExitItemClick();
    void RibBtnZmienFirmeClick();
    void WybrZmianauytkownika1Click();
    void cxComboBoxMcChange();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* AddCommand(const char* name, const QString& caption, bool enabled);

    std::map<std::string, QAction*> commands_;
    std::map<std::string, std::string> captions_;
    QComboBox* monthCombo_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLabel* companyGroupLabel_ = nullptr;
    QTableView* headersGrid_ = nullptr;
    QTableView* linesGrid_ = nullptr;
    qz::data::DataSetModel* headersModel_ = nullptr;
    qz::data::DataSetModel* linesModel_ = nullptr;
    bool terminate_ = false;
    bool closed_ = false;
};

}  // namespace qz::warehouse
