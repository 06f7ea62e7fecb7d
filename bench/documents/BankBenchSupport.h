#pragma once

// The company the bank statement benchmarks share: a double-entry company
// with the chart of 500 accounts, the kind "PR", the statement series "BU"
// (the rules) and "BS" (the floor) of the account 100001, the invoice
// series "FV" and 10,000 open receivables of 1,210 each with the variable
// symbols 8000001 to 8010000; the ledger and the documents modules open on
// it.
#include "documents/data/DataModC.h"

#include "bench/BenchCompany.h"
#include "bench/ledger/BenchChart.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <initializer_list>
#include <memory>

namespace pelorn::bench {

constexpr int kBankReceivables = 10000;

struct TBankCompany : TBenchCompany {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;

    ~TBankCompany()
    {
        dmC.reset();
        dmL.reset();
        dmLsys.reset();
        data::SetCurrentFirma(nullptr);
    }

    // The tables and rows of the shared database, opened before; the
    // statement series start at `nextNumber`.
    void FillStatementCompany(const QString& nextNumber)
    {
        using namespace Qt::Literals::StringLiterals;
        db::Database& s = *shared;
        tables::MakeTablesL(s);
        tables::MakeTablesC(s);
        fillChart(s);
        Insert(s, u"LDRUHY.DB"_s, {u"Druh"_s, u"SmerPlatby"_s, u"UcetMD"_s, u"UcetD"_s},
               {u"PR"_s, u"P"_s, u"100001"_s, u"110001"_s});
        for (const char* rada : {"BU", "BS"})
            Insert(s, u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"Ucet"_s},
                   {QString::fromLatin1(rada), u"Banka"_s, nextNumber, u"B"_s, u"100001"_s});
        Insert(s, u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
               {u"FV"_s, u"Faktury"_s, u"1"_s, u"PZ"_s});
        db::Transaction tx(s);
        for (int i = 1; i <= kBankReceivables; ++i)
            s.queue(db::SqlBuilder::insert(
                s.requireTable(u"CPZ.DB"_s),
                {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
                 u"VarSym"_s, u"Text"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s, u"UhrazVlastni"_s, u"Zalohy"_s,
                 u"ZalohyVlastni"_s, u"Mena"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s},
                {u"FV"_s, QString::number(i), u"FV"_s + QString::number(i), u"PZ"_s, u"P"_s, u"F"_s,
                 QString::number(8000000 + i), u"Prodej"_s, 1210.0, 1210.0, 0.0, 0.0, 0.0, 0.0, u"CZK"_s, u"PR"_s,
                 u"110001"_s, u"160001"_s}));
        tx.commit();
    }

    // The company made the current one, the user given full rights to the
    // entities, the modules open on it in CZK with automatic posting.
    void OpenModules(std::initializer_list<int> entities)
    {
        using namespace Qt::Literals::StringLiterals;
        firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(firma.get());
        data::CurrentUser->SetFirmaAccess(firma->ID(), true);
        for (int firmaId : {data::FirmaAll, firma->ID()})
            for (int entity : entities) {
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
                data::CurrentUser->SetRight(firmaId, entity, true, 260);
            }
        QString error;
        // The key generators of the items, as the program has them open.
        dmLsys = std::make_unique<data::TdmLsys>();
        dmLsys->OpenData(local.get(), shared.get(), false, error);
        dmL = std::make_unique<ledger::TdmL>();
        dmL->OpenData(local.get(), shared.get(), false, error);
        dmL->SetFirmaKind(u"P"_s);
        shared->exec(db::SqlBuilder::update(shared->requireTable(u"LFIRMA.DB"_s), {u"Mena"_s, u"ImplZpusobUctovani"_s},
                                            {u"CZK"_s, u"A"_s}));
        dmL->taFirma.Refresh();
        dmC = std::make_unique<documents::TdmC>();
        dmC->OpenData(local.get(), shared.get(), false, error);
        dmC->SetTableConfirmations(false, false);
    }
};

}  // namespace pelorn::bench
