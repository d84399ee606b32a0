/*
 * Gives the main window's existing commands their work and builds the exports, help links and tool
 * bars behind them. InstallWarehouseTools looks commands up by name, so the window's constructor
 * must have added them first; the lambdas it attaches run later, when a command is triggered. The
 * CSV command turns the open header and line datasets into rows in memory, writes them in one call
 * and then offers the file for opening. The exports share the working context returned by Mag(),
 * whose DataEngineFailed flag stops them before they touch the data. Help and home addresses come
 * from the registry, with built-in fallbacks.
 */
#include "warehouse/MagMainCommands.h"

#include <filesystem>

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "core/DocumentList.h"
#include "core/SharedProcedures.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/export/GridExport.h"
#include "platform/os/Launch.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/TextFile.h"
#include "platform/ui/DialogPort.h"
#include "platform/ui/Skins.h"
#include "warehouse/MagDataModule.h"
#include "warehouse/MagDocumentAnalysis.h"
#include "warehouse/MagDocuments.h"
#include "warehouse/MagExport.h"
#include "warehouse/MagJpk.h"
#include "warehouse/MagMainWindow.h"
#include "warehouse/MagTyp.h"
#include "warehouse/MagYearTools.h"
#include "warehouse/WarehouseYear.h"

namespace qz::warehouse {

using qz::core::CsvAmount;
using qz::core::ShowInformation;
using qz::core::ShowWarning;
using qz::data::ClientDataSet;

// The titles fix the column order that both row kinds in WarehouseCsvLines fill by position: 1 to
// 5 and 17 to 24 belong to the document, 6 to 16 to its lines. A column added here has to be added
// to both row builders and their resize counts.
const char* const kWarehouseCsvTitle =
    "Lp;Dowód;Data księgi;Mcrej.;Tekst nagłówka;Poz.;Symbol towaru;Cena;Ilość;Netto;VAT %;VAT;Brutto;JM;Nazwa;"
    "Opis poz.dowodu;Zakup;Sprzedaż;Kontrahent;Faktura;Data rej.VAT;NETTO;VAT;BRUTTO;";

namespace {

// A text without "&", quotation marks and ";" (a CSV field must not end early).
std::string CsvText(const std::string& s) { return qz::core::RemoveThreeChars(s, "&", "\"", ";"); }

// The separator follows the last field too, as in the title line: {"1", "A"} gives "1;A;". Fields
// are not escaped here, so a ";" inside one would shift the columns after it.
std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) out += f + ";";
    return out;
}

}  // namespace

// Walks the headers in their current filter and order, and for each one the rows that the lines
// dataset then shows. No filter is set on the lines here, so that dataset has to follow the
// current header by itself.
std::vector<std::string> WarehouseCsvLines(ClientDataSet& headers, ClientDataSet& lines) {
    std::vector<std::string> out{kWarehouseCsvTitle};
    WarehouseContext& c = Mag();
    // The walk moves the dataset's own cursor, so the position is taken first and put back at the
    // end.
    const auto here = headers.GetBookmark();
    auto text = [](ClientDataSet& d, const char* f) { return d.FieldByName(f).AsString(); };
    auto num = [](ClientDataSet& d, const char* f) { return CsvAmount(d.FieldByName(f).AsFloat()); };
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const std::string dowod = text(headers, "DOWOD");
        // Set for unbooked documents as well, before the check below can skip the rest of the
        // pass.
        c.CurrentDocumentNumber = dowod;
        if (headers.FieldByName("KSIEGN").AsInteger() != 1) {
            ShowInformation("Uwaga !", "Niezaksięgowany dowód : " + dowod + "\r" +
                                           "Pozycja nie zostanie uwzględniona w zestawieniu.");
            continue;
        }
        // The register month is characters four and five of the document number. A number shorter
        // than five characters gives an empty field, which also keeps substr from throwing on a
        // start past the end.
        std::vector<std::string> row{text(headers, "NRLPDATA"), dowod, text(headers, "DATAD"),
                                     dowod.size() >= 5 ? dowod.substr(3, 2) : std::string(), CsvText(text(headers, "TEKST"))};
        // Five fields are filled so far; the eleven empty ones added here cover the line columns 6
        // to 16, so SUMAP lands in column 17 and SUMAR in column 18. The six fields after them
        // bring the row to 24.
        row.resize(16);
        for (const char* f : {"SUMAP", "SUMAR"}) row.push_back(num(headers, f));
        row.push_back(text(headers, "DSYMBOLKL"));
        row.push_back(" " + CsvText(text(headers, "DFAKTZ")));
        row.push_back(text(headers, "DATAR"));
        for (const char* f : {"SUMNETTO", "SUMVAT", "SUMBRUTTO"}) row.push_back(num(headers, f));
        out.push_back(Join(row));
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // Five empty fields stand under the document's columns, so LP falls in column 6,
            // "Poz.".
            std::vector<std::string> l(5);
            l.push_back(text(lines, "LP"));
            l.push_back(text(lines, "SYMBTOW"));
            l.push_back(num(lines, "CENA"));
            l.push_back(num(lines, "ILOSC"));
            l.push_back(num(lines, "CNETTO"));
            l.push_back(text(lines, "OPISVAT"));
            l.push_back(num(lines, "CVAT"));
            l.push_back(num(lines, "CBRUTTO"));
            l.push_back(text(lines, "JM"));
            l.push_back(CsvText(text(lines, "NAZWA")));
            l.push_back(text(lines, "OPIS"));
            // Sixteen fields are filled here; the padding gives a line row the same 24 columns as
            // its document row.
            l.resize(24);
            out.push_back(Join(l));
        }
    }
    if (headers.BookmarkValid(here)) headers.GotoBookmark(here);
    return out;
}

