#pragma once

#include "documents/data/DataModC.h"

#include "data/KillLoopSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"

#include "platform/db/RecordLock.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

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
            data::test::OpenStationDatabases(Local, Shared);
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

// The parent's loop of a kill test: Kills + 1 stations started by Start
// (seed, hold file or empty), the first killed where it holds inside a unit
// (it creates the hold file there), the others after a random time of
// MinMs to MaxMs; after each kill Check runs and the dead station's record
// locks (station "ST9") must be gone once the next one looks. Stops at the
// first failure.
inline void KillStationsAndCheck(db::Database& shared, int kills, const QString& holdFile, int minMs, int maxMs,
                                 const std::function<pid_t(int seed, const QString& holdFile)>& start,
                                 const std::function<void()>& check)
{
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill <= kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        const bool hold = kill == 0;
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        QFile::remove(holdFile);
        const pid_t station = start(seed, hold ? holdFile : QString());
        ASSERT_GT(station, 0);
        if (hold) {
            for (int i = 0; i < 1200 && !QFile::exists(holdFile); ++i)
                QThread::msleep(50);
            ASSERT_TRUE(QFile::exists(holdFile)) << "the station never reached the hold";
        } else {
            QThread::msleep(std::uniform_int_distribution<int>(minMs, maxMs)(rng));
        }
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        check();
        db::RecordLocks::clearDeadHolders(shared);
        db::RecordLocks observer(shared, {QStringLiteral("Kontrola"), QStringLiteral("ST1"), 1});
        for (const db::LockInfo& lock : observer.locks())
            EXPECT_NE(lock.station, QStringLiteral("ST9"))
                << lock.table.toStdString() << " " << lock.recordKey.toStdString();
        if (::testing::Test::HasFailure())
            return;
    }
}

}  // namespace pelorn::documents::test
