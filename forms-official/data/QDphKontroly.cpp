/*
 * Checks the records of a VAT period in six agendas and reports the findings as rows of an error
 * table, lines of a protocol and counts. RunVatChecks creates the table and then runs two invoice
 * passes and four document passes in a fixed order, all through one TCheckRun that gathers their
 * results. Each step of a pass handles the row under the table's cursor and moves on, and the data
 * modules' check methods are called for that current row. Errors found in records do not end the
 * sequence; a stopped or failed pass does. The protocol is written in either case.
 */
#include "forms-official/data/QDphKontroly.h"

#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "documents/data/DataModC.h"
#include "documents/data/QCWholeTable.h"
#include "forms-official/data/QDphTabulky.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepRun.h"

#include <QDir>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

namespace {

using dataset::TDataSet;
using dataset::TTable;

// The controls of a dataset disabled for the life of this object.
class TControlsOff {
public:
    explicit TControlsOff(TDataSet* ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->DisableControls();
    }
    // Copying is barred because a second owner would enable the controls twice for one disabling.
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;
    ~TControlsOff()
    {
        if (m_ds)
            m_ds->EnableControls();
    }

private:
    TDataSet* m_ds;
};

// A table of the data module, open, showing every row (or, as a detail,
// every row of its header) and with its controls off while the pass runs.
class TPassTable {
public:
    TPassTable(TTable& table, bool detailOfHeader) : m_table(table)
    {
        // Only a table that this object opened is closed again at the end; one already in use
        // elsewhere stays open.
        if (!m_table.Active()) {
            m_table.Open();
            m_opened = true;
        }
        m_whole.emplace(m_table, detailOfHeader);
        m_controls.emplace(&m_table);
    }
    TPassTable(const TPassTable&) = delete;
    TPassTable& operator=(const TPassTable&) = delete;
    ~TPassTable()
    {
        // Members are destroyed only after this body, so both helpers are released by hand, the
        // later one first, before the table they refer to may be closed.
        m_controls.reset();
        m_whole.reset();
        if (m_opened)
            m_table.Close();
    }

private:
    TTable& m_table;
    bool m_opened = false;
    std::optional<documents::TWholeTable> m_whole;
    std::optional<TControlsOff> m_controls;
};

// What all messages of one record have in common; insert adds the kind and the text of the single
// message. Amounts not filled in stay zero.
struct TMsgRow {
    QString Doklad, Agenda, Text, Firma, FirmaNazev;
    QDate DatumDPH;
    double ZaklDPHz = 0, DPHz = 0, ZaklDPHs = 0, DPHs = 0, BezDane = 0;
};

QString str(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }
double num(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }
bool flag(TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsBoolean(); }

// The record's own amounts at both rates and the tax-free amount.
void documentAmounts(TDataSet& ds, TMsgRow& row)
{
    row.ZaklDPHz = num(ds, u"ZaklDPHz"_s);
    row.DPHz = num(ds, u"DPHz"_s);
    row.ZaklDPHs = num(ds, u"ZaklDPHs"_s);
    row.DPHs = num(ds, u"DPHs"_s);
    row.BezDane = num(ds, u"BezDane"_s);
}

// Declared ahead because TCheckRun calls it, while its definition follows further down.
int summaryItemsOfPeriod(TTable& items, const QDate& from, const QDate& to);

// Shared by all passes of one run, so the totals and the protocol grow from pass to pass. It holds
// the work database and the result by reference, and both must outlive it.
class TCheckRun {
public:
    TCheckRun(const QDate& from, const QDate& to, db::Database& work, TVatCheckResult& result)
        : m_from(from), m_to(to), m_work(work), m_result(result)
    {
    }

    // In the period and marked for VAT processing.
    bool inPeriod(TDataSet& ds) const
    {
        // Both ends belong to the period: with 1.1. to 31.1. a record of 31.1. is taken and one of
        // 1.2. is not. A record without a valid date is left out.
        const QDate date = ds.FieldByName(u"DatumDPH"_s)->AsDate();
        return date.isValid() && date >= m_from && date <= m_to && flag(ds, u"ZpracovatDPH"_s);
    }

