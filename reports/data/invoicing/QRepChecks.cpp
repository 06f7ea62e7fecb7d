/*
 * Prepares two families of invoicing reports in temporary work tables. The checks put a header
 * table, its items and the data module's error and warning functions into one spec; a shared walk
 * runs these on the rows and stores the messages, and the report's query then reads them back. The
 * missing-numbers reports ask for a series and list the gaps of one company table. In both, the
 * report query and its record selection are obtained before the work table is filled, and the
 * table's name is registered with the run. The public functions differ just in the tables, fields
 * and checks they pass.
 */
#include "reports/data/invoicing/QRepChecks.h"

#include "data/DataModLsys.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepStepStates.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

using TCheck = std::function<bool(data::TCheckList&)>;
using TRowOf = std::function<TCheckedDocument(dataset::TDataSet&)>;

// One check report: the header table with its checks and the values of its
// rows, the item table (none for the price list) with its own.
struct TCheckSpec {
    // The tables belong to the data module; the spec just points at them. Without Items the walk
    // stays on the header rows.
    TFTable* Header = nullptr;
    TFTable* Items = nullptr;
    QString Action;
    QString NavigWindow;  // empty: no navigation condition
    // An empty function stands for no check of that sort: CheckRow skips it and its list stays
    // empty.
    TCheck HeaderErrors, HeaderWarnings, ItemErrors, ItemWarnings;
    // HeaderRow is called for each header row, and ItemRow for each item when Items is set, with
    // no test for an empty function; whoever sets a table must set its row function too.
    TRowOf HeaderRow, ItemRow;
};

QString Text(dataset::TDataSet& ds, const QString& field) { return ds.FieldByName(field)->AsString(); }

// A record check of the data module over the whole current record.
template <class Module>
TCheck Whole(Module* module, bool (Module::*check)(data::TCheckList&, dataset::TField*, bool))
{
    // Just the module and the check are captured, nothing of the row, so one function serves the
    // whole walk and judges the record that is current when it is called. The module must outlive
    // the walk.
    return [module, check](data::TCheckList& l) { return (module->*check)(l, nullptr, true); };
}
// The overloads are chosen by the check's signature alone, so callers write Whole(module, check)
// in the same way for checks with and without the field and flag arguments.
template <class Module>
TCheck Whole(Module* module, bool (Module::*check)(data::TCheckList&, dataset::TField*))
{
    return [module, check](data::TCheckList& l) { return (module->*check)(l, nullptr); };
}
template <class Module>
TCheck Whole(Module* module, bool (Module::*check)(data::TCheckList&))
{
    return [module, check](data::TCheckList& l) { return (module->*check)(l); };
}

// A document header's row: its designation, the date field given, series,
// variable symbol (when it has one), partner field given, text and total.
TRowOf HeaderRowOf(const QString& dateField, const QString& partnerField, bool withVarSym)
{
    // The capture by value copies both field names. The callers pass temporary strings, which are
    // gone by the time the walk calls this function, so a capture by reference would dangle.
    return [=](dataset::TDataSet& h) {
        TCheckedDocument d;
        d.Doklad = Text(h, u"DokladS"_s);
        // Just the calendar day is kept; a time of day in the field is dropped.
        d.Datum = h.FieldByName(dateField)->AsDateTime().date();
        d.DoklRada = Text(h, u"DoklSRada"_s);
        if (withVarSym)
            d.VarSym = Text(h, u"VarSym"_s);
        d.FirmaNazev = Text(h, partnerField);
        d.Text = Text(h, u"Text"_s);
        d.Castka = h.FieldByName(u"CelkemVlastni"_s)->AsFloat();
        return d;
    };
}

// An item's row: series and number run together, no date, its text and
// its calculated total.
TCheckedDocument ItemRowOf(dataset::TDataSet& p)
{
    TCheckedDocument d;
    // Series "A" and number "0012" give "A0012"; no separator is put between them.
    d.Doklad = Text(p, u"DoklSRada"_s) + Text(p, u"DoklSCislo"_s);
    d.DoklRada = Text(p, u"DoklSRada"_s);
    d.Text = Text(p, u"Text"_s);
    d.Castka = p.FieldByName(u"CaCelkem"_s)->AsFloat();
    return d;
}

