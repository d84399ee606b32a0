#include "platform/db/TableAside.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/db/TableInstall.h"
#include "platform/os/DurableFile.h"

namespace qz::db {

namespace fs = std::filesystem;

namespace {

// The hidden folder a table is built in; removed with what it holds when it goes.
class SideFolder {
public:
    explicit SideFolder(const std::string& near) {
        for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
            const std::string p = os::SidePathFor(near);
            std::error_code ec;
            if (fs::create_directory(p, ec)) path_ = p;
            else if (ec) throw DbError("Cannot write " + near + ": " + ec.message());
        }
        if (path_.empty()) throw DbError("Cannot write " + near + ": " + std::strerror(EEXIST));
    }
    ~SideFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    SideFolder(const SideFolder&) = delete;
    SideFolder& operator=(const SideFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Removes the hidden folders a build of the table named `near` left when its run
// ended half-way (a crash, a power cut). Only those untouched for an hour go: a
// younger one may be another copy's build still running.
void RemoveStaleSideFolders(const std::string& near) {
    // They lie where SidePathFor makes them: beside the file the name leads to.
    std::string file;
    if (!os::FileBehindName(near, &file)) return;
    const std::string folder = fs::path(file).parent_path().string();
    const std::string head = "." + fs::path(file).filename().string() + ".", tail = ".qzside";
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::error_code e2;
        if (it->is_directory(e2) && fs::last_write_time(it->path(), e2) < limit && !e2) fs::remove_all(it->path(), e2);
    }
}

}  // namespace

bool BuildTableAsideIn(const std::string& folder, const TableDef& def,
                       const std::function<std::int64_t(const std::string& sideFolder)>& fill) {
    const std::string near = (fs::path(folder) / def.fileName).string();
    RemoveStaleSideFolders(near);
    const SideFolder side(near);
    Table::Create(side.Path(), def);
    const std::int64_t rows = fill(side.Path());
    try {
        InstallBuiltTable(Table::FilePath(side.Path(), def.fileName), folder, def.fileName, rows,
                          os::Placing::OnlyIfFree);
    } catch (const DbError&) {
        // A name taken meanwhile is another copy's table, made whole the same way.
        if (Table::Exists(folder, def.fileName)) return false;
        throw;
    }
    return true;
}

bool BuildTableAside(const std::string& folder, const TableDef& def, const std::function<std::int64_t(Table&)>& fill) {
    return BuildTableAsideIn(folder, def, [&](const std::string& side) {
        Table t;
        t.Open(side, def.fileName);
        t.StartTransaction();
        const std::int64_t rows = fill(t);
        t.Commit();
        t.Close();
        return rows;
    });
}

}  // namespace qz::db
