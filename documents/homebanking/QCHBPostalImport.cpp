// The import of realised postal orders into the current bank statement.
#include "documents/homebanking/QCHBPostalImport.h"

#include "data/DataModUtils.h"
#include "documents/bankfiles/HBPostalOrders.h"
#include "documents/data/DataModC.h"
#include "documents/homebanking/QCHBItems.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QFile>
#include <QFileInfo>

namespace pelorn::documents::homebanking {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using db::SqlBuilder;

namespace {

// The mark by which an imported order is recognised later: it is stored as the item's note and
// compared whole with the notes of the statement. With another wording, orders imported earlier
// would no longer be found.
QString PostingNote(const QString& podaciCislo) { return u"Poukázka AV podací číslo %1"_s.arg(podaciCislo); }

}  // namespace

THBPostalImport::THBPostalImport(TdmC& module, THBImportUi& ui) : m_module(module), m_ui(ui) {}

// Each file is imported on its own: one that fails is reported with its name and the loop goes on
// to the next.
void THBPostalImport::ImportPostalOrders(const QString& doklRada, const QString& doklCislo, QString& importDir)
{
    // Reset before the first return, so a refused or cancelled run leaves both counts at 0.
    m_selected = m_processed = 0;
    // The import moves taBanka to the statement by Locate, so a record still being edited has to
    // be stored first.
    if (m_module.taBanka.Active() && m_module.taBanka.State() != TDataSetState::dsBrowse) {
        m_ui.Error(u"Není uložen naposled změněný záznam, uložte jej a spusťte import znovu"_s);
        return;
    }
    // Needed only for the series' settings, whose statement folder is offered first in the file
    // dialog.
    THBImport statements(m_module, m_ui);
    THBSeriesSettings settings;
    statements.GetRadaHBSettings(doklRada, settings);
    QString folder = FindSettingsFolder(settings.StatementFolder);
    if (folder.isEmpty())
        folder = importDir;
    const QStringList files = m_ui.ChooseFiles(folder, u"Všechny soubory (*)"_s);
    if (files.isEmpty())
        return;
    // Remembered as soon as files are chosen, even when none of them gets imported.
    importDir = QFileInfo(files.first()).absolutePath();
    m_selected = int(files.size());
    for (const QString& path : files) {
        QString error;
        // An empty error means the user has already been told that nothing matched; a second
        // message would only repeat it. Such a file still lowers the processed count: of 3 chosen
        // with one unmatched, 2 are reported.
        if (ImportPostalOrderFile(path, doklRada, doklCislo, error))
            ++m_processed;
        else if (!error.isEmpty())
            m_ui.Error(error + u"\r\n("_s + u"importovaný soubor"_s + u':' + QFileInfo(path).fileName() + u')');
    }
    m_ui.Info(u"Import ukončen, souborů: vybráno %1, zpracováno %2"_s.arg(m_selected).arg(m_processed));
}

// Parses the whole file before any table is touched, asks about orders already present, then binds
// the tables and writes all batches in one journal unit.
bool THBPostalImport::ImportPostalOrderFile(const QString& path, const QString& doklRada, const QString& doklCislo,
                                            QString& errorText)
{
    errorText.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errorText = u"Soubor %1 nelze číst: %2"_s.arg(QFileInfo(path).fileName(), f.errorString());
        return false;
    }
    const bankfiles::THBPostalFile file = bankfiles::ParseHBPostalOrders(f.readAll());
    if (!file.Ok) {
        // A line number of 0 or less means the message belongs to no particular line and goes out
        // without the prefix.
        errorText = file.Line > 0 ? u"řádek %1: %2"_s.arg(file.Line).arg(file.Message) : file.Message;
        return false;
    }
    TdmC& c = m_module;
    ledger::TdmL& l = *ledger::dmL;
    db::Database& database = *c.dbS();
    // Orders of the file the statement holds already: the user decides, No by default.
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(u"Poznamka"_s).raw(u" from "_s).ident(database.requireTable(u"CBANKAP.DB"_s));
        q.raw(u" where "_s).append(SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {doklRada, doklCislo}));
        QStringList notes;
        db::Statement st = database.prepare(q);
        while (st.next())
            notes << st.text(0);
        // Counts orders of the file, not items of the statement: with 5 orders in the file and 2
        // of their numbers among the notes, the question says 2.
        int known = 0;
        for (const bankfiles::THBPostalBatch& b : file.Batches)
            for (const bankfiles::THBPostalOrder& o : b.Orders)
                known += notes.contains(PostingNote(o.PodaciCislo)) ? 1 : 0;
        if (known > 0 &&
            !m_ui.ConfirmReimport(u"Výpis %1 obsahuje již %2 poukázek se stejnými podacími čísly jako soubor %3. "
                                  "Importovat soubor přesto znovu?"_s.arg(doklRada + doklCislo)
                                      .arg(known)
                                      .arg(QFileInfo(path).fileName()))) {
            errorText = u"Poukázky ze souboru byly již do výpisu %1 importovány, soubor nebyl importován."_s.arg(
                doklRada + doklCislo);
            return false;
        }
    }
    // Must live until the function returns, because its destructor undoes the bindings. While
    // bound, taBanka follows the series, which is why the Locate below needs only the document
    // number.
    detail::TStatementTables tables(c, doklRada);
    TFTable& h = c.taBanka;
    TFTable& p = c.taBankaP;
    if (!tables.Ready() || !h.Locate(u"DoklCislo"_s, doklCislo)) {
        errorText = u"Neexistující bankovní výpis %1"_s.arg(doklRada + doklCislo);
        return false;
    }
    const bool homeCurrency = detail::SeriesInHomeCurrency(doklRada);
    const QString feeKind = l.FirmaString(u"DruhProPostPoplatky"_s);
    int imported = 0;
    bool ok = true;
    {
        TdmC::TQuietScope quiet(c);
        try {
            TdmC::TJournalUnit unit(c);
            for (const bankfiles::THBPostalBatch& batch : file.Batches) {
                // A batch whose symbol no item of the statement carries is skipped together with
                // its orders, without an error.
                if (!p.Locate(u"VarSym"_s, batch.VarSym))
                    continue;
                // The transfer becomes the fee, through the item's rules.
                p.Edit();
                p.FieldByName(u"Castka"_s)->SetValue(batch.Poplatek);
                p.FieldByName(u"CastkaVlastni"_s)->SetValue(batch.Poplatek);
                p.FieldByName(u"Text"_s)->SetValue(u"Poplatek za poštovní služby"_s);
                // Must precede the posting mode, which ImportPostingMode derives from the kind now
                // in the record.
                p.FieldByName(u"Druh"_s)->SetValue(feeKind);
                // With its kind the fee is posted as an imported item would be.
                p.FieldByName(u"ZpusobUctovani"_s)->SetValue(detail::ImportPostingMode(p));
                // Read while the record is still the transfer: storing the orders appends new
                // items and moves the table away from it. The orders take this date as KdyUcPripad
                // and keep their own in DatumOdepsani.
                const QDate batchDate = p.FieldByName(u"KdyUcPripad"_s)->AsDate();
                data::PostWithoutConfirmation(p);
                for (const bankfiles::THBPostalOrder& o : batch.Orders) {
                    detail::TImportedItem item;
                    item.SmerPlatby = u"P"_s;
                    item.Castka = o.Castka;
                    item.VarSym = o.VS;
                    item.KonSym = o.KS;
                    item.SpecSym = o.SS;
                    item.Poznamka = PostingNote(o.PodaciCislo);
                    item.DatumOdepsani = o.Datum;
                    item.KdyUcPripad = batchDate;
                    // Without a batch argument each order is posted by itself. A fee of 50 with
                    // orders of 400 and 600 turns the transfer into an item of 50 and adds two
                    // items.
                    detail::StoreImportedItem(c, item, homeCurrency);
                    ++imported;
                }
            }
            // When no order was stored the unit ends without Commit, even if a transfer has
            // already been changed into a fee.
            if (imported > 0)
                unit.Commit();
        } catch (const std::exception& e) {
            ok = false;
            errorText = u"Chyba při importu "_s + u": "_s + QString::fromUtf8(e.what());
        }
        // An exception can leave the item half edited or appended. It is cancelled here, since the
        // refresh below passes over a table that is not in browse state.
        if (p.State() != TDataSetState::dsBrowse)
            p.Cancel();
    }
    // The open tables may still show rows of the uncommitted unit, so they are read again.
    if (!ok || imported == 0) {
        for (TFTable* t : {&h, &p, &c.taPZ, &c.taDenik, &l.taDoklRady})
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
        // errorText stays empty here, which tells the caller that the message has been shown.
        if (ok)
            m_ui.Info(u"Nenalezen soubor s odpovídajícím variabilním symbolem a částkou"_s);
        return false;
    }
    return true;
}

}  // namespace pelorn::documents::homebanking
