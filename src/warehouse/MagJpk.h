#pragma once
// The warehouse audit file JPK_MAG(1) of a period: the booked receipts of group
// 20 (PZ) and issues of group 10 (WZ), each document with its value, its lines
// and a control section, after the header and subject blocks the JPK frame
// (core/JpkFrame.h) shares with the bookkeeping program's files. The file is
// built whole in memory, checked against what the schema requires and written
// in one step; a run that cannot make a valid file names why in one message and
// keeps the previous file.
//
// Also the hand-off file Par_dll.XML the JPK_MAG form reads
// (WriteWarehouseAddInParameters) and the main window's JPK_MAG command.
#include <functional>
#include <string>
#include <vector>

#include "core/JpkFrame.h"

class QWidget;

namespace qz::data {
class ClientDataSet;
}

namespace qz::warehouse {

// ---- Hand-off ---------------------------------------------------------------------------
// Writes MagRootFolder/-PARAM-/Par_dll.XML for the JPK_MAG form from the working
// context, the company row of Maguzytk.db and the year's postcode table; sets
// CompanyPostcode, ParamFolderPath and NipDigits. Without the company row: "Brak
// danych użytkownika.", the old file removed, false.
bool WriteWarehouseAddInParameters();

// ---- The run ------------------------------------------------------------------------------
struct JpkMagInput {
    std::string companyDataPath;   // CompanyDataPath
    std::string yearSuffix = ".MRQ";
    std::string paramFolderPath;   // the file goes to its JPK folder
    std::string companySymbol;
    std::string warehouseName;     // Magazyn: CompanyShortName
    qz::core::JpkSubject subject;
    std::function<bool(const std::string&)> knownTaxOffice;  // nullptr: not checked
    std::string dateFrom, dateTo;  // "yyyy-mm-dd"
    int currentYear = 0;
    int purpose = 1;               // the number chosen: it names the file
    std::string timestamp;         // DataWytworzeniaJPK
};

struct JpkMagOutcome {
    bool written = false;
    std::string path;
    int pzDocuments = 0, wzDocuments = 0;
    int pzLines = 0, wzLines = 0;
    double pzSum = 0, wzSum = 0;
};

// Declares the check dataset MemRejMAG (closed).
void DefineMemRejMag(qz::data::ClientDataSet& ds);

// The whole run: the subject check, both passes with their warnings, the check
// of what the schema requires, the file and the closing message. `memRejMag`
// (may be nullptr) is refilled with the documents and lines read.
JpkMagOutcome WriteJpkMagFile(const JpkMagInput& input, qz::data::ClientDataSet* memRejMag);

// ---- The main window's command --------------------------------------------------------------
// "Varoror - JPK_MAG (1)": the question, the period of the current year, the
// hand-off file and the form. `showForm` runs the form (the program's is
// RunJpkMagForm); the command does nothing after a period reaching outside the
// year or when the hand-off file could not be written.
void JpkMagCommand(const std::function<void()>& showForm);

// Shows the JPK_MAG form modally (through the dialog port).
bool RunJpkMagForm(QWidget* parent = nullptr);

// The period dialog of the warehouse program on its working context (DateFrom,
// DateTo, DialogConfirmed), the proposal ending with the current month.
void AskWarehousePeriod(const std::string& caption);

}  // namespace qz::warehouse
