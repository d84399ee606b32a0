/*
 * Builds data folders on disk for tests that need real tables. Constructing PreparedYear makes the
 * folder tree inside its own temporary root and creates each declared table there; the working
 * context stays untouched until SetContext points it at that tree. MakeCompanyList is independent
 * of both and needs only a root path.
 */
#include "YearFolder.h"

#include <filesystem>

#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/db/Table.h"
#include "platform/os/Paths.h"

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
    // The declarations decide which folder a table goes to, so a newly declared table appears here
    // without a change to this code.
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
    // The context receives copies of the paths, so this object must outlive their use: its
    // temporary root holds the files.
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

void MakeCompanyList(const std::string& rqRoot, std::initializer_list<const char*> symbols) {
    // The names are joined directly to the root, which is why it must end in a separator: RQ/
    // gives RQ/SYSTEM.
    qz::os::MakeFolders(rqRoot + "-PARAM-");
    qz::os::MakeFolders(rqRoot + "SYSTEM");
    qz::db::Table::Create(rqRoot + "SYSTEM", qz::core::TableLayout(qz::core::files::CompanyList));
    qz::db::Table list;
    list.Open(rqRoot + "SYSTEM", qz::core::files::CompanyList);
    for (const char* s : symbols) {
        list.Append();
        list.SetField("FOLDER", qz::db::Value(s));
        list.SetField("NAZWASKR", qz::db::Value(std::string(s) + " SA"));
        list.SetField("VATOWIEC", qz::db::Value("0"));
        list.Post();
    }
}

}  // namespace qz::test
