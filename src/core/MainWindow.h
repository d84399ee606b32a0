#pragma once
// The bookkeeping program's main window TfrmMain: the frame with its ribbon,
// the month combo and the area that holds the month's document list. Its
// creation runs the start-up, its close the shutdown.
#include <map>
#include <stdexcept>
#include <string>

#include <QMainWindow>

#include "core/CompanyYear.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace qz::ui {
class Ribbon;
class RibbonGroup;
}  // namespace qz::ui

namespace qz::core {

// A command looked up by a name no command of the window carries (or by one that
// two commands carry): a fault of the program, never a command made up on the spot.
class UnknownCommand : public std::logic_error {
public:
    explicit UnknownCommand(const std::string& name, const std::string& why);
};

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
    // The command of a name: a ribbon button's, a menu item's, a sub-menu's or a
    // separator's, or one made by AddCommand. Throws UnknownCommand when no command
    // carries the name, or when two do.
    QAction* Command(const std::string& name) const;
    // A command without a ribbon button of its own (an item of a menu the frame
    // keeps, a key of the document list), made once where it is wired; throws
    // UnknownCommand when the name is taken already.
    QAction* AddCommand(const std::string& name, const QString& caption = {});
    // Gives a sub-menu the name of its command (the item that opens it), so that
    // the window's rules reach it by that name as they reach any other command.
    static QMenu* NameSubMenu(QMenu* subMenu, const char* name);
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
