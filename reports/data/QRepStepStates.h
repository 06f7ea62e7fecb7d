#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}

// What a walk of a data-preparation routine keeps between its steps (the
// step runner calls the step once per row; the state lives in the routine
// for the length of the walk). The states own nothing: the routine that
// made the datasets frees them. Routines of one family with a state of
// their own declare it beside their routine.
namespace pelorn::reports {

// A walk that builds a named work table row by row. DataSet1 is the dataset
// whose rows the step walks; the others hold, as the routine decides, the
// report's query or a lookup dataset. The step's INSERTs are bound
// statements on the work database (ReportWorkDatabase()).
struct TSRepNazevSouboru {
    dataset::TDataSet* DataSet1 = nullptr;  // not owned
    dataset::TDataSet* DataSet2 = nullptr;  // not owned
    dataset::TDataSet* DataSet3 = nullptr;  // not owned
    dataset::TDataSet* DataSet4 = nullptr;  // not owned
    QString FileName;                       // the work table
    TrppInfo Info;                          // a copy of the run record, taken before the walk
};

// A walk of the data-check reports (and of others that need its slots):
// for each row the step clears Errors and Warnings, lets the data module's
// check fill them and stores them with InsertCheckMessages into the check
// table FileName of the work database Query.
struct TSRepKontData {
    dataset::TDataSet* DataSet1 = nullptr;  // not owned
    dataset::TDataSet* DataSet2 = nullptr;  // not owned
    dataset::TDataSet* DataSet3 = nullptr;  // not owned
    db::Database* Query = nullptr;          // not owned; where the step's INSERTs run
    dataset::TDataSet* DataSet5 = nullptr;  // not owned
    QString FileName;                       // the check table
    QString Text1;
    QStringList Errors;
    QStringList Warnings;
    QDateTime TimeStamp;
    QString Text2;
    QString Text3;
    TrppInfo Info;  // a copy of the run record, taken before the walk
};

// The document a checked row stands for, as the check table shows it.
struct TCheckedDocument {
    QString Doklad;
    QDate Datum;
    QString DoklRada, DokladS, VarSym, FirmaNazev, Text;
    double Castka = 0.0;
};

// Stores the messages of the current row into the check table: every error
// as "Ch", then every warning as "V", each with the document's values.
// Answers the number of rows written.
int InsertCheckMessages(const TSRepKontData& data, const TCheckedDocument& document);

// The missing-numbers walk: the numbered rows in number order (series and
// number; a text that is no number read as 0 and left out), the row the
// walk stands on, the numbers found missing, the fields it reads and the
// last number seen.
struct TSRepOdDo {
    std::vector<std::pair<QString, std::int64_t>> Source;
    size_t Current = 0;
    std::vector<std::int64_t> Missing;
    QString NumberField;
    QString SeriesField;
    std::int64_t LastNumber = 0;
};

}  // namespace pelorn::reports
