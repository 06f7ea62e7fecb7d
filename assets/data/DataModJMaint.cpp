// The data phase of the maintenance of the fixed assets: every asset's and
// every leased asset's stored totals rebuilt from their rows, each asset in
// a unit of its own, so that a cancel leaves every card either recounted or
// as it was.
#include "assets/data/DataModJ.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <functional>

namespace pelorn::assets {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMaintInitCaption = u"Inicializace údržby majetku"_s;
const QString kMaintMajetekCaption = u"Dlouhodobý majetek"_s;
const QString kMaintLeasingCaption = u"Leasingový majetek"_s;
const QString kMaintFinishCaption = u"Dokončení údržby majetku"_s;

// One step of the protocol: begun when made, ended when it goes; an
// exception of its work becomes a line of its errors.
class TMaintStep {
public:
    // The lists stay null unless BeginStep sets them, which is why Run tests m_errors before
    // appending to it.
    TMaintStep(admin::TUdrzbaItem* item, const QString& caption) : m_item(item)
    {
        QStringList* critical = nullptr;
        admin::BeginStep(item, caption, m_warnings, m_errors, critical);
    }
    // Copying is barred because each copy's destructor would call EndStep again for the same item.
    TMaintStep(const TMaintStep&) = delete;
    TMaintStep& operator=(const TMaintStep&) = delete;
    ~TMaintStep() { admin::EndStep(m_item); }
    // A std::exception from the work ends here, so the caller carries on after Run and must judge
    // by its own variables whether the work got to its end.
    void Run(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const std::exception& e) {
            if (m_errors)
                m_errors->append(admin::OneLine(admin::FailureText(e)));
        }
    }

private:
    admin::TUdrzbaItem* m_item;
    QStringList* m_warnings = nullptr;
    QStringList* m_errors = nullptr;
};

// The keys are read in full before a recount starts. The caller then knows the number of steps for
// its progress, and no select stays open while the same table is being updated.
QStringList Keys(db::Database& db, const QString& table)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"InvCislo"_s).raw(u" from "_s).ident(db.requireTable(table));
    q.raw(u" order by "_s).ident(u"InvCislo"_s);
    QStringList keys;
    db::Statement st = db.prepare(q);
    while (st.next())
        keys << st.text(0);
    return keys;
}

// The leased asset's stored totals read from its calendar and tax costs.
QVariantList LeasingTotals(db::Database& db, const QString& invCislo)
{
    const SqlBuilder ofAsset = SqlBuilder::equals({u"InvCislo"_s}, {invCislo});
    SqlBuilder q;
    QStringList parts;
    // Each amount is made 0 when null, since in SQL one null term would turn the whole instalment
    // into null. With Castka 1000, DPH 210 and the rest null, the instalment counts as 1210.
    for (const char* name :
         {"Castka", "DPH", "CastkaFinCin", "DPHFinCin", "CastkaPojisteni", "DPHPojisteni", "CastkaMimoDPH"})
        parts << u"coalesce(%1, 0)"_s.arg(db::quoteIdentifier(QString::fromLatin1(name)));
    const QString splatka = parts.join(u" + "_s);
    // Three instalments of 1210, two with DokladUct filled and one with DokladPZ filled, give 3,
    // 3630, 2420 and 1210. A null and an empty document number both count as not filled, and the
    // outer coalesce gives 0 for an asset without instalments.
    q.raw(u"select count(*), coalesce(sum("_s + splatka + u"), 0), coalesce(sum(case when "_s);
    q.ident(u"DokladUct"_s).raw(u" is not null and "_s).ident(u"DokladUct"_s).raw(u" <> '' then "_s + splatka);
    q.raw(u" else 0 end), 0), coalesce(sum(case when "_s).ident(u"DokladPZ"_s).raw(u" is not null and "_s);
    q.ident(u"DokladPZ"_s).raw(u" <> '' then "_s + splatka + u" else 0 end), 0) from "_s);
    q.ident(db.requireTable(u"JSPLKAL.DB"_s)).where(ofAsset);
    QVariantList totals;
    db::Statement st = db.prepare(q);
    // An aggregate select without grouping yields a row even when the asset has no instalments, so
    // the list still starts with four values.
    if (st.next())
        totals << st.integer(0) << st.real(1) << st.real(2) << st.real(3);
    SqlBuilder n;
    n.raw(u"select count(*) from "_s).ident(db.requireTable(u"JDANNAKL.DB"_s)).where(ofAsset);
    totals << db.scalar(n).toInt();
    return totals;
}

}  // namespace

void TdmJ::RunMaintenance() { MaintainData(admin::CurrentUdrzbaItem()); }

