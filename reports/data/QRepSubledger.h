#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
}

// The subledger items the year-end closing takes the opening subledger
// balances from: journal lines and opening subledger balances on the
// accounts kept with a subledger (Saldokontni).
namespace pelorn::reports {

struct TSubledgerItem {
    QDate KdyUcPripad;
    QString DoklRada, DoklCislo;
    int Klic = 0, Poradi = 0;
    QString Doklad, ParZnak, VarSym, Ucet, Text, Firma;
    double CelkemMD = 0.0, CelkemD = 0.0;
    QString TypUctu, NazevFirmy, KrestniJmeno, Prijmeni;
};

// What the subledger items are taken from.
struct TSubledgerRequest {
    QDate From, To;  // the journal lines' dates (null: open); To also bounds the opening balances
    // Journal lines of this kind are left out: the opening subledger
    // balances stand for them. Empty: none is.
    QString DruhPS;
    // Narrows the journal lines read (over the journal's columns, alias x);
    // empty: every line.
    db::SqlBuilder JournalCondition;
    // The items of the settled pairs instead of the open ones.
    bool Settled = false;
    // Pairs of partner and pairing mark instead of account and mark.
    bool ByPartner = false;
};

// The subledger items of the accounts kept with a subledger: each side of
// a journal line on such an account and each opening subledger balance,
// summed per document line (account, mark, variable symbol, document,
// series, key, number, date, partner). A pair is settled when its debit and
// credit sums are equal in whole hundredths. The journal's two sides and
// the opening balances are read in three steps of the step runner; a walk
// that is stopped answers false and leaves Items empty: a part of the items
// is never passed on as the whole. Ordered by account (by partner),
// pairing mark, date and document.
bool PrepareSubledgerItems(db::Database& database, const TSubledgerRequest& request,
                           std::vector<TSubledgerItem>& items);

// PrepareSubledgerItems by account for the year-end closing, the
// opening-balance kind read from the company's settings. False when the
// walk was stopped.
bool PrepareOpenSubledgerItems(db::Database& database, const QDate& from, const QDate& to, bool settled,
                               std::vector<TSubledgerItem>& items);

}  // namespace pelorn::reports