    // One checked record: its numbers, and its messages into the table
    // and the protocol.
    void record(TVatCheckCounts& counts, const TMsgRow& row, data::TCheckList& errors, data::TCheckList& warnings)
    {
        // Messages are counted one by one: a record with two errors and one warning adds 1 to
        // Records, 2 to Errors and 1 to Warnings.
        ++counts.Records;
        counts.Errors += errors.Count();
        counts.Warnings += warnings.Count();
        // A record without messages is counted but leaves no trace in the table or the protocol.
        if (errors.IsEmpty() && warnings.IsEmpty())
            return;
        QStringList& p = m_result.Protocol;
        p << QString(60, u'-');
        p << row.Agenda + u"\t"_s + row.Doklad + u",\t"_s + row.DatumDPH.toString(u"d.M.yyyy"_s) + u",\t"_s + row.Text +
                 u",\t"_s + row.FirmaNazev;
        for (const QString& line : errors.Lines) {
            insert(row, u"Ch"_s, line);
            p << u"Chyba: "_s + line;
        }
        for (const QString& line : warnings.Lines) {
            insert(row, u"V"_s, line);
            p << u"Upozornění: "_s + line;
        }
        // The caller uses the same two lists for its next record, so they are emptied here;
        // otherwise old messages would be counted and written again under another document.
        errors.Clear();
        warnings.Clear();
    }

    // Runs one pass under the step runner: Count steps of Step. False when
    // it was stopped or failed.
    // Finish runs after a walk that ended (not after a stop).
    bool pass(TVatCheckAgenda agenda, const QString& caption, std::int64_t count,
              const std::function<void(TVatCheckCounts&)>& step, const TVatCheckObserver& observer,
              const std::function<void(TVatCheckCounts&)>& finish = {})
    {
        // The agenda's enum value is the index of its counts, so Agendas needs a place for each
        // value used.
        TVatCheckCounts& counts = m_result.Agendas[size_t(agenda)];
        counts.Run = true;
        if (observer.PassStarted)
            observer.PassStarted(agenda);
        reports::TStepWalk walk;
        walk.Caption = u"Kontrola záznamů"_s;
        walk.Action = caption;
        walk.Maximum = count;
        bool finished = false;
        try {
            // The step itself always answers true, so ending the walk early is up to the runner or
            // an exception.
            walk.Step = [&](reports::TStepWalk&) {
                step(counts);
                return true;
            };
            finished = reports::StepRunner().Run(walk);
            if (finished && finish)
                finish(counts);
        } catch (const db::EngineError& e) {
            m_result.FailureText = e.message();
        } catch (const std::exception& e) {
            m_result.FailureText = QString::fromUtf8(e.what());
        }
        // Added after a stop or an exception as well, so errors found before the break still count
        // in the totals. The observer's PassFinished likewise comes for every pass that started.
        m_result.Errors += counts.Errors;
        m_result.Warnings += counts.Warnings;
        if (observer.PassFinished)
            observer.PassFinished(agenda, counts);
        if (!finished)
            m_result.Interrupted = true;
        return finished;
    }

    int summaryItems(TTable& items) const { return summaryItemsOfPeriod(items, m_from, m_to); }

private:
    void insert(const TMsgRow& row, const QString& typChyby, const QString& hlaseni)
    {
        // Names come from MsgDphColumns and values from the list below, matched by position only.
        // A column added or moved there needs the same change among these thirteen values.
        QStringList fields;
        for (const db::FieldDef& c : MsgDphColumns())
            fields << c.name;
        // An invalid date is stored as null. The message is cut to 255 characters here, while the
        // protocol keeps it in full.
        m_work.exec(
            db::SqlBuilder::insert(QString::fromLatin1(kMsgDphTable), fields,
                                   {row.Doklad, row.Agenda, row.Text, row.Firma, row.FirmaNazev,
                                    row.DatumDPH.isValid() ? QVariant(row.DatumDPH) : QVariant(), row.ZaklDPHz,
                                    row.DPHz, row.ZaklDPHs, row.DPHs, row.BezDane, typChyby, hlaseni.left(255)}));
    }

