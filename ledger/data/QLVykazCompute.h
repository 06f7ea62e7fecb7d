#pragma once

#include "ledger/data/QLVykazy.h"

#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
class RecordLocks;
struct FieldDef;
}  // namespace pelorn::db

// The financial-statements engine: computes one statement of the company's
// LALGORIT over an account-state table (PrepareUcRozvrh) in the formula
// language of docs/statement-formulas.md.
namespace pelorn::ledger {

// The columns of a statement's rows: those of LALGORIT (VykazId, Radek,
// Spec, Tisk, Oznaceni, Text, Vzorec, Hodnota, MinulaHodnota), as a copy
// table holds them.
std::vector<db::FieldDef> VykazRowColumns();

struct TComputeVykazParams {
    QString VykazId;
    bool InThousands = false;  // values in whole thousands, else crowns and hundredths
    // The account-state table of the period, in Work (PrepareUcRozvrh).
    QString UcRozvrhTable;
    // When not empty: a table of this name is made in Work (dropping one of
    // that name first) with VykazRowColumns() and the statement's rows with
    // their new values, for the caller's run to read and to drop.
    QString CopyTable;
    // Store Hodnota and MinulaHodnota into the company's LALGORIT (one
    // transaction, under the statement's record lock).
    bool Store = true;
    // The record locks of this station; null: the company database's own
    // (Database::recordLocks(), none when the session has no lock owner).
    db::RecordLocks* Locks = nullptr;
};

struct TVykazRowResult {
    int Radek = 0;
    QString Spec;
    double Hodnota = 0;
    double MinulaHodnota = 0;
};

struct TComputeVykazResult {
    QString ErrorText;                  // empty on success
    std::vector<TVykazRowResult> Rows;  // by Radek and Spec; empty after a failure
};

// Computes the statement. False with ErrorText (and nothing made or
// stored) when the company has no rows of it ("Algoritmus %1 - %2 chybí v
// seznamu algoritmů výkazů firmy."), a formula does not parse (naming the
// statement, the row and the position), a formula names a row the
// statement lacks, rows refer to each other in a circle, a row of the
// statement is in edit on this station ("Výpočet algoritmu %1 nelze
// provést.\nUložte nejprve změněný záznam."), or another station holds the
// statement's lock or a row of it for longer than two seconds ("Záznam
// uzamčen uživatelem … (stanice …)."). Engine errors pass on.
bool ComputeVykaz(db::Database& company, db::Database& work, const TComputeVykazParams& params,
                  TComputeVykazResult& result);

// True for the statements whose previous-period values are computed on the
// state at the period's start (the balance sheets "RP…", "RZ…", "NR…").
bool IsBalanceSheetVykaz(const QString& vykazId);

// The record lock of a statement in LALGORIT's locks: the key is the
// statement id.
QString VykazLockKey(const QString& vykazId);

}  // namespace pelorn::ledger
