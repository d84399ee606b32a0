// Rules of the start-up: the system's short date, the company lock Open.log
// (with the operating-system lock of a running program, and in a company folder
// that cannot be written), the start file.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <optional>

#include <QDate>
#include <QLocale>

#include "core/CompanyYear.h"
#include "core/Startup.h"
#include "core/WorkingContext.h"
#include "support/QtApp.h"
#include "support/ScriptedUi.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace qz::core;
using qz::ui::MessageKind;

namespace {

TEST(ShortDate, LayoutFromTheSystemDate) {
    struct Case {
        const char* systemDate;
        bool yearFirst;
        const char* separator;
        bool supported;
    } cases[] = {{"2019-11-15", true, "-", true},  {"15.11.2019", false, ".", true},
                 {"15/11/2019", false, "/", false}, {"2019.11.15", true, ".", true},
                 {"15-11-2019", false, "-", true},  {"11/15/19", false, "/", false}};
    for (const Case& c : cases) {
        const ShortDateLayout l = DetectShortDate(c.systemDate);
        EXPECT_EQ(l.yearFirst, c.yearFirst) << c.systemDate;
        EXPECT_EQ(l.separator, c.separator) << c.systemDate;
        EXPECT_EQ(l.supported, c.supported) << c.systemDate;
    }
}

TEST(ShortDate, TodayTakenThroughTheLocale) {
    qz::test::EnsureApplication();
    ResetContext();
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const QDate day(2019, 1, 5);
    TakeToday(day, SystemShortDate(day));
    WorkingContext& c = Ctx();
    EXPECT_EQ(c.TodayIso, "2019-01-05");
    EXPECT_EQ(c.DocumentDate, "2019-01-05");
    EXPECT_FALSE(c.DateOrderIsYmd);
    EXPECT_EQ(c.DateSeparator, ".");
    EXPECT_EQ(c.PrintDate, "05.01.2019");
    EXPECT_EQ(c.CurrentMonthText, "01");

    TakeToday(QDate(2019, 11, 15), "2019-11-15");
    EXPECT_TRUE(c.DateOrderIsYmd);
    EXPECT_EQ(c.PrintDate, "2019-11-15");

    qz::test::ScriptedMessages messages;
    messages.Expect(MessageKind::WarningOk, "Uwaga błędny format daty !",
                    "Data systemowa : 15/11/2019\rProgram obsługuje daty w formatach : \rrrrr-MM-dd , dd-MM-rrrr "
                    "lub\rrrrr.MM.dd , dd.MM.rrrr\rSeparatorem daty jest znak \"-\" lub \".\"\r\rZmień ustawienia "
                    "daty w Panelu sterowania.\rPanel sterowania -> Region -> Ustawienia dodatkowe -> Data");
    TakeToday(QDate(2019, 11, 15), "15/11/2019");
    EXPECT_EQ(c.DateSeparator, "/") << "the run-time separator stays the system's";
    QLocale::setDefault(QLocale::c());
}

// The lock file: whatever it holds, only a running program that holds the
// operating-system lock makes the company locked.
TEST(CompanyLockFile, Cases) {
    qz::test::TempFolder folder;
    const std::string path = (folder / "Open.log").string();
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        bool heldByAnother;
        LockStatus status;
    } cases[] = {
        {"missing", nullptr, false, LockStatus::Missing},
        {"CLOSE", "CLOSE", false, LockStatus::Closed},
        {"yesterday", "2019-11-14", false, LockStatus::Stale},
        {"today, left by a crash", "2019-11-15", false, LockStatus::Stale},
        {"future date", "2030-01-01", false, LockStatus::Stale},
        {"empty line", "", false, LockStatus::Stale},
        {"held, today", "2019-11-15", true, LockStatus::Held},
        {"held, yesterday", "2019-11-14", true, LockStatus::Held},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        if (c.content) WriteTextFileLine(path, c.content);
        if (c.heldByAnother) {
            ASSERT_TRUE(CompanyLock::Acquire(path, c.content));
        }
        const LockCheck r = CheckCompanyLock(path);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.Locked(), c.heldByAnother) << c.name;
        if (c.content) {
            EXPECT_EQ(r.firstLine, c.content) << c.name;
        }
        CompanyLock::Release(path);
    }
}

