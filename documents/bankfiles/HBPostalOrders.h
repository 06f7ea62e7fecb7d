#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

// The post office's file of realised postal orders of types A and A-V: per
// batch a summary record (the variable symbol of the post office's
// transfer and the postal fee) and the orders it collected.
namespace pelorn::documents::bankfiles {

struct THBPostalOrder {
    int Line = 0;
    QDate Datum;          // null when the record's date is no date
    QString PodaciCislo;  // posting number
    double Castka = 0.0;
    QString KS, VS, SS;  // digits, at most 10
    bool operator==(const THBPostalOrder&) const = default;
};

struct THBPostalBatch {
    int Line = 0;
    QString VarSym;         // as the record holds it (10 characters, not trimmed)
    double Poplatek = 0.0;  // the postal fee
    std::vector<THBPostalOrder> Orders;
    bool operator==(const THBPostalBatch&) const = default;
};

struct THBPostalFile {
    bool Ok = false;
    QString Message;  // the refusal; Line its 1-based line (0: the whole file)
    int Line = 0;
    std::vector<THBPostalBatch> Batches;
};

// Reads the file (windows-1250; lines ending in CR LF, LF or CR). An empty
// file, a first line that is no summary record, an amount or a symbol that
// cannot be read refuse the whole file; a bad date leaves the order without it.
THBPostalFile ParseHBPostalOrders(const QByteArray& bytes);

}  // namespace pelorn::documents::bankfiles
