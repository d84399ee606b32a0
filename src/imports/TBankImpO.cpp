#include "imports/TBankImpO.h"

#include <algorithm>
#include <map>
#include <set>

#include <QStandardItem>

#include "core/DataModule.h"
#include "imports/CashImport.h"
#include "imports/ImportPosting.h"
#include "imports/TBankImpObrobHO.h"
#include "imports/TakenLines.h"
#include "core/WorkingContext.h"
#include "platform/db/Errors.h"
#include "platform/os/Text.h"
#include "platform/ui/MessagePort.h"

namespace qz::imports {

namespace {

using qz::ui::MessageKind;
using qz::ui::Messages;

QString Q(const std::string& s) { return QString::fromStdString(s); }

const ImportListProfile& ProfileOf(int group) { return ImportListOf(group) ? *ImportListOf(group) : *ImportListOf(30); }

// The grid's cells of a line: the bank's, or those of a cash or exchange-difference line.
QList<QStandardItem*> Cells(const ImportListProfile& p, const StagedBankLine& r) {
    auto* amount = new QStandardItem(Q(qz::os::FormatAmount(r.kwota) + " "));
    amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (p.bank())
        return {new QStandardItem(Q(r.dataTr)), new QStandardItem(Q(r.opis1)), new QStandardItem(Q(r.opis2)),
                new QStandardItem(Q(r.wn)),     new QStandardItem(Q(r.ma)),    amount,
                new QStandardItem(Q(r.rachBnk)), new QStandardItem(Q(r.opis3))};
    return {new QStandardItem(Q(r.document)), new QStandardItem(Q(r.dataTr)), new QStandardItem(Q(r.opis1)),
            new QStandardItem(Q(r.wn)),       new QStandardItem(Q(r.ma)),     amount,
            new QStandardItem(Q(r.opis2))};
}

}  // namespace

ListWindowProfile TBankImpO::WindowProfile(TBankImpO* self, const ImportListProfile& p) {
    ListWindowProfile w;
    w.objectName = p.group == 30 ? "TBankImpO" : p.group == 40 ? "TNbpO" : "TKasaImpO";
    w.title = p.caption;
    w.postCaption = "&Importuj do dowodu";
    w.readCaption = p.readCaption;
    w.allCaption = p.allCaption;
    w.headers = p.headers;
    w.table = ImportListLayout(p);
    // Lines are read in after those waiting; Escape leaves the list open.
    w.newestLast = true;
    w.escapeCloses = false;

    w.load = [self, &p] {
        self->lines_.clear();
        self->lines_ = ReadImportLines(self->folder_, p);
        // Lines posted into a document whose entries wait to be stored are not offered again.
        const std::set<int> taken = TakenLineIds(self->folder_, p, self->dm_.cdsNotyT);
        std::erase_if(self->lines_, [&](const StagedBankLine& r) { return taken.count(r.id) > 0; });
        std::vector<ImportListRow> rows;
        for (const auto& r : self->lines_) rows.push_back({r.id, r.wyb == 1, Cells(p, r)});
        return rows;
    };
    w.tick = [self, &p](int id, int wyb) { TickBankLines(self->folder_, id, wyb, p.tableFile); };
    w.remove = [self, &p](const std::vector<int>& ids) { DeleteBankLines(self->folder_, ids, p.tableFile); };
    w.readFile = [self, &p] {
        if (p.bank()) {
            TBankImpObrobHO converter(self->dm_, self);
            converter.Run();
        } else {
            ReadCashFileIntoList(p.group);
        }
    };
    w.importTicked = [self, &p] {
        PostingPorts ports;
        ports.warn = WarnByMessage;
        ports.ask = AskByMessage;
        std::vector<int> refused;
        std::map<int, std::int64_t> entryOf;
        const auto posted = PostBankLines(self->lines_, self->dm_.cdsNotyT, ports, p.group, &refused, &entryOf);
        // Once a line was posted, every ticked line leaves the list, also those the
        // date question skipped (with the first entry of this posting); a line
        // refused for its amount stays. They leave it when the document's entries
        // are stored, in the same unit: until then they are only taken.
        std::map<int, std::int64_t> taken;
        if (!posted.empty())
            for (const auto& r : self->lines_)
                if (r.wyb == 1 && std::find(refused.begin(), refused.end(), r.id) == refused.end())
                    taken[r.id] = entryOf.count(r.id) ? entryOf[r.id] : entryOf[posted.front()];
        try {
            TakeListLines(self->folder_, p, taken, qz::core::Ctx().CurrentDocumentNumber, self->dm_.cdsNotyT);
        } catch (const qz::db::DbError& e) {
            Messages().Show(MessageKind::Error, "Uwaga !", e.what());
        }
        return true;
    };
    return w;
}

TBankImpO::TBankImpO(qz::core::TDM& dm, QWidget* parent, int group)
    : ImportListWindow(WindowProfile(this, ProfileOf(group)), parent), dm_(dm), profile_(ProfileOf(group)) {
    Start();
}

}  // namespace qz::imports