// Clears the state's lists, runs the checks of the current row into them
// and stores their lines.
void CheckRow(TSRepKontData& state, const TCheck& errors, const TCheck& warnings, const TCheckedDocument& row)
{
    // Both lists start empty for each row, so the messages of one row can't run into the next.
    data::TCheckList e, w;
    state.Errors.clear();
    state.Warnings.clear();
    // The lines are taken when the check answers true; on false the state keeps its empty list,
    // whatever the check may have put into its own.
    if (errors && errors(e))
        state.Errors = e.Lines;
    if (warnings && warnings(w))
        state.Warnings = w.Lines;
    // Also called when neither check found anything, then with both lists empty.
    InsertCheckMessages(state, row);
}

bool RunCheckReport(TrppInfo& info, const TCheckSpec& spec)
{
    if (!info.Report || !spec.Header)
        return false;
    TReportRec& report = *info.Report;
    db::Database& work = ReportWorkDatabase();
    // The selection as the window shows it, before its filter goes off.
    db::SqlBuilder selection;
    TAuxQuery* query = CreateRunReportQuery(info, work, selection);
    if (!query)
        return false;
    // Every row is checked whatever the windows show; the tables come back
    // as they were, the header first and its items after it.
    TTableWalkGuard keepItems(spec.Items);
    // Locals are destroyed in reverse order, so the guard declared last, the header's, restores
    // first. Swapping the two declarations would restore the items before their header. Both
    // guards last until the function returns, after the query has been opened.
    TTableWalkGuard keepHeader(spec.Header);
    // The series condition doesn't narrow the walk. It names a column of the message table and is
    // applied in the final select, so rows of other series are checked as well and their messages
    // filtered out.
    db::SqlBuilder navig;
    if (!spec.NavigWindow.isEmpty())
        AddNavigSeriesCondition(FindWindowNavig(spec.NavigWindow), navig, info.Description, u"DoklRada"_s,
                                QString::fromUtf8(kNavigLineFormat));

    TSRepKontData state;
    state.Query = &work;
    state.FileName = NewWorkTableName(u"Kontrola"_s);
    state.DataSet1 = spec.Header;
    state.DataSet2 = spec.Items;
    state.Info = info;
    CreateCheckErrorTable(work, state.FileName);
    report.Run().WorkTables.push_back({&work, state.FileName});

    TFTable& header = *spec.Header;
    if (!header.Active())
        header.Open();
    header.First();
    if (spec.Items && !spec.Items->Active())
        spec.Items->Open();

    // One step handles one header row together with its items: a header with three items means
    // four calls of CheckRow. The maximum is counted once before the walk, and a step taken past
    // the last row does nothing.
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = spec.Action;
    walk.Maximum = header.RecordCount();
    walk.Step = [&](TStepWalk&) {
        if (header.Eof())
            return true;
        // The row's values are read before the checks run, since arguments are evaluated before
        // the call.
        CheckRow(state, spec.HeaderErrors, spec.HeaderWarnings, spec.HeaderRow(header));
        if (spec.Items) {
            // The header's links are silent while its controls are off: the
            // items follow its row when asked.
            TFTable& items = *spec.Items;
            items.MasterChanged(false);
            for (items.First(); !items.Eof(); items.Next())
                CheckRow(state, spec.ItemErrors, spec.ItemWarnings, spec.ItemRow(items));
        }
        header.Next();
        return true;
    };
    // The messages are written in one unit of work of the work database;
    // a stopped walk keeps those found so far.
    bool complete = true;
    {
        // The inner block ends the unit of work before the message box below, so it doesn't stay
        // open while the user reads.
        auto tx = work.begin();
        complete = StepRunner().Run(walk);
        tx.commit();
    }
    // A stopped walk doesn't end the report: it is marked incomplete and still opens with the
    // messages stored up to then.
    if (!complete) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        report.MarkIncomplete();
    }

    db::SqlBuilder statement;
    statement.raw(u"select * from "_s).ident(state.FileName);
    statement.where(db::SqlBuilder::combine(navig, u"and"_s, selection));
    return OpenAndHandOver(info, *query, statement, TemplateHooks().LogoAndLabels);
}

