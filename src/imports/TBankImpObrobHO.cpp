/*
 * Gives the shared converter window its bank side: captions, file names and the callbacks it is
 * built with. A statement's bytes become lines, then cells, and convert turns the cells into
 * transactions kept in staged_. The callbacks that write, show, export and drop the result all
 * work on that one vector, so convert has to come before them. Column templates live in the
 * company folder, while the contractor search exchanges its data through the global working
 * context.
 */
#include "imports/TBankImpObrobHO.h"

#include <QComboBox>
#include <QLabel>

#include "core/DataModule.h"
#include "core/Launcher.h"
#include "core/WorkingContext.h"
#include "imports/BankStatement.h"
#include "platform/db/Errors.h"
#include "platform/os/Text.h"

namespace qz::imports {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The indexing is unchecked, so the vector must hold at least seven entries, one for each of the
// window's columns.
BankColumns Columns(const std::vector<int>& c) { return {c[0], c[1], c[2], c[3], c[4], c[5], c[6]}; }

// The contractor search of a line whose account no contractor has yet.
std::string SearchContractor(const BankSearchRequest& q) {
    // The search window takes no arguments: the line's texts, amount, account and side travel in
    // the working context.
    auto& ctx = qz::core::Ctx();
    ctx.BankLineText1 = q.text1;
    ctx.BankLineText2 = q.text2;
    ctx.BankLineText3 = q.text3;
    ctx.DialogText = q.amountText;
    ctx.PartnerBankAccount = q.account;
    ctx.BankLineIsCredit = q.credit;
    // Both answers are cleared first, so that a confirmation or symbol left by an earlier search
    // can't pass for this line's.
    ctx.DialogConfirmed = false;
    ctx.CurrentContractorSymbol.clear();
    if (!qz::core::Launch().OpenContractorSearch() || !ctx.DialogConfirmed) return std::string();
    return ctx.CurrentContractorSymbol;
}

}  // namespace

// Runs while the window is still being built, so it may only store self; the lambdas use it later.
ConverterProfile TBankImpObrobHO::Profile(TBankImpObrobHO* self) {
    // The path is looked up at each call, so the callbacks follow the context's current company
    // folder.
    const auto folder = [] { return qz::core::Ctx().CompanyDataPath; };
    ConverterProfile p;
    p.objectName = "TBankImpObrobHO";
    p.title = "Import BANK";
    p.schemeCaption = "Schemat dla banku ";
    p.schemes = BankTemplateNames();
    p.columns = {"Data", "Opis 1", "Opis 2", "Opis 3", "Kwota uzn./obc.", "Kwota uznania (+)", "Rachunek kontrahenta"};
    p.columnsPerRow = 7;
    p.exportCaption = "&Eksportuj do banku";
    p.schemesFile = kBankTemplatesFile;
    p.stagingFile = kBankStagingFile;
    p.listFile = kBankConvertedFile;
    p.binaryNote = "z wyciągu bankowego.";
    p.stagedHeaders = {"ID", "Data", "Opis1", "Opis2", "Opis3", "Kwota", " Rachunek kontrahenta"};

    p.readLines = [](std::string_view bytes) { return ReadBankStatement(bytes).lines; };
    p.split = [](const std::vector<std::string>& lines, CsvRows& rows) {
        auto split = SplitBankStatement(lines);
        rows = std::move(split.rows);
        return split.separatorFound;
    };
    p.ensureSchemes = [folder] { EnsureBankTemplates(folder()); };
    p.loadScheme = [folder](int scheme) -> std::vector<int> {
        const BankColumns c = LoadBankTemplate(folder(), scheme);
        return {c.date, c.opis1, c.opis2, c.opis3, c.amount, c.credited, c.account};
    };
    // The credited amount has a column of its own only in the Millenium template.
    p.showScheme = [self](int scheme) {
        // Elsewhere one column carries both directions of the amount; with the credit column
        // shown, column 4 is relabelled as the debit side.
        const bool millenium = scheme == kMillenium;
        self->ColumnLabel(5)->setVisible(millenium);
        self->ColumnCombo(5)->setVisible(millenium);
        self->AmountLabel()->setText(millenium ? "Kwota obciążenia (-)" : "Kwota uzn./obc.");
    };
    p.saveScheme = [folder](int scheme, const std::vector<int>& columns) {
        try {
            SaveBankTemplate(folder(), scheme, Columns(columns));
        } catch (const qz::db::DbError&) {
            // The choices are remembered at the next conversion.
        }
    };
    p.convert = [self](const CsvRows& rows, const std::vector<int>& rowNumbers, int scheme,
                       const std::vector<int>& columns, const WarnPort& warn) {
        auto& c = qz::core::Ctx();
        auto& dm = self->dm_;
        BankConversionPorts ports;
        ports.warn = warn;
        ports.ask = AskByMessage;
        // When HasContractors is false the search port stays an empty function.
        if (qz::core::Launch().HasContractors()) ports.searchContractor = SearchContractor;
        ports.findOrCreateAccount = [&dm](const std::string& proposed, const std::string& name) {
            return FindAccountOrContractor(proposed, name, dm.cdsKontaT);
        };
        const BankLedgerAccounts accounts{c.ReceivablesAccount, c.PayablesAccount, c.BankAccount};
        auto result = ConvertBankRows(rows, scheme, Columns(columns), accounts,
                                      dm.cdsKlienciT.Active() ? &dm.cdsKlienciT : nullptr, ports, rowNumbers);
        // Stored before the error flag is returned, so rows of the previous conversion don't
        // remain even when reading failed.
        self->staged_ = std::move(result.rows);
        return result.readingError;
    };
    p.writeStaged = [self, folder] { WriteBankStaging(folder(), self->staged_); };
    p.dropStaged = [self] { self->staged_.clear(); };
    p.stagedTexts = [self] {
        std::vector<QStringList> texts;
        // Seven cells a row, in the order of stagedHeaders.
        for (const auto& r : self->staged_)
            texts.push_back({QString::number(r.id), Q(r.dataTr), Q(r.opis1), Q(r.opis2), Q(r.opis3),
                             Q(qz::os::FormatAmount(r.kwota)), Q(r.rachBnk)});
        return texts;
    };
    p.exportStaged = [self, folder](const WarnPort&) { ExportBankLines(folder(), self->staged_); };
    return p;
}

TBankImpObrobHO::TBankImpObrobHO(qz::core::TDM& dm, QWidget* parent) : CsvConverterWindow(dm, Profile(this), parent) {
    // Hidden from the start; showScheme brings the pair back only for kMillenium.
    ColumnLabel(5)->hide();
    ColumnCombo(5)->hide();
}

}  // namespace qz::imports
