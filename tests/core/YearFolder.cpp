#include "YearFolder.h"

#include <filesystem>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"

namespace qz::test {

using qz::core::TableFolder;

PreparedYear::PreparedYear() {
    program = root.Str() + "/";
    rq = program + "RQ/";
    system = rq + "SYSTEM";
    param = rq + "-PARAM-";
    company = rq + "FIRMA";
    common = company + "/WSPOLNY";
    year = company + "/2019";
    for (const auto& d : {system, param, common, year}) std::filesystem::create_directories(d);
    for (const auto& t : qz::core::DeclaredTables()) {
        std::string folder;
        switch (t.folder) {
            case TableFolder::Year: folder = year; break;
            case TableFolder::Company: folder = company; break;
            case TableFolder::Common: folder = common; break;
            case TableFolder::System: folder = system; break;
            case TableFolder::Param: folder = param; break;
        }
        qz::core::CreateDeclaredTable(folder, t.def.fileName);
    }
}

void PreparedYear::SetContext() const {
    auto& c = qz::core::Ctx();
    c.ProgramFolder = program;
    c.RqRootFolder = rq;
    c.SystemFolderName = "SYSTEM";
    c.CurrentCompanySymbol = "FIRMA";
    c.CompanyDataPath = company;
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.DataYearText = "2019";
}

}  // namespace qz::test