TEST(CompanyLockFile, AcquireWriteRelease) {
    qz::test::TempFolder folder;
    const std::string path = (folder / "Open.log").string();
    ASSERT_TRUE(CompanyLock::Acquire(path, "2019-11-15"));
    EXPECT_EQ(ReadFirstLine(path).value_or("?"), "2019-11-15");
    EXPECT_TRUE(LockFileHeld(path));
    // The rewrite happens in place, so the lock stays on the file that is read.
    WriteTextFileLine(path, "2019-11-15");
    EXPECT_TRUE(LockFileHeld(path));
    CompanyLock::Write(path, "CLOSE");
    CompanyLock::Release(path);
    EXPECT_FALSE(LockFileHeld(path));
    EXPECT_EQ(ReadFirstLine(path).value_or("?"), "CLOSE");
    // The file holds one line with a CR LF line break.
    EXPECT_EQ(fs::file_size(path), 7u);
    EXPECT_THROW(WriteTextFileLine((folder / "no/such/folder/Open.log").string(), "X"), std::runtime_error);
}

namespace {

bool WriteProcFile(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Runs `body` in a child process that sees `folder` read-only (a bind mount of
// its own mount namespace) and returns the text the child hands back; nothing
// when this system gives the test no such namespace.
std::optional<std::string> InReadOnlyFolder(const std::string& folder, const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            WriteProcFile("/proc/self/setgroups", "deny");
            if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(77);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        const std::string out = body();
        const bool written = ::write(pipeFds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return out;
}

}  // namespace

// A company folder on a read-only medium: the year's opening says, in the
// program's words, that the folder cannot be written and the year cannot be
// opened for work there, then gives the system's own text.
TEST(CompanyLockFile, AReadOnlyCompanyFolderIsSaidSoWhenTheYearOpens) {
  for (const bool common : {true, false}) {
    SCOPED_TRACE(common ? "with WSPOLNY" : "without WSPOLNY");
    qz::test::TempFolder folder;
    const std::string company = (folder / "FIRMA").string();
    if (common) fs::create_directories(company + "/WSPOLNY");
    else fs::create_directories(company);
    const auto shown = InReadOnlyFolder(company, [&]() -> std::string {
        ResetContext();
        Ctx().CompanyDataPath = company;
        Ctx().TodayIso = "2019-11-15";
        qz::ui::ScriptedMessagePort port([](const std::string&) {});
        qz::ui::MessagePortScope scope(port);
        port.Expect(MessageKind::WarningOk, "Uwaga !");
        MainWindowPort window;
        if (TakeCompanyLock(window)) return "lock taken";
        return port.Shown().size() == 1 ? port.Shown()[0].text : "messages: " + std::to_string(port.Shown().size());
    });
    if (!shown) GTEST_SKIP() << "no mount namespace here to make a folder read-only";
    // The system's text in the desktop's language, as the child (a copy of this process) had it.
    const std::string system = " (" + std::generic_category().message(EROFS) + ")";
    EXPECT_EQ(*shown, "Nie można zapisywać w folderze firmy :\r" + company +
                          "\r\rRoku nie można otworzyć do pracy w tym folderze.\r\r" +
                          (common ? "Nie można utworzyć pliku " + company + "/WSPOLNY/Open.log" + system
                                  : "Nie można utworzyć folderu " + company + "/WSPOLNY" + system));
  }
}

TEST(StartFile, WrittenAndReadBack) {
    qz::test::TempFolder folder;
    const std::string path = (folder / kStartFileName).string();
    EXPECT_FALSE(ReadStartFile(path)) << "missing file: first run";
    WriteStartFile(path, StartRecord{2019, 11, "/data/RQ/ABC", "ABC"});
    const auto r = ReadStartFile(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rok, 2019);
    EXPECT_EQ(r->nrmc, 11);
    EXPECT_EQ(r->sciezkaBaz, "/data/RQ/ABC");
    EXPECT_EQ(r->symbolu, "ABC");
    // The packet as the suite's readers expect it.
    std::ifstream in(path);
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(xml.find("<FIELD attrname=\"SCIEZKABAZ\" fieldtype=\"string\" WIDTH=\"250\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ROW ROK=\"2019\" NRMC=\"11\" SCIEZKABAZ=\"/data/RQ/ABC\" SYMBOLU=\"ABC\"/>"), std::string::npos)
        << xml;
    std::ofstream(path) << "not a packet";
    EXPECT_FALSE(ReadStartFile(path));
}

}  // namespace