std::string WarehouseCsvPath() {
    const WarehouseContext& c = Mag();
    return qz::os::JoinPath(c.MagRootFolder, "Dokumenty/RejNot-Mag-" + c.CurrentCompanySymbol + ".csv");
}

bool PopEksportujdoExcelaCSVClick() {
    WarehouseContext& c = Mag();
    TdmMain& dm = AppDataModule();
    // The engine flag is tested before the dataset is asked anything, and an empty list ends the
    // command without a message or a file.
    if (c.DataEngineFailed || !dm.cdsKPRnagT.Active() || dm.cdsKPRnagT.IsEmpty()) return false;
    const std::string path = WarehouseCsvPath();
    const std::vector<std::string> lines = WarehouseCsvLines(dm.cdsKPRnagT, dm.cdsNotyM);
    // The folder is made before writing, as the first export may find no Dokumenty folder.
    qz::os::MakeFolders(std::filesystem::path(path).parent_path().string());
    if (!qz::os::WriteLines(path, lines, qz::os::Encoding::Cp1250, true)) {
        ShowInformation("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + path);
        return false;
    }
    qz::ui::FileDialogRequest req;
    req.defaultExtension = "csv";
    req.fileName = "RejNot-Mag-" + c.CurrentCompanySymbol + ".csv";
    req.filter = "Nazwa pliku | *.csv*";
    req.initialFolder = std::filesystem::path(path).parent_path().string();
    const std::optional<std::string> chosen = qz::ui::Dialogs().OpenFile(req);
    // The file is already on disk at this point, so cancelling the dialog still counts as success;
    // so does a failure to open it, which only brings a message.
    if (!chosen) return true;
    const std::string name = qz::core::UpperCaseBaseName(*chosen);
    std::string open = name;
    const std::filesystem::path np(name);
    // The upper-cased name may not exist on a case-sensitive file system, so the folder is
    // searched for the same name in another case. If nothing matches, the upper-cased name is
    // tried as it is.
    if (!std::filesystem::exists(np)) {
        const std::string found = qz::os::FindFileNoCase(np.parent_path().string(), np.filename().string());
        if (!found.empty()) open = found;
    }
    if (!qz::os::OpenDocument(open)) ShowInformation("Uwaga !", "Wystąpił błąd przy otwarciu pliku : \r" + name);
    return true;
}

namespace {

constexpr const char* kLinksKey = "\\Software\\Varoror\\Linki\\";

// The fallback is used only when the registry read yields no value.
std::string Setting(const char* name, const char* fallback) {
    return qz::os::Registry::ReadString(kLinksKey, name).value_or(fallback);
}

// The spreadsheet export of the document grid's level in view.
void ExportGridFile(QWidget* window, const char* proposed, bool xlsx) {
    if (Mag().DataEngineFailed || !window) return;
    qz::ui::FileDialogRequest r;
    r.fileName = proposed;
    r.initialFolder = qz::os::JoinPath(Mag().MagRootFolder, "Dokumenty");
    // The folder is created before the dialog opens, so that it can serve as the starting place.
    qz::os::MakeFolders(r.initialFolder);
    if (xlsx) {
        r.defaultExtension = "xlsx";
        r.filter = "Nazwa pliku|*.xlsx";
    }
    const auto chosen = qz::ui::Dialogs().SaveFile(r);
    if (!chosen) return;
    // Filled by the export call; the failure message takes its path from here, as the export may
    // adjust the name the user chose.
    std::string path, error;
    // Only a file written whole is handed to the shell; a failure is told.
    if (qz::xport::ExportToChosenFile(ShownDocumentGridTable(*window), *chosen, qz::xport::ExportCase::BaseName,
                                      xlsx ? qz::xport::GridFormat::Xlsx : qz::xport::GridFormat::Xls, {}, &path,
                                      &error) == qz::xport::ExportOutcome::Failed)
        ShowInformation("Uwaga !", "Wystąpił błąd przy tworzeniu zbioru : " + path);
}

}  // namespace

std::string WarehouseHelpAddress() { return WarehouseHelpTopicAddress("wstep.html"); }
// The topic is appended with no separator, so a base address kept in the registry has to end with
// its own slash.
std::string WarehouseHelpTopicAddress(const std::string& topic) {
    return Setting("Pomoc", "https://pomoc.qztek.pl/varoror/") + topic;
}
std::string WarehouseHomeAddress() { return Setting("StronaGlowna", "https://www.qztek.pl/"); }

bool OpenWarehouseHelpFile() {
    const std::string address = WarehouseHelpAddress();
    const QUrl url(QString::fromStdString(address));
    // A path, a "file:" address or a drive letter names a local help file.
    if (url.scheme().size() <= 1 || url.isLocalFile()) {
        // A "file:" address is converted to a plain path first, while a bare path is used exactly
        // as stored.
        const std::string path = url.isLocalFile() ? url.toLocalFile().toStdString() : address;
        // With the error code, a path that cannot be examined counts as missing instead of
        // throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            ShowWarning("Uwaga !", "Brak pliku pomocy : " + path);
            return false;
        }
        if (qz::os::OpenDocument(path)) return true;
        ShowWarning("Uwaga !", "Nie można otworzyć pliku pomocy : " + path);
        return false;
    }
    if (qz::os::OpenUrl(address)) return true;
    ShowWarning("Uwaga !", "Nie można otworzyć pomocy : " + address);
    return false;
}