    QDate m_from, m_to;
    db::Database& m_work;
    TVatCheckResult& m_result;
};

// The invoices of one direction: each header in the period, not cancelled,
// then each of its items marked for VAT processing and not cancelled.
bool invoicePass(TCheckRun& run, invoicing::TdmS& s, bool received, const TVatCheckObserver& observer)
{
    TTable& h = received ? s.taPrijateFaktH : s.taVydaneFaktH;
    TTable& p = received ? s.taPrijateFaktP : s.taVydaneFaktP;
    using S = invoicing::TdmS;
    using TCheck = bool (S::*)(data::TCheckList&, dataset::TField*, bool);
    // The four checks are picked once as member pointers, so one loop serves both directions.
    const TCheck headerErrors = received ? &S::CheckPrijateFaktHErrors : &S::CheckVydaneFaktHErrors;
    const TCheck headerWarnings = received ? &S::CheckPrijateFaktHWarnings : &S::CheckVydaneFaktHWarnings;
    const TCheck itemErrors = received ? &S::CheckPrijateFaktPErrors : &S::CheckVydaneFaktPErrors;
    const TCheck itemWarnings = received ? &S::CheckPrijateFaktPWarnings : &S::CheckVydaneFaktPWarnings;
    // Both views last until the pass returns. The second is opened as a detail, which makes the
    // inner loop below visit just the items of the current header.
    const TPassTable headerView(h, false);
    const TPassTable itemView(p, true);
    data::TCheckList errors, warnings;
    h.First();
    return run.pass(
        received ? TVatCheckAgenda::PrijateFaktury : TVatCheckAgenda::VydaneFaktury,
        received ? u"Přijaté faktury"_s : u"Vydané faktury"_s, h.RecordCount(),
        [&](TVatCheckCounts& counts) {
            // The number of steps is fixed from RecordCount beforehand, so steps left over after
            // the last row do nothing.
            if (h.Eof())
                return;
            // A header that fails this test takes its items with it: they are neither checked nor
            // counted.
            if (run.inPeriod(h) && !flag(h, u"Stornovano"_s)) {
                TMsgRow row;
                row.Doklad = str(h, u"DokladS"_s);
                row.Agenda = str(h, u"Agenda"_s);
                row.Text = str(h, u"Text"_s);
                row.Firma = str(h, u"Firma"_s);
                row.FirmaNazev = str(h, u"FirmaNazev"_s);
                row.DatumDPH = h.FieldByName(u"DatumDPH"_s)->AsDate();
                // The header keeps its amounts under different field names than the other
                // documents, so documentAmounts cannot fill them.
                row.ZaklDPHz = num(h, u"ZakladDPHzJ"_s);
                row.DPHz = num(h, u"DPHzJ"_s);
                row.ZaklDPHs = num(h, u"ZakladDPHsJ"_s);
                row.DPHs = num(h, u"DPHsJ"_s);
                row.BezDane = num(h, u"BezDaneJ"_s);
                (s.*headerErrors)(errors, nullptr, true);
                (s.*headerWarnings)(warnings, nullptr, true);
                // Has to come before the items, because it empties the lists; the header's
                // messages would otherwise be reported with the first item.
                run.record(counts, row, errors, warnings);
                for (p.First(); !p.Eof(); p.Next()) {
                    if (!flag(p, u"ZpracovatDPH"_s) || flag(p, u"Stornovano"_s))
                        continue;
                    // The item inherits the invoice's number, agenda, partner and date, so that
                    // its message leads to the right document; only the text and the amounts are
                    // its own.
                    TMsgRow item = row;
                    item.Text = str(p, u"Text"_s);
                    item.ZaklDPHz = item.DPHz = item.ZaklDPHs = item.DPHs = item.BezDane = 0;
                    const QString typSazby = str(p, u"TypSazby"_s);
                    const double zaklad = num(p, u"ZakladDPH"_s);
                    // The rate type decides the pair of columns: type "Z" with base 1000 and tax
                    // 210 gives ZaklDPHz 1000 and DPHz 210, the others staying zero. A type other
                    // than "Z" or "S" puts the base into BezDane.
                    if (typSazby == u"Z"_s) {
                        item.ZaklDPHz = zaklad;
                        item.DPHz = num(p, u"CelkemDPH"_s);
                    } else if (typSazby == u"S"_s) {
                        item.ZaklDPHs = zaklad;
                        item.DPHs = num(p, u"CelkemDPH"_s);
                    } else {
                        item.BezDane = zaklad;
                    }
                    (s.*itemErrors)(errors, nullptr, true);
                    (s.*itemWarnings)(warnings, nullptr, true);
                    // Items count as records of their own: an invoice with three accepted items
                    // adds four to Records.
                    run.record(counts, item, errors, warnings);
                }
            }
            // Stands outside the condition, so that skipped headers are passed too and each step
            // uses up one row.
            h.Next();
        },
        observer);
}

// A pass over one table of the documents: each record in the period that
// Selected accepts is checked. The summary items of cash and internal
// documents are not checked themselves: those of the period marked for VAT
// processing count as checked records of their agenda once the documents
// were walked.
struct TDocumentPass {
    using TCheck = bool (documents::TdmC::*)(data::TCheckList&, dataset::TField*, bool);
    TVatCheckAgenda agenda;
    QString caption;
    // The tables belong to the data module; the pass only points to them.
    TTable* table;
    TTable* summaryItems;  // null for none
    TCheck errors, warnings;
    // The field holding the document's number, which differs between the tables: "DokladS" or
    // "Doklad".
    QString dokladField;
    // The agenda code of the messages; empty: the record's own Agenda.
    QString agendaCode;
    // The partner's name from the address book by Firma, else the record's FirmaNazev.
    bool nameFromAddressBook;
    // Receivables and payables: not those of invoices (left to the
    // invoice passes), nor advances or cancelled ones.
    bool receivables;
};

// The summary items of the period marked for VAT processing, by a bound
// count over the items' table.
int summaryItemsOfPeriod(TTable& items, const QDate& from, const QDate& to)
{
    // Counted by the database rather than by walking the dataset, so the cursor and the view of
    // the items' table do not matter. The conditions mirror inPeriod, both ends included; a null
    // date fails the comparisons and is not counted.
    db::Database& database = *items.Database();
    db::SqlBuilder q(u"select count(*) from "_s);
    q.ident(database.requireTable(items.TableName()));
    q.raw(u" where "_s).ident(u"ZpracovatDPH"_s).raw(u" = "_s).value(true);
    q.raw(u" and "_s).ident(u"DatumDPH"_s).raw(u" >= "_s).value(from);
    q.raw(u" and "_s).ident(u"DatumDPH"_s).raw(u" <= "_s).value(to);
    return database.scalar(q).toInt();
}

// The partner's name of the address book; empty when it is not there.
QString partnerName(const QString& firma)
{
    // Also empty when the ledger module is not there or the record names no partner, so the
    // message then goes out without a name.
    return ledger::dmL && !firma.isEmpty() ? ledger::dmL->LookupAdresyField(firma, u"Nazev"_s) : QString();
}

bool selected(const TDocumentPass& pass, TDataSet& ds)
{
    if (!pass.receivables)
        return true;
    // All four conditions must hold: a row of agenda "VF" is refused whatever its type, and so is
    // a row of another agenda with TypDokladu "P".
    const QString agenda = str(ds, u"Agenda"_s);
    return agenda != u"PF"_s && agenda != u"VF"_s && str(ds, u"TypDokladu"_s) != u"P"_s && !flag(ds, u"Stornovano"_s);
}

bool documentPass(TCheckRun& run, documents::TdmC& documents, const TDocumentPass& pass,
                  const TVatCheckObserver& observer)
{
    TTable& t = *pass.table;
    const TPassTable view(t, false);
    data::TCheckList errors, warnings;
    t.First();
    return run.pass(
        pass.agenda, pass.caption, t.RecordCount(),
        [&](TVatCheckCounts& counts) {
            if (t.Eof())
                return;
            if (run.inPeriod(t) && selected(pass, t)) {
                TMsgRow row;
                row.Doklad = str(t, pass.dokladField);
                row.Agenda = pass.agendaCode.isEmpty() ? str(t, u"Agenda"_s) : pass.agendaCode;
                row.FirmaNazev = pass.nameFromAddressBook ? partnerName(str(t, u"Firma"_s)) : str(t, u"FirmaNazev"_s);
                row.Text = str(t, u"Text"_s);
                row.Firma = str(t, u"Firma"_s);
                row.DatumDPH = t.FieldByName(u"DatumDPH"_s)->AsDate();
                documentAmounts(t, row);
                (documents.*pass.errors)(errors, nullptr, true);
                (documents.*pass.warnings)(warnings, nullptr, true);
                run.record(counts, row, errors, warnings);
            }
            t.Next();
        },
        observer,
        [&](TVatCheckCounts& counts) {
            // Raises only Records, as no check ran on these items: 40 documents and 5 summary
            // items give 45.
            if (pass.summaryItems)
                counts.Records += run.summaryItems(*pass.summaryItems);
        });
}

}  // namespace