// The document checks of the data module, by the table they check.
TCheckSpec DocumentCheck(TFTable& header, TFTable& items, const QString& window, TCheck headerErrors,
                         TCheck headerWarnings, TCheck itemErrors, TCheck itemWarnings, TRowOf headerRow)
{
    TCheckSpec spec;
    spec.Header = &header;
    spec.Items = &items;
    spec.Action = u"Hlavičky faktur"_s;
    spec.NavigWindow = window;
    spec.HeaderErrors = std::move(headerErrors);
    spec.HeaderWarnings = std::move(headerWarnings);
    spec.ItemErrors = std::move(itemErrors);
    spec.ItemWarnings = std::move(itemWarnings);
    spec.HeaderRow = std::move(headerRow);
    // The same function serves the items of all document kinds, so an item table passed here must
    // have DoklSRada, DoklSCislo, Text and CaCelkem.
    spec.ItemRow = ItemRowOf;
    return spec;
}

// The missing numbers of one series of the agenda in the company table.
bool RunMissingNumbers(TrppInfo& info, const QString& table, const QString& agenda)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TReportRec& report = *info.Report;
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder selection;
    TAuxQuery* query = CreateRunReportQuery(info, work, selection);
    if (!query)
        return false;
    QString series;
    // A cancelled question leaves before a work table is named or registered, so nothing of the
    // run has to be undone.
    if (!AskDocumentSeries(*company, agenda, series))
        return false;
    db::SqlBuilder ofSeries;
    // The parentheses keep the series condition whole when it is combined with the record
    // selection.
    ofSeries.raw(u"("_s).ident(u"DoklSRada"_s).raw(u" = "_s).value(series).raw(u")"_s);
    info.Description += u"\r\n"_s + QString::fromUtf8(kNavigLineFormat).replace(u"%s"_s, series);

    const QString name = NewWorkTableName(u"Chybi"_s);
    report.Run().WorkTables.push_back({&work, name});
    const bool completed = PrepareMissingNumbersTable(*company, company->requireTable(table), name,
                                                      db::SqlBuilder::combine(ofSeries, u"and"_s, selection),
                                                      u"DoklSRada"_s, u"DoklSCislo"_s, info);
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s).ident(name).raw(u" tR"_s);
    // The query is opened before the walk's outcome is looked at, and the answer is true just when
    // both succeeded.
    const bool opened = OpenAndHandOver(info, *query, statement, TemplateHooks().LogoAndLabels);
    // A stopped walk prints nothing.
    return completed && opened;
}

}  // namespace

bool PrepareIssuedDocCheck(TrppInfo& info)
{
    using pelorn::invoicing::TdmS;
    TdmS* s = pelorn::invoicing::dmS;
    // The null test comes first and stops the expression, so the module's tables are not touched
    // when there is no module.
    return s &&
           RunCheckReport(
               info, DocumentCheck(s->taVydaneFaktH, s->taVydaneFaktP, u"fmSVydaneDokl"_s,
                                   Whole(s, &TdmS::CheckVydaneFaktHErrors), Whole(s, &TdmS::CheckVydaneFaktHWarnings),
                                   Whole(s, &TdmS::CheckVydaneFaktPErrors), Whole(s, &TdmS::CheckVydaneFaktPWarnings),
                                   HeaderRowOf(u"KdyVyhotUD"_s, u"CaFirmaNazev"_s, true)));
}

