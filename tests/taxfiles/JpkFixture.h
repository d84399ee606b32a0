/*
 * Builds on disk a company that a JPK run can read, and appends rows straight to its tables, so
 * that a test chooses the values the run meets. The constructor makes the folders and the year
 * 2019; AddDoc and AddContractor need a year that AddYear has already made, and Input gives the
 * run its paths, subject and period. Each call opens its table anew, so the folder on disk is what
 * the calls share, along with one running number for documents.
 */
#pragma once
// A small company for the JPK tests: data root with -PARAM-, company FIRMA with
// year folders holding the register, contractor and parameter tables, helpers
// that add booked documents and contractors, and the run input of a period.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/JpkFrame.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "support/TempFolder.h"
#include "taxfiles/JpkVat.h"

namespace qz::test {

// AddDoc writes these members into one register row, and an amount left out is stored as 0. With
// ksiegn at its default of 1 the document counts as booked.
struct JpkDoc {
    std::string dowod, datad, datar, faktura = "FV/1/2019", symbol = "KLIENT", code = "000", type;
    double nzw = 0, n00 = 0, n03 = 0, v03 = 0, n05 = 0, v05 = 0, n07 = 0, v07 = 0, n22 = 0, v22 = 0;
    double sn = 0, sv = 0, wylN = 0, wylV = 0, opzwN = 0, opzwV = 0;
    int ksiegn = 1;
};

class JpkCompany {
public:
    TempFolder root;
    std::string rq, param, company;

    JpkCompany() {
        rq = root.Str() + "/RQ";
        param = rq + "/-PARAM-";
        company = rq + "/FIRMA";
        std::filesystem::create_directories(param);
        AddYear(2019, 80);
    }
    std::string Year(int y) const { return company + "/" + std::to_string(y); }

    // A year folder with empty register and contractor tables and its parameter
    // row (no row when ratio < 0).
    void AddYear(int year, double ratio) {
        const std::string f = Year(year);
        std::filesystem::create_directories(f);
        for (const char* t : {qz::core::files::Register, qz::core::files::Contractors, qz::core::files::YearParams})
            qz::core::CreateDeclaredTable(f, t);
        // A ratio of 0 is a value like another and gets its row.
        if (ratio >= 0) {
            qz::db::Table p;
            p.Open(f, qz::core::files::YearParams);
            p.Append();
            p.SetField("ROK", std::to_string(year));
            p.SetField("RozlNALICZ", ratio);
            p.Post();
        }
    }
    void AddDoc(int year, const JpkDoc& d) {
        qz::db::Table t;
        t.Open(Year(year), qz::core::files::Register);
        t.Append();
        // The counter runs through the whole company, so the first document of a second year does
        // not start again at 1.
        t.SetField("NRLP", ++nrlp_);
        t.SetField("DOWOD", d.dowod);
        t.SetField("DATAD", d.datad);
        // An empty datar is replaced here, so a test that needs an empty DATAR in the table has to
        // edit the row afterwards.
        t.SetField("DATAR", d.datar.empty() ? d.datad : d.datar);
        t.SetField("TEKST", "Dokument " + d.dowod);
        t.SetField("DFAKTZ", d.faktura);
        t.SetField("DSYMBOLKL", d.symbol);
        t.SetField("DSTRANSPOZ", d.code);
        t.SetField("DZTYP", d.type);
        const std::pair<const char*, double> amounts[] = {
            {"D1NETTOZW", d.nzw}, {"D1NETTO00", d.n00}, {"D1NETTO03", d.n03}, {"D1VAT03", d.v03},
            {"D1NETTO05", d.n05}, {"D1VAT05", d.v05},   {"D1NETTO07", d.n07}, {"D1VAT07", d.v07},
            {"D1NETTO22", d.n22}, {"D1VAT22", d.v22},   {"DSPOZOSN", d.sn},   {"DSPOZOSV", d.sv},
            {"DZWYLOPN", d.wylN}, {"DZWYLOPV", d.wylV}, {"DZOPZWN", d.opzwN}, {"DZOPZWV", d.opzwV}};
        for (const auto& [f, v] : amounts) t.SetField(f, v);
        t.SetField("KSIEGN", d.ksiegn);
        t.Post();
    }
    void AddContractor(int year, const std::string& symbol, const std::string& name, const std::string& nip,
                       const std::string& euId = "", const std::string& street = "DŁUGA",
                       const std::string& house = "5") {
        qz::db::Table t;
        t.Open(Year(year), qz::core::files::Contractors);
        t.Append();
        t.SetField("SYMBOLKL", symbol);
        t.SetField("NAZWA1", name);
        t.SetField("NIP", nip);
        t.SetField("IDENTYFIK", euId);
        t.SetField("KOD", "00-950");
        t.SetField("MIASTO", "WARSZAWA");
        t.SetField("ULICA", street);
        t.SetField("NRDOM", house);
        t.Post();
    }

    // The month is cut from `from`, so "2019-05-01" gives 5; a text that is not in year-month-day
    // form gives a wrong month or makes substr or stoi throw. The year stays 2019 whatever the
    // period, and the fixed timestamp keeps the output the same from run to run.
    qz::taxfiles::JpkVatInput Input(const std::string& from, const std::string& to) const {
        qz::taxfiles::JpkVatInput in;
        in.companyDataPath = company;
        in.paramFolderPath = param;
        in.companySymbol = "FIRMA";
        in.subject.nip = "5261040828";
        in.subject.fullName = "FIRMA HANDLOWA SP. J. & S-KA";
        in.dateFrom = from;
        in.dateTo = to;
        in.currentYear = 2019;
        in.currentMonth = std::stoi(from.substr(5, 2));
        in.purpose = 0;
        in.timestamp = "2019-11-15T10:23:45";
        return in;
    }

private:
    int nrlp_ = 0;
};

// Binary mode keeps the line ends as they were written; a file that cannot be opened reads as an
// empty string, not as an error.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace qz::test