bool RunVatChecks(invoicing::TdmS& s, documents::TdmC& c, const QDate& from, const QDate& to, db::Database& work,
                  const QString& workFolder, TVatCheckResult& result, const TVatCheckObserver& observer)
{
    // Wiped first, so that a result used before does not add its old counts and protocol to the
    // new ones.
    result = TVatCheckResult();
    const TVatTablesControlsOff vatTables;
    result.Protocol << u"Zpracování DPH, kontrola záznamů prvotní evidence"_s
                    << u"Období zpracování DPH %1 - %2"_s.arg(from.toString(u"d.M.yyyy"_s), to.toString(u"d.M.yyyy"_s));
    TCheckRun run(from, to, work, result);
    bool going = true;
    // Messages could not be stored without this table, so a failure here skips all the passes; the
    // protocol is still saved.
    try {
        CreateVatErrorTable(work);
    } catch (const db::EngineError& e) {
        result.FailureText = e.message();
        result.Interrupted = true;
        going = false;
    }
    std::vector<std::function<bool()>> passes = {
        [&] { return invoicePass(run, s, true, observer); },
        [&] { return invoicePass(run, s, false, observer); },
    };
    using C = documents::TdmC;
    // Filled by position. The last two values are nameFromAddressBook and receivables, both bool,
    // so swapping them would still compile; only the first entry sets receivables.
    const std::vector<TDocumentPass> documentPasses = {
        {TVatCheckAgenda::PZ, u"Pohledávky a závazky"_s, &c.taPZ, nullptr, &C::CheckPZErrors, &C::CheckPZWarnings,
         u"DokladS"_s, QString(), false, true},
        {TVatCheckAgenda::Pokladna, u"Pokladna"_s, &c.taPokladna, &c.taPokladnaSD, &C::CheckPokladnaErrors,
         &C::CheckPokladnaWarnings, u"Doklad"_s, u"P"_s, false, false},
        {TVatCheckAgenda::Banka, u"Bankovní výpisy"_s, &c.taBankaP, nullptr, &C::CheckBankaPErrors,
         &C::CheckBankaPWarnings, u"DokladS"_s, u"B"_s, true, false},
        {TVatCheckAgenda::IntDokl, u"Interní doklady"_s, &c.taIntDokl, &c.taIntDoklSD, &C::CheckIntDoklErrors,
         &C::CheckIntDoklWarnings, u"Doklad"_s, u"ID"_s, true, false},
    };
    // Each closure refers to its element of documentPasses, which therefore must stay alive and
    // unchanged until the passes have run.
    for (const TDocumentPass& pass : documentPasses)
        passes.push_back([&] { return documentPass(run, c, pass, observer); });
    // The passes run in the order of the list, and the first that answers false leaves the rest
    // out, their counts untouched.
    for (const auto& pass : passes) {
        if (!going)
            break;
        try {
            going = pass();
        } catch (const db::EngineError& e) {
            // A table that could not be opened or shown whole.
            result.FailureText = e.message();
            result.Interrupted = true;
            going = false;
        }
    }

    result.ProtocolFile = QDir(workFolder).filePath(QString::fromUtf16(kVatCheckProtocolName));
    // A file that cannot be written is reported in ProtocolError and in a message box, but does
    // not change the answer of the checks.
    if (!SaveStrToFile(result.ProtocolFile, result.Protocol.join(u"\r\n"_s) + u"\r\n"_s)) {
        result.ProtocolError = u"Chyba při zápisu do souboru %1"_s.arg(result.ProtocolFile);
        MsgBoxError(QString(), result.ProtocolError);
    }
    // The answer speaks of errors alone; whether all passes were completed is told by Interrupted.
    return result.Errors == 0;
}

QString VatCheckResultText(const TVatCheckResult& result, bool* alarm)
{
    // Two errors in an interrupted run give the text about errors, since that is tested first, and
    // alarm is true. Warnings alone leave alarm false and let the user continue. A null alarm is
    // allowed.
    const bool red = result.Errors > 0 || result.Interrupted;
    if (alarm)
        *alarm = red;
    if (result.Errors > 0)
        return u"Kontrolované záznamy prvotní evidence obsahují chyby.\nUkončete průvodce zpracováním DPH a chyby "
               u"opravte."_s;
    if (result.Interrupted)
        return u"Kontrola záznamů prvotní evidence byla přerušena."_s;
    if (result.Warnings > 0)
        return u"Kontrolované záznamy prvotní evidence obsahují varování.\nMůžete pokračovat tlačítkem Další."_s;
    return u"Kontrolované záznamy prvotní evidence jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s;
}

}  // namespace pelorn::forms_official
