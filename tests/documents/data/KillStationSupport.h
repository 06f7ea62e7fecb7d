#pragma once

#include "documents/data/DataModC.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"

#include <cstdlib>
#include <memory>

namespace pelorn::documents::test {

// A station in a child process of a kill test: the company the parent's
// variables name (PELORN_KILL_LOCAL, PELORN_KILL_SHARED or
// PELORN_KILL_SCHEMA on PELORN_TEST_PG), a double-entry VAT payer with the
// ledger and the documents modules open and the rights of the documents
// agendas. A station that cannot begin ends with 2.
struct TKillStation {
    db::Database Local{QStringLiteral("PelornLL")};
    db::Database Shared{QStringLiteral("PelornLS")};
    std::unique_ptr<data::TBoFirma> Firma;
    ledger::TdmL* Ledger = nullptr;
    TdmC* Documents = nullptr;

    // Opens it; with SettingsRight also the right to change the company
    // settings; LockOwner names the station's record locks when set.
    void Open(bool settingsRight, const db::LockOwner* lockOwner = nullptr)
    {
        data::CreateDataGlobals();
        try {
            Local.setPath(qEnvironmentVariable("PELORN_KILL_LOCAL"));
            Local.open();
            if (qEnvironmentVariableIsSet("PELORN_KILL_SCHEMA"))
                Shared.setServer(qEnvironmentVariable("PELORN_TEST_PG"), qEnvironmentVariable("PELORN_KILL_SCHEMA"));
            else
                Shared.setPath(qEnvironmentVariable("PELORN_KILL_SHARED"));
            Shared.open();
            if (lockOwner)
                Shared.setRecordLockOwner(*lockOwner);
            Firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
            Firma->SetPlatDPH(true);
            data::SetCurrentFirma(Firma.get());
            data::CurrentUser->SetFirmaAccess(Firma->ID(), true);
            for (int firmaId : {data::FirmaAll, Firma->ID()}) {
                for (int entity : {1050, 1070, 1010})
                    data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
                if (settingsRight)
                    data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
            }
            Ledger = new ledger::TdmL();
            QString error;
            if (!Ledger->OpenData(&Local, &Shared, false, error))
                std::_Exit(2);
            Ledger->SetFirmaKind(QStringLiteral("P"));
            Documents = new TdmC();
            if (!Documents->OpenData(&Local, &Shared, false, error))
                std::_Exit(2);
        } catch (const std::exception&) {
            std::_Exit(2);
        }
    }
};

}  // namespace pelorn::documents::test
