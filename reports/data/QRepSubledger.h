#pragma once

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
};

// The subledger items dated From to To (a null bound: open), each line
// once for each side whose account is kept with a subledger; with Settled
// false those of the pairs of account and pairing mark whose debit and
// credit sums differ by 0.001 or more, with Settled true those of the
// other pairs. Ordered by account, pairing mark, date and document.
std::vector<TSubledgerItem> PrepareOpenSubledgerItems(db::Database& database, const QDate& from, const QDate& to,
                                                      bool settled);

}  // namespace pelorn::reports
