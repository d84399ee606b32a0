// The JPK files of a whole year of 100,000 booked documents and 400,000 entries
// on 2,000 analytic accounts (four documents in five in the VAT registers, 3,000
// contractors): JPK_KR with and without its check grid, JPK_VAT with and without
// its check grid, and beside each a plain sequential write of the same bytes.
//
// Each run is a child process of its own, so that its time and its peak memory
// (VmHWM) are its own. Goals: JPK_KR under 10 s and under 300 MB peak with the
// check grid; JPK_VAT under 3 s.
//
//   build/bench_taxfiles_jpk            builds the year in a temporary folder, runs all
//   build/bench_taxfiles_jpk DIR        the same on a year kept in DIR (built when missing)
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/JpkFrame.h"
#include "core/SharedProcedures.h"
#include "core/Tables.h"
#include "core/WorkingContext.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Engine.h"
#include "platform/db/Table.h"
#include "platform/ui/MessagePort.h"
#include "settlements/AccountAnalysis.h"
#include "taxfiles/JpkKr.h"
#include "taxfiles/JpkVat.h"

namespace fs = std::filesystem;

namespace {

// Generates a year of books in SQLite files, then measures the writing of tax files from it, one
// job per process. The parent starts its own executable again with a job name and the root folder;
// the child does the job and prints a line of numbers, which the parent reads through a pipe and
// shows as a table row. Parent and child share nothing but the files and the root path, from which
// both derive the same folders. The plain-write jobs copy what the earlier jobs wrote, so the
// order of the runs matters.
constexpr int kDocuments = 100000;
constexpr int kEntriesPerDocument = 4;
constexpr int kAccounts = 2000;
constexpr int kContractors = 3000;

// Used for the analytic symbols and again for the rows of Kontsyntqz, so each analytic account has
// its synthetic one. Account relies on there being exactly ten.
const char* const kSynthetic[] = {"100", "130", "200", "201", "221", "222", "402", "490", "700", "860"};

// For 1234 this gives 221-123: the last digit selects the synthetic account, the rest is the
// analytic number.
std::string Account(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%03d", kSynthetic[i % 10], i / 10);
    return buf;
}

// Answers every box at once: the runs are measured, not read.
struct Silent : qz::ui::MessagePort {
    int shown = 0;
    // The answer here is true, so a question put to the operator is accepted and the run goes on.
    bool Show(qz::ui::MessageKind, const std::string&, const std::string&) override {
        ++shown;
        return true;
    }
};

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

// All paths come from the root alone, which is why the root is the only path a child needs on its
// command line.
struct Folders {
    std::string root, company, year, param;
    explicit Folders(const std::string& r) : root(r), company(r + "/FIRMA"), year(r + "/FIRMA/2019"), param(r + "/-PARAM-") {}
};

// Needed in the building process and again in each child: the context lives in memory and does not
// survive the exec.
void PointContext(const Folders& f) {
    auto& c = qz::core::Ctx();
    c.CompanyDataPath = f.company;
    c.CurrentYear = 2019;
    c.CurrentYearText = "2019";
    c.YearFolderPath = f.year;
    c.CurrentMonth = 12;
    c.LastDayOfMonth = "31";
    c.OpeningBalanceDate = c.FiscalYearStartDate = "2019-01-01";
    c.FiscalYearIsCalendarYear = true;
    c.FiscalYearFirstMonth = 1;
    c.ReceivablesAccount = "200";
    c.PayablesAccount = "201";
}

// The year's tables, filled with the engine directly; then the trial balance of
// the year into Reja.db, as the JPK_KR command runs it first.
void BuildYear(const Folders& f) {
    fs::create_directories(f.year);
    fs::create_directories(f.param);
    using namespace qz::core;
    for (const char* t : {files::Register, files::Entries, files::Accounts, files::SyntheticAccounts,
                          files::Contractors, files::YearParams})
        qz::db::Table::Create(f.year, TableLayout(t));
    // Returns a connection with a transaction already open. It has to be paired with close below,
    // because SQLite rolls back what is uncommitted when a connection is closed.
    auto open = [&](const char* file) {
        sqlite3* db = nullptr;
        sqlite3_open((f.year + "/" + file).c_str(), &db);
        qz::db::engine::RegisterFunctions(db);
        Exec(db, "BEGIN");
        return db;
    };
    auto close = [](sqlite3* db) {
        Exec(db, "COMMIT");
        sqlite3_close(db);
    };
    sqlite3* db = open(files::Accounts);
    for (int i = 0; i < kAccounts; ++i)
        Exec(db, "INSERT INTO Kontaqz(SYMBOL, NAZWA, STANWN, STANMA) VALUES('" + Account(i) + "', 'Konto analityczne " +
                     std::to_string(i) + "', 0, 0)");
    close(db);
    db = open(files::SyntheticAccounts);
    for (const char* s : kSynthetic)
        Exec(db, std::string("INSERT INTO Kontsyntqz(SSYMBOL, SNAZWA) VALUES('") + s + "', 'Konto syntetyczne " + s + "')");
    close(db);
    db = open(files::YearParams);
    Exec(db, "INSERT INTO Paramqz(ROK, ROZLNALICZ) VALUES('2019', 80)");
    close(db);
    db = open(files::Contractors);
    for (int i = 0; i < kContractors; ++i) {
        char nip[16];
        // Five fixed digits and five counted ones make ten: contractor 7 gets 5261000007.
        std::snprintf(nip, sizeof nip, "52610%05d", i);
        Exec(db, "INSERT INTO Klienciqz(SYMBOLKL, NAZWA1, NIP, KOD, MIASTO, ULICA, NRDOM) VALUES('K" +
                     std::to_string(i) + "', 'Kontrahent " + std::to_string(i) + " Sp. z o.o.', '" + nip +
                     "', '00-950', 'WARSZAWA', 'DŁUGA', '" + std::to_string(1 + i % 200) + "')");
    }
    close(db);

    sqlite3* reg = open(files::Register);
    sqlite3* ent = open(files::Entries);
    sqlite3_stmt *h = nullptr, *e = nullptr;
    // Three of the columns are literals and take no parameter number, so the fourteen binds below
    // follow the question marks and not the column list.
    sqlite3_prepare_v2(reg,
                       "INSERT INTO Rejestrqz(NRLP, DOWOD, DATAD, DATAR, TEKST, DFAKTZ, DYSP, DSYMBOLKL, DSTRANSPOZ, "
                       "DZTYP, D1NETTO22, D1VAT22, DZWYLOPN, DZWYLOPV, KSIEGN, SUMAD, NRLPDATA) "
                       "VALUES(?,?,?,?,?,?,'00',?,'000',?,?,?,?,?,1,?,?)",
                       -1, &h, nullptr);
    sqlite3_prepare_v2(ent,
                       "INSERT INTO Notyqz(IDNOTY, DOWOD, LP, DATA, KONTO1, KONTO2, KWOTA, OPIS) VALUES(?,?,?,?,?,?,?,?)",
                       -1, &e, nullptr);
    // Of five documents in a row two fall in group 10, two in group 20 and one in group 30. The
    // last gets zero in all four net and VAT columns, which leaves four in five with VAT amounts.
    static const int kGroups[5] = {10, 10, 20, 20, 30};
    int id = 0;
    for (int i = 0; i < kDocuments; ++i) {
        // Documents run through the year in order: i = 8333 is still month 1, i = 8334 is month 2,
        // and the last one is month 12.
        const int month = 1 + i * 12 / kDocuments;
        const int group = kGroups[i % 5];
        char dowod[32], date[16], invoice[32];
        std::snprintf(dowod, sizeof dowod, "%02d-%02d-%05d", group, month, i + 1);
        std::snprintf(date, sizeof date, "2019-%02d-%02d", month, 1 + i % 28);
        std::snprintf(invoice, sizeof invoice, "FV/%d/%02d/2019", i + 1, month);
        // For i = 1 the net is 100 + 37 + 0.01 = 137.01, and 31.5123 goes into RoundAmount for the
        // VAT.
        const double net = 100.0 + (i * 37) % 9000 + (i % 100) * 0.01;
        const double vat = qz::core::RoundAmount(-2, net * 0.23);
        double amounts[kEntriesPerDocument];
        double sum = 0;
        // Stores each amount and adds it in one expression. The document's row needs the sum
        // before its entries are written, and the array keeps the same values for them. For i = 1
        // they are 17.00, 18.01, 19.02 and 20.03, together 74.06.
        for (int lp = 0; lp < kEntriesPerDocument; ++lp) sum += amounts[lp] = 10.0 + (i * 7 + lp) % 997 + lp * 0.01;
        int k = 1;
        sqlite3_bind_int(h, k++, i + 1);
        sqlite3_bind_text(h, k++, dowod, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, k++, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, k++, date, -1, SQLITE_TRANSIENT);
        // The string is a temporary that dies at the end of this statement. SQLITE_TRANSIENT makes
        // SQLite take its own copy, so the text is still there at sqlite3_step.
        sqlite3_bind_text(h, k++, ("Dokument " + std::to_string(i + 1)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, k++, invoice, -1, SQLITE_TRANSIENT);
        // Wraps round the contractors, so each symbol used here has a row in Klienciqz.
        sqlite3_bind_text(h, k++, ("K" + std::to_string(i % kContractors)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(h, k++, group == 20 ? "1" : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(h, k++, group == 10 ? net : 0);
        sqlite3_bind_double(h, k++, group == 10 ? vat : 0);
        sqlite3_bind_double(h, k++, group == 20 ? net : 0);
        sqlite3_bind_double(h, k++, group == 20 ? vat : 0);
        sqlite3_bind_double(h, k++, sum);
        sqlite3_bind_int(h, k++, i + 1);
        sqlite3_step(h);
        sqlite3_reset(h);
        for (int lp = 0; lp < kEntriesPerDocument; ++lp) {
            k = 1;
            sqlite3_bind_int(e, k++, ++id);
            sqlite3_bind_text(e, k++, dowod, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(e, k++, lp + 1);
            sqlite3_bind_text(e, k++, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(e, k++, Account((i * 13 + lp * 101) % kAccounts).c_str(), -1, SQLITE_TRANSIENT);
            // The difference between the two account indexes is always odd and kAccounts is even,
            // so an entry never has one account on both sides.
            sqlite3_bind_text(e, k++, Account((i * 29 + lp * 37 + 5) % kAccounts).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(e, k++, amounts[lp]);
            sqlite3_bind_text(e, k++, ("Pozycja " + std::to_string(lp + 1) + " dowodu").c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(e);
            sqlite3_reset(e);
        }
    }
    sqlite3_finalize(h);
    sqlite3_finalize(e);
    close(reg);
    close(ent);

    // The analysis works on the context and reads the tables, so it comes after the context is set
    // and both connections have committed.
    PointContext(f);
    qz::settlements::AnalysisRequest r;
    r.mode = qz::settlements::TrialBalance;
    r.savedFrom = "2019-01-01";
    r.savedTo = "2019-12-31";
    qz::settlements::RunAnalysisSteps(r, qz::core::Ctx());
}

qz::core::JpkSubject Subject() {
    qz::core::JpkSubject s;
    s.nip = "5261040828";
    s.fullName = "FIRMA TESTOWA SP. Z O.O.";
    s.taxOffice = "1227";
    s.province = "MAŁOPOLSKIE";
    s.district = "TATRZAŃSKI";
    s.commune = "ZAKOPANE";
    s.street = "KOŚCIELISKA";
    s.houseNo = "7";
    s.town = "ZAKOPANE";
    s.postcode = "34-500";
    s.postOffice = "ZAKOPANE";
    return s;
}

// Peak resident memory of this process in kB, as Linux reports it. The number follows the six
// characters of the label; stol skips the blanks before it and stops at the unit. Returns -1 if
// there is no such line.
long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// One measured run in this (child) process; prints "seconds peak_kb bytes rows".
int Child(const std::string& job, const Folders& f) {
    Silent silent;
    qz::ui::SetMessagePort(&silent);
    PointContext(f);
    // The clock starts before the input is filled in, so set-up of the grid and the input counts
    // towards the time.
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t bytes = 0;
    long rows = 0;
    const bool grid = job.find("nogrid") == std::string::npos;
    qz::data::ClientDataSet mem(job.rfind("kr", 0) == 0 ? "MemRejKR" : "MemRejVAT");
    // The year's run of either file.
    auto year = [&](auto& in) {
        // The two input types are different but share these field names, hence the generic
        // parameter. Dates and timestamp are fixed, so the runs do not depend on the day they are
        // made.
        in.companyDataPath = f.company;
        in.paramFolderPath = f.param;
        in.companySymbol = "FIRMA";
        in.subject = Subject();
        in.dateFrom = "2019-01-01";
        in.dateTo = "2019-12-31";
        in.currentYear = 2019;
        in.timestamp = "2020-01-15T10:00:00";
    };
    if (job.rfind("kr", 0) == 0) {
        qz::taxfiles::JpkKrInput in;
        year(in);
        const auto o = qz::taxfiles::WriteJpkKrFile(in, grid ? &mem : nullptr);
        if (!o.written) return 2;
        bytes = fs::file_size(o.path);
        rows = o.accounts + o.documents + o.entries;
    } else if (job.rfind("vat", 0) == 0) {
        qz::taxfiles::JpkVatInput in;
        year(in);
        in.currentMonth = 4;  // the previous year is not read
        const auto o = qz::taxfiles::WriteJpkVatFiles(in, grid ? &mem : nullptr);
        if (!o.written) return 2;
        // This job leaves two files, and the plain write it is compared with copies both.
        bytes = fs::file_size(o.xmlPath) + fs::file_size(o.csvPath);
        rows = o.salesRows + o.purchaseRows;
    } else if (job.rfind("write:", 0) == 0) {
        // The plain sequential write of the bytes of the files named, 1 MB at a time.
        std::vector<char> buffer(std::size_t(1) << 20);
        std::string names = job.substr(6);
        std::size_t at = 0;
        // Takes one name per pass: for a.xml,b.csv the first pass stops at the comma, and the
        // second finds none and takes the rest. As the comma separates, no path may contain one.
        while (at < names.size()) {
            const std::size_t comma = names.find(',', at);
            const std::string source = names.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            at = comma == std::string::npos ? names.size() : comma + 1;
            std::FILE* in = std::fopen(source.c_str(), "rb");
            std::FILE* out = std::fopen((source + ".plain").c_str(), "wb");
            // The sources are files left by earlier jobs, so this is where a missing one ends the
            // job.
            if (!in || !out) return 3;
            std::size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) bytes += std::fwrite(buffer.data(), 1, n, out);
            std::fclose(in);
            std::fclose(out);
            fs::remove(source + ".plain");
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The line has five numbers, the last being the count of boxes. It must stay the final line of
    // output and in step with the sscanf in RunChild.
    std::printf("%.3f %ld %llu %ld %d\n", seconds, PeakKb(), static_cast<unsigned long long>(bytes), rows,
                silent.shown);
    qz::ui::SetMessagePort(nullptr);
    return 0;
}

struct Result {
    // The values of a run that gave no readable line; a time of -1 in the table marks it.
    double seconds = -1;
    long peakKb = -1;
    unsigned long long bytes = 0;
    long rows = 0;
    int boxes = 0;
};

// Forks and replaces the copy with a fresh start of the same program, its standard output led into
// the pipe. The exec gives the child a new memory image, so the peak it reports does not include
// what the parent used for building the year.
Result RunChild(const std::string& job, const std::string& root) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::execl("/proc/self/exe", "bench_taxfiles_jpk", "--child", job.c_str(), root.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(pipe[1]);
    // The parent's write end is already closed, otherwise the read below would never see the end
    // of the data. Reading to the end before waitpid keeps a child with much output from blocking
    // on a full pipe.
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipe[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    // Searches from before the closing newline, so it finds the one that ends the previous line.
    // Anything the job printed earlier is dropped, and with a single line the whole output is
    // used.
    const auto last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
    const std::string line = last == std::string::npos ? out : out.substr(last + 1);
    if (std::sscanf(line.c_str(), "%lf %ld %llu %ld %d", &r.seconds, &r.peakKb, &r.bytes, &r.rows, &r.boxes) != 5)
        std::fprintf(stderr, "%s: exit %d, %s\n", job.c_str(), status, out.c_str());
    return r;
}

void Print(const char* what, const Result& r, const char* goal) {
    // kB and bytes are turned into units of 1,048,576 bytes, so 307200 kB prints as 300.0 MB.
    std::printf("%-34s %8.2f s %8.1f MB peak %9.1f MB written %8ld rows %6d boxes  %s\n", what, r.seconds,
                r.peakKb / 1024.0, r.bytes / 1048576.0, r.rows, r.boxes, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // Tested first, so that a child's arguments are not taken for the DIR of a normal run.
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], Folders(argv[3]));
    const bool keep = argc >= 2;
    const std::string root = keep ? argv[1] : (fs::temp_directory_path() / ("qz_bench_jpk_" + std::to_string(::getpid()))).string();
    const Folders f(root);
    // Reja.db comes from the last step of BuildYear, so its presence is taken as the sign of a
    // year already built.
    if (!fs::exists(f.company + "/Reja.db")) {
        std::printf("building the year (%d documents, %d entries) in %s ...\n", kDocuments,
                    kDocuments * kEntriesPerDocument, root.c_str());
        std::fflush(stdout);
        Silent silent;
        qz::ui::SetMessagePort(&silent);
        BuildYear(f);
        // Detached before silent goes out of scope.
        qz::ui::SetMessagePort(nullptr);
    }
    // These names must match what the writers choose for the symbol FIRMA and the whole year,
    // because the plain-write jobs open them. The VAT name has no extension, as an XML and a CSV
    // file share it.
    const std::string kr = f.param + "/JPK/JPK_KR_FIRMA_1_20190101_20191231.xml";
    const std::string vat = f.param + "/JPK/JPK_VAT_FIRMA_0_20190101_20191231";
    const Result krGrid = RunChild("kr", root);
    // Runs right after the job that wrote the file, and before the run without a grid.
    const Result krPlain = RunChild("write:" + kr, root);
    const Result krBare = RunChild("kr-nogrid", root);
    const Result vatGrid = RunChild("vat", root);
    const Result vatPlain = RunChild("write:" + vat + ".xml," + vat + ".csv", root);
    const Result vatBare = RunChild("vat-nogrid", root);
    Print("JPK_KR, check grid MemRejKR", krGrid, "goal: < 10 s, < 300 MB");
    Print("JPK_KR, no check grid", krBare, "");
    Print("  plain write of the same bytes", krPlain, "");
    Print("JPK_VAT, check grid MemRejVAT", vatGrid, "goal: < 3 s");
    Print("JPK_VAT, no check grid", vatBare, "");
    Print("  plain write of the same bytes", vatPlain, "");
    // A folder named on the command line is kept for the next run; only the temporary one is
    // removed.
    if (!keep) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return 0;
}
