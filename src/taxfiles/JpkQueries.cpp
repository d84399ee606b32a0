#include "taxfiles/JpkQueries.h"

namespace qz::taxfiles {

using qz::core::JpkFormKind;
using qz::db::Value;

bool OpenJpkQueries(JpkFormKind kind, const std::string& zprogramu, const JpkQueryScope& scope,
                    qz::db::Query& qryRej, qz::db::Query* qryNoty) {
    qryRej.Close();
    if (qryNoty) qryNoty->Close();
    if (zprogramu != "DUD") return false;
    const bool vat = kind == JpkFormKind::Vat;
    const std::string dateField = vat ? "DATAR" : "DATAD";
    qryRej.SetFolder(scope.yearFolder);
    qryRej.SetSQL("SELECT * FROM Rejestrqz where "
                  "(Rejestrqz.DOWOD >= '') AND "
                  "((Rejestrqz.DOWOD > :low) AND (Rejestrqz.DOWOD < :high)) AND "
                  "(Rejestrqz." + dateField + " >= :dfrom) AND (Rejestrqz." + dateField + " <= :dto) AND "
                  "(Rejestrqz.Ksiegn = 1)" +
                  std::string(vat ? " ORDER BY Rejestrqz.DATAR,Rejestrqz.DOWOD;" : " ORDER BY Rejestrqz.NRLPDATA;"));
    qryRej.SetParam("low", Value(scope.low));
    qryRej.SetParam("high", Value(scope.high));
    qryRej.SetParam("dfrom", Value(scope.dateFrom));
    qryRej.SetParam("dto", Value(scope.dateTo));
    qryRej.Open();
    if (kind == JpkFormKind::Kr && qryNoty && !qryRej.IsEmpty()) {
        qryNoty->SetFolder(scope.yearFolder);
        // The entries of exactly the documents the journal query selected: every
        // entry then names a journal record of the file, whatever its own date.
        qryNoty->SetSQL("SELECT Notyqz.DOWOD, Notyqz.DATA, Notyqz.LP, Notyqz.IDNOTY, Notyqz.KONTO1, Notyqz.KONTO2, Notyqz.OPIS, "
                        "Notyqz.KWOTA, Rejestrqz.Ksiegn, Rejestrqz.NRLPDATA, Rejestrqz.DATAD "
                        "FROM Notyqz INNER JOIN Rejestrqz ON (Rejestrqz.DOWOD = Notyqz.DOWOD) "
                        "WHERE ((Rejestrqz.DOWOD > :low) AND (Rejestrqz.DOWOD < :high)) AND "
                        "(Rejestrqz.DATAD >= :dfrom) AND (Rejestrqz.DATAD <= :dto) AND (Rejestrqz.Ksiegn = 1) "
                        "ORDER BY Rejestrqz.NRLPDATA,Notyqz.Lp;");
        qryNoty->SetParam("low", Value(scope.low));
        qryNoty->SetParam("high", Value(scope.high));
        qryNoty->SetParam("dfrom", Value(scope.dateFrom));
        qryNoty->SetParam("dto", Value(scope.dateTo));
        qryNoty->Open();
    }
    return true;
}

}  // namespace qz::taxfiles