void TdmJ::MaintainData(admin::TUdrzbaItem* item)
{
    if (!item || !IsFirmaOpen())
        return;
    // Holds just the tables this run switched to batch mode, so that the finish step closes those
    // and leaves the others as they were.
    std::vector<TFTable*> batch;
    // The detail tables need not follow the cards and leased assets the
    // recounts walk; their links come back in the finish step.
    bool majetekLinked = false;
    bool leasingLinked = false;
    {
        TMaintStep step(item, kMaintInitCaption);
        admin::StartStepProgress(item, kMaintInitCaption, QString(), 1);
        step.Run([&] {
            // Each flag is set as soon as its own detach returns. If the second detach throws, the
            // first links are still known and the finish step restores them.
            majetekLinked = DetachMajetekDetails();
            leasingLinked = DetachLeasingDetails();
            for (TFTable* t : {&taPolozkyMaj, &taTechZhod, &taDanOdpisy, &taUcOdpisy, &taMajetek, &taSplatKal,
                               &taDanNakl, &taLeasing})
                if (t->Active() && t->OpenForBatch(true))
                    batch.push_back(t);
        });
        admin::StepProgress(item, kMaintInitCaption, QString());
    }
    // The finish step runs on every path.
    struct TFinish {
        // The work sits in a destructor so that it also follows an exception from the recounts. It
        // refers to batch, which must therefore be declared before finish, as locals are destroyed
        // in reverse order.
        TdmJ& module;
        admin::TUdrzbaItem* item;
        std::vector<TFTable*>& batch;
        bool majetekLinked;
        bool leasingLinked;
        ~TFinish()
        {
            TMaintStep step(item, kMaintFinishCaption);
            // Run keeps a std::exception from leaving the destructor, which would terminate the
            // program.
            step.Run([this] {
                for (TFTable* t : batch)
                    t->CloseForBatch();
                if (majetekLinked)
                    module.AttachMajetekDetails();
                if (leasingLinked)
                    module.AttachLeasingDetails();
                // The recounts write by SQL past the datasets, so the open cards have to be read
                // again to show the new totals.
                for (TFTable* t : {&module.taMajetek, &module.taLeasing})
                    if (t->Active())
                        t->Refresh();
            });
        }
    } finish{*this, item, batch, majetekLinked, leasingLinked};
    // Asked again before each recount, so that a stop during the first one can also skip the
    // second. The finish step follows either way.
    if (admin::CanContinueDataSteps(item))
        RecalcAllMajetek(item);
    if (admin::CanContinueDataSteps(item))
        RecalcAllLeasing(item);
}

// Returns true when every key was stored, and false after a cancel or an exception in the loop.
bool TdmJ::RecalcAllMajetek(admin::TUdrzbaItem* item)
{
    TMaintStep step(item, kMaintMajetekCaption);
    bool complete = false;
    step.Run([&] {
        db::Database& db = SharedDb();
        const QString table = db.requireTable(taMajetek.TableName());
        const QStringList keys = Keys(db, taMajetek.TableName());
        admin::StartStepProgress(item, kMaintMajetekCaption, QString(), static_cast<int>(keys.size()));
        for (const QString& inv : keys) {
            // The cancel is taken between two assets, before the next transaction begins, so the
            // assets already committed keep their new totals.
            if (admin::StepProgress(item, kMaintMajetekCaption, inv))
                return;
            auto tx = db.begin();
            // MajetekTotalsFields and MajetekTotalsValues are paired by position, so a change to
            // one needs the same change in the other.
            db.exec(SqlBuilder::update(table, MajetekTotalsFields(), MajetekTotalsValues(db, inv),
                                       SqlBuilder::equals({u"InvCislo"_s}, {inv})));
            tx.commit();
        }
        // Set before the key generators are synchronised, so a failure there is listed as an error
        // while the recount still counts as complete.
        complete = true;
        if (data::dmLsys) {
            data::dmLsys->SyncKeyGenerator(&taPolozkyMaj);
            data::dmLsys->SyncKeyGenerator(&taTechZhod);
        }
    });
    return complete;
}

bool TdmJ::RecalcAllLeasing(admin::TUdrzbaItem* item)
{
    TMaintStep step(item, kMaintLeasingCaption);
    bool complete = false;
    step.Run([&] {
        db::Database& db = SharedDb();
        const QString table = db.requireTable(taLeasing.TableName());
        const QStringList keys = Keys(db, taLeasing.TableName());
        admin::StartStepProgress(item, kMaintLeasingCaption, QString(), static_cast<int>(keys.size()));
        // The order must match the values of LeasingTotals: instalment count, their sum, the sum
        // with DokladUct, the sum with DokladPZ, and the count of tax costs.
        const QStringList fields{u"PocRecSplatKal"_s, u"SplatkyCelkem"_s, u"ZauctovanoCelkem"_s,
                                 u"PrenesenoDoPZCelkem"_s, u"PocRecDanNakl"_s};
        for (const QString& inv : keys) {
            if (admin::StepProgress(item, kMaintLeasingCaption, inv))
                return;
            auto tx = db.begin();
            db.exec(
                SqlBuilder::update(table, fields, LeasingTotals(db, inv), SqlBuilder::equals({u"InvCislo"_s}, {inv})));
            tx.commit();
        }
        complete = true;
    });
    return complete;
}

}  // namespace pelorn::assets