bool PrepareReceivedDocCheck(TrppInfo& info)
{
    using pelorn::invoicing::TdmS;
    TdmS* s = pelorn::invoicing::dmS;
    return s &&
           RunCheckReport(
               info, DocumentCheck(s->taPrijateFaktH, s->taPrijateFaktP, u"fmSPrijateDokl"_s,
                                   Whole(s, &TdmS::CheckPrijateFaktHErrors), Whole(s, &TdmS::CheckPrijateFaktHWarnings),
                                   Whole(s, &TdmS::CheckPrijateFaktPErrors), Whole(s, &TdmS::CheckPrijateFaktPWarnings),
                                   HeaderRowOf(u"KdyVyhotUD"_s, u"CaFirmaNazev"_s, true)));
}

bool PrepareObjCheck(TrppInfo& info)
{
    using warehouse::TdmSSklad;
    // The pointer is taken as TdmSSklad because Whole deduces the module's type from both its
    // arguments; a TdmS pointer beside a TdmSSklad check would not compile.
    TdmSSklad* s = pelorn::invoicing::dmS;
    return s && RunCheckReport(
                    info, DocumentCheck(s->taObjH, s->taObjP, u"fmSObjednavky"_s, Whole(s, &TdmSSklad::CheckObjHErrors),
                                        Whole(s, &TdmSSklad::CheckObjHWarnings), Whole(s, &TdmSSklad::CheckObjPErrors),
                                        Whole(s, &TdmSSklad::CheckObjPWarnings),
                                        HeaderRowOf(u"Datum"_s, u"FirmaNazev"_s, true)));
}

bool PrepareSklOperCheck(TrppInfo& info)
{
    using warehouse::TdmSSklad;
    TdmSSklad* s = pelorn::invoicing::dmS;
    // The last argument is false, so VarSym is not read from this header table and stays unset in
    // the row.
    return s && RunCheckReport(info, DocumentCheck(s->taSklOperH, s->taSklOperP, u"fmSklOper"_s,
                                                   Whole(s, &TdmSSklad::CheckSklOperHErrors),
                                                   Whole(s, &TdmSSklad::CheckSklOperHWarnings),
                                                   Whole(s, &TdmSSklad::CheckSklOperPErrors),
                                                   Whole(s, &TdmSSklad::CheckSklOperPWarnings),
                                                   HeaderRowOf(u"KdyUskutUP"_s, u"FirmaNazev"_s, false)));
}

// The price list has no items and no navigation window, so the spec leaves Items, ItemRow and
// NavigWindow empty and just the record selection filters the messages.
bool PrepareCenikCheck(TrppInfo& info)
{
    using pelorn::invoicing::dmS;
    if (!dmS)
        return false;
    TCheckSpec spec;
    spec.Header = &dmS->taCenik;
    spec.Action = u"Probíhá příprava dat pro sestavu"_s;
    spec.HeaderErrors = Whole(dmS, &pelorn::invoicing::TdmS::CheckCenikErrors);
    spec.HeaderWarnings = Whole(dmS, &pelorn::invoicing::TdmS::CheckCenikWarnings);
    // Neither a designation nor a date is set here; the item's PolozkaSkladu travels in the
    // FirmaNazev field of the message row.
    spec.HeaderRow = [](dataset::TDataSet& c) {
        TCheckedDocument d;
        d.FirmaNazev = Text(c, u"PolozkaSkladu"_s);
        d.Text = Text(c, u"Nazev"_s);
        return d;
    };
    return RunCheckReport(info, spec);
}

// The table and the agenda code must belong together: the code decides which series are offered,
// and the chosen one is then looked up in DoklSRada of that table.
bool PrepareIssuedDocMissingNumbers(TrppInfo& info) { return RunMissingNumbers(info, u"SVFH.DB"_s, u"VF"_s); }
bool PrepareReceivedDocMissingNumbers(TrppInfo& info) { return RunMissingNumbers(info, u"SPFH.DB"_s, u"PF"_s); }
bool PrepareObjMissingNumbers(TrppInfo& info) { return RunMissingNumbers(info, u"SOBJH.DB"_s, u"O"_s); }
bool PrepareSklOperMissingNumbers(TrppInfo& info) { return RunMissingNumbers(info, u"SKLOPERH.DB"_s, u"SO"_s); }

}  // namespace pelorn::reports::invoicing