// Meant to run once per window: ProvideCommand connects a further handler at each call, so a
// second run would make every command here work twice and add the tool bars again.
void InstallWarehouseTools(TfrmMain& window) {
    // The grid may be absent; the uses below test for that, and the commands still get their work
    // without it.
    auto* grid = window.findChild<QTableView*>("cxGridDBTableView1");
    // After a tool the list is back on the settlement month in its month view.
    auto showDocuments = [&window, grid] {
        // Choosing the month already shown emits no change signal from the combo box, so the
        // documents are shown by a call of their own next.
        window.SelectMonth(Mag().CurrentMonth);
        ShowCurrentMonthDocuments();
        window.ActivateDocumentsTab();
        if (grid) grid->setFocus();
    };
    window.addToolBarBreak();
    auto* tools = window.addToolBar(QString::fromUtf8("Narzędzia"));
    tools->setObjectName("RibbonNarzedzia");
    // Holds tools by reference, so after tools is reassigned below, the same helper fills the
    // second bar. It is used only during this function; the work passed in outlives it and
    // therefore captures showDocuments by value.
    auto add = [&](const char* name, std::function<void()> work) {
        QAction* a = window.ProvideCommand(name, std::move(work));
        if (a) tools->addAction(a);
        return a;
    };

    // This caption and the archive's below carry an "&" letter that the constructor's captions
    // lack. ShowToolBarLetters turns it into an Alt key when the window is shown, if nothing else
    // holds that key.
    window.SetCommandCaption("dxBarLargeButJPK_MAG", "Varoror - &JPK_MAG (1)");
    add("dxBarLargeButJPK_MAG", [&window, showDocuments] {
        JpkMagCommand([&window] { RunJpkMagForm(&window); });
        showDocuments();
    });
    add("FAKTEksport", [&window, showDocuments] {
        FAKTEksportClick(&window);
        showDocuments();
    });
    QAction* reindex = add("Awaryjneindeks", [&window, showDocuments] {
        try {
            AwaryjneindeksClick(window);
        } catch (const qz::core::EZakoncz&) {
            // The data could not be rebuilt: the program ends (the year stays as the reindex left it).
            QTimer::singleShot(0, &window, [&window] { window.close(); });
            // Leaves without showDocuments, since the list must not be filled from data that could
            // not be rebuilt. The zero timer closes the window only once this handler has returned
            // to the event loop.
            return;
        }
        showDocuments();
    });
    // The reindex is the way out of a year whose tables failed: it is enabled
    // whenever this program holds the warehouse's lock, and only then.
    if (reindex) reindex->setEnabled(WarehouseLockHeld());
    window.SetCommandCaption("LargeBtnNarzArchiwum", "Arc&hiwum głównych baz danych");
    add("LargeBtnNarzArchiwum", [&window, showDocuments] {
        LargeBtnNarzArchiwumClick(window);
        showDocuments();
    });
    // The year closing, help and skins take a row of their own: one row of the
    // long captions would hide the last of them on a 1366-pixel screen.
    window.addToolBarBreak();
    // From here on add() puts its commands on this second bar.
    tools = window.addToolBar(QString::fromUtf8("Rok i pomoc"));
    tools->setObjectName("RibbonRok");
    // The year closing sits with the tools; the print menu gives it its work.
    if (QAction* closing = window.Command("dxBarLargeButtonOpcjeZamknijRok")) tools->addAction(closing);

    // The document grid's pop-up menu. Each export writes the level in view.
    auto popup = [&](const char* name, std::function<void()> work) {
        QAction* a = window.ProvideCommand(name, std::move(work));
        if (a && grid) grid->addAction(a);
    };
    // With this policy Qt builds the pop-up from the actions added to the grid, in the order
    // popup() adds them.
    if (grid) grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    popup("PopEksportujdoExcelaCSV", [] { PopEksportujdoExcelaCSVClick(); });
    popup("PopEksportujdoExcela", [&window] { ExportGridFile(&window, "Rejestry.xlsx", true); });
    // The analysis levels' exports sit in those levels' own pop-up menus.
    window.ProvideCommand("PopExcel", [&window] { ExportGridFile(&window, "Rejestry.xlsx", true); });
    window.ProvideCommand("PopExcelOld", [&window] { ExportGridFile(&window, "Rejestry.xls", false); });
    window.ProvideCommand("PopNotyExcel", [&window] { ExportGridFile(&window, "Noty.xlsx", true); });
    window.ProvideCommand("PopNotyExcelOld", [&window] { ExportGridFile(&window, "Noty.xls", false); });

    // Help, home page and skins need no year.
    for (const char* help : {"RibkaHelpButton", "PomocOnline1"}) {
        if (QAction* a = add(help, [showDocuments] {
                qz::os::OpenUrl(WarehouseHelpAddress());
                showDocuments();
            }))
            a->setEnabled(true);
    }
    // Only one of the two help commands takes F1; the same shortcut on both would be ambiguous and
    // run neither.
    if (QAction* a = window.Command("PomocOnline1")) a->setShortcut(Qt::Key_F1);
    if (QAction* a = add("BtnPlikPomocy", [showDocuments] {
            OpenWarehouseHelpFile();
            showDocuments();
        }))
        a->setEnabled(true);
    if (QAction* a = add("StronaGlowna", [showDocuments] {
            qz::os::OpenUrl(WarehouseHomeAddress());
            showDocuments();
        }))
        a->setEnabled(true);
    if (QAction* skins = window.Command("SkinChooserGaleriaSkorek")) {
        skins->setMenu(qz::ui::MakeSkinGallery(qz::ui::WarehouseSkinSetting, &window,
                                               [](const std::string& name) { TdmMain::UstawSkorke(name); }));
        // Triggering the command itself opens the gallery at the mouse pointer, for places that do
        // not show the attached menu.
        window.ProvideCommand("SkinChooserGaleriaSkorek", [skins] {
            if (QMenu* m = skins->menu()) m->popup(QCursor::pos());
        });
        // Comes after ProvideCommand, which sets the enabled state by its own rule and would
        // otherwise have the last word.
        skins->setEnabled(true);
        tools->addAction(skins);
    }
}

}  // namespace qz::warehouse
