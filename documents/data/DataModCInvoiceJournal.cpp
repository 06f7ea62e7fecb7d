// The journal as the invoice posting of the invoicing module writes it:
// every line through the posting core, the turnovers in the unit of the save
// under way, and the maintenance's batch writes without turnovers.
#include "documents/data/DataModC.h"
#include "documents/data/QCPaymentRules.h"

#include "admin/data/QGUdrzbaItem.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/SaveUnit.h"
#include "invoicing/data/QSInvoicePosting.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::documents {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

class TCoreInvoiceJournal : public invoicing::TInvoiceJournal {
public:
    explicit TCoreInvoiceJournal(TdmC& module) : m_module(module) {}

    // Inside a save's unit the refusal is raised (the window shows it);
    // a command outside one shows it and answers true.
    bool JournalBusy() override
    {
        const dataset::TRefusal refusal = m_module.JournalUnsavedRefusal();
        if (!refusal)
            return false;
        if (dataset::TSaveUnit::Current())
            refusal.Raise();
        MsgBoxError(QString(), refusal.Message());
        return true;
    }

    void Replace(const invoicing::TInvoiceJournalDocument& doc,
                 const std::vector<invoicing::TPostingEntry>& entries) override
    {
        // One journal unit: the removals, the lines and every turnover they
        // move commit together; a failure reaches the caller.
        TdmC::TJournalUnit unit(m_module);
        Unpost(doc.OldRada, doc.OldCislo);
        if (doc.OldRada != doc.DoklSRada || doc.OldCislo != doc.DoklSCislo)
            Unpost(doc.DoklSRada, doc.DoklSCislo);
        for (const invoicing::TPostingEntry& e : entries)
            Check(m_module.PostDocumentToJournal(Posting(doc, e, false)));
        unit.Commit();
    }

    void Remove(const QString& doklRada, const QString& doklCislo) override
    {
        TdmC::TJournalUnit unit(m_module);
        Unpost(doklRada, doklCislo);
        unit.Commit();
    }

    void RemoveBatch(const QString& doklRada, const QString& doklCislo) override
    {
        db::Database& database = *m_module.dbS();
        database.exec(SqlBuilder::remove(
            database.requireTable(u"CDENIK.DB"_s),
            SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {Str(doklRada), Str(doklCislo), 0})));
    }

    void RemoveBatchOf(const QString& headerTable, const SqlBuilder& headerCondition) override
    {
        db::Database& database = *m_module.dbS();
        SqlBuilder q;
        q.raw(u"delete from "_s).ident(database.requireTable(u"CDENIK.DB"_s)).raw(u" where "_s).ident(u"Klic"_s);
        q.raw(u" = 0 and ("_s).ident(u"DoklRada"_s).raw(u", "_s).ident(u"DoklCislo"_s).raw(u") in (select "_s);
        q.ident(u"DoklSRada"_s).raw(u", "_s).ident(u"DoklSCislo"_s).raw(u" from "_s).ident(headerTable);
        q.raw(u" where "_s).append(headerCondition).raw(u")"_s);
        database.exec(q);
    }

    void AppendBatch(const invoicing::TInvoiceJournalDocument& doc,
                     const std::vector<invoicing::TPostingEntry>& entries) override
    {
        for (const invoicing::TPostingEntry& e : entries)
            Check(m_module.PostDocumentToJournal(Posting(doc, e, true)));
    }

    void AppendBatchMany(const std::vector<TBatchInvoice>& invoices) override
    {
        // A journal unit queues the rows; the batch entries move no turnover.
        TdmC::TJournalUnit unit(m_module);
        for (const auto& [doc, entries] : invoices)
            for (const invoicing::TPostingEntry& e : entries)
                Check(m_module.PostDocumentToJournal(Posting(doc, e, true)));
        unit.Commit();
    }

    void Append(const invoicing::TInvoiceJournalDocument& doc,
                const std::vector<invoicing::TPostingEntry>& entries) override
    {
        TdmC::TJournalUnit unit(m_module);
        for (const invoicing::TPostingEntry& e : entries)
            Check(m_module.PostDocumentToJournal(Posting(doc, e, false)));
        unit.Commit();
    }

    void AfterRepost(admin::TUdrzbaItem* item) override
    {
        // The accounting data phase of the run recounts after every module.
        if (!item || item->Options.ModuleC || !m_module.IsFirmaOpen())
            return;
        TdmC::TMaintenanceScope scope(m_module, item);
        if (scope.Prepared())
            m_module.RecalcJournalTotals(item, m_module.JournalSettings());
    }

private:
    static QVariant Str(const QString& text)
    {
        if (text.isEmpty())
            return {};
        return text;
    }

    void Unpost(const QString& doklRada, const QString& doklCislo)
    {
        Check(m_module.UnpostDocumentFromJournal(doklRada, doklCislo, 0, true, 0));
    }

    // A posting the core did not write fails the invoice's posting with the
    // core's reason where it gives one, else with the text of a posting
    // that could not be made.
    void Check(TPostResult result) const
    {
        if (result == TPostResult::Written)
            return;
        const QString reason = result == TPostResult::Refused ? m_module.LastPostRefusal() : QString();
        throw std::runtime_error((reason.isEmpty() ? payments::kPostingFailed : reason).toStdString());
    }

    static TJournalPosting Posting(const invoicing::TInvoiceJournalDocument& doc, const invoicing::TPostingEntry& e,
                                   bool batch)
    {
        TJournalPosting p;
        p.OldDoklRada = p.DoklRada = doc.DoklSRada;
        p.OldDoklCislo = p.DoklCislo = doc.DoklSCislo;
        p.KdyUcPripad = doc.KdyUskutUP;
        p.Agenda = doc.Agenda;
        p.Doklad = doc.DokladS;
        p.TypDokladuS = doc.TypDokladu;
        p.VarSym = doc.VarSym;
        p.ParZnak = doc.ParZnak;
        p.SmerPlatby = doc.SmerPlatby;
        p.Firma = doc.Firma;
        p.Stredisko = doc.Stredisko;
        p.Vykon = doc.Vykon;
        p.Zakazka = doc.Zakazka;
        p.Poznamka = doc.Poznamka;
        p.Text = e.Text;
        p.Druh = e.Druh;
        p.Celkem = e.Amount;
        p.WithVatLines = e.WithVat;
        p.UcetMD = e.UcetMD;
        p.UcetD = e.UcetD;
        p.TypDPH = e.TypDPH;
        p.DPHz = e.DPHz;
        p.DPHs = e.DPHs;
        p.BatchMode = batch;
        // The lines were removed as a whole before: only the line itself.
        p.DeleteAllLines = false;
        p.Poradi = e.Poradi;
        return p;
    }

public:
    TdmC& Module() const { return m_module; }

private:
    TdmC& m_module;
};

}  // namespace

void InstallInvoiceJournal(TdmC& module, bool install)
{
    static std::unique_ptr<TCoreInvoiceJournal> s_journal;
    if (install) {
        if (invoicing::InvoiceJournal())
            return;
        s_journal = std::make_unique<TCoreInvoiceJournal>(module);
        invoicing::SetInvoiceJournal(s_journal.get());
        return;
    }
    if (s_journal && &s_journal->Module() == &module && invoicing::InvoiceJournal() == s_journal.get()) {
        invoicing::SetInvoiceJournal(nullptr);
        s_journal.reset();
    }
}

}  // namespace pelorn::documents
