#pragma once
// What the two programs' data modules build their working datasets with: the
// datasets defined from their tables' layouts, a stored field of the row being
// computed as a number or a text, a calculation chained after whatever handler
// the dataset already has, and the sums beside a register's rate columns.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/DataModule.h"
#include "platform/data/ClientDataSet.h"

namespace qz::core {

// A working dataset of a data module: defined from its table's layout, then
// given its calculated fields and rules by `install` (when there is one).
struct DataSetDecl {
    qz::data::ClientDataSet& ds;
    const char* file;
    void (*install)(qz::data::ClientDataSet&) = nullptr;
};
void DefineDataSets(const qz::db::TableDef& (*layoutOf)(std::string_view), std::initializer_list<DataSetDecl> sets);

double FieldNum(qz::data::ClientDataSet& ds, const char* field);
std::string FieldText(qz::data::ClientDataSet& ds, const char* field);
void AddCalc(qz::data::ClientDataSet& ds, std::function<void(qz::data::ClientDataSet&)> calc);

// The fields a calculated-field handler reads and writes, found by name once when
// it is installed: the handler runs for every row a year's table loads, and a
// clone or a detached copy of the dataset has the same layout. Each use checks
// that the place still holds the name and looks it up again otherwise.
class FieldPlaces {
public:
    FieldPlaces(qz::data::ClientDataSet& ds, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const qz::data::Field* f = ds.FindField(n);
            at_.emplace_back(n, f ? f->Index() : -1);
        }
    }
    qz::data::Field& operator()(qz::data::ClientDataSet& d, std::size_t i) const {
        const auto& [name, place] = at_[i];
        if (place >= 0 && place < d.FieldCount()) {
            qz::data::Field& f = d.Fields(place);
            if (f.FieldName() == name) return f;
        }
        return d.FieldByName(name);
    }
    double Num(qz::data::ClientDataSet& d, std::size_t i) const { return (*this)(d, i).AsFloat(); }

private:
    std::vector<std::pair<std::string, int>> at_;
};

// The rate columns of a register row or a warehouse document header (DOWOD,
// DSTRANSPOZ, D1NETTO.., D1VAT.., DSPOZOSN, DSPOZOSV) of the row being computed.
RegisterAmounts RegisterAmountsOf(qz::data::ClientDataSet& ds);

// The sums beside a register's or a header's rate columns: the month MCREJ
// (`monthWidth` wide), SUMNETTO, SUMVAT, SUMBRUTTO and, for an analysis copy,
// the group GrDow; `row` computes them for the row (the group only when asked).
struct RegisterRowSums {
    std::string month;
    RegisterSums sums;
    std::string group;
};
void InstallRegisterSumFields(qz::data::ClientDataSet& ds, int monthWidth, bool analysis,
                              std::function<RegisterRowSums(qz::data::ClientDataSet&, bool analysis)> row);

}  // namespace qz::core
