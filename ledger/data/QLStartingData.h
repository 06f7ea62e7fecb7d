#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace pelorn::db {
class Database;
}

// The starting data of a new company: what a company needs on its first day
// to be ready to book, per kind of bookkeeping and opening year.
//
// The data are UTF-8 CSV files carried in the program's resources
// (":/starting/<table>.csv": a header line of field names, comma-separated,
// double quotes around values that hold a comma). Every file starts with two
// selecting columns: "Pro", the kinds of bookkeeping a row is for ("*" all,
// otherwise the kind letters, "PNRV" double entry, "JC" single entry, "H" a
// household), and "Roky", the opening years it is for (empty: every year).
// The other columns are fields of the table the file is named after.
//
// Contents (Czech law and practice of 2007 and 2008):
// - double entry: the synthetic accounts of the chart for entrepreneurs with
//   their types and flags, the account classes 0 to 7, kinds of posting with
//   their accounts, VAT types with their VAT accounts, and the financial
//   statements of entrepreneurs ("P") in the layouts of 2008 with their
//   formulas over that chart;
// - single entry and household: the money-journal columns (groups of
//   receipts and expenses for a household) and the kinds with their column;
// - the VAT types with the lines of the VAT return (not for a household);
// - currencies, document series of every agenda, the agendas, and the
//   company settings row.
// The file "RadkyDPH.csv" lists the lines of the VAT return the VAT types
// may name; it fills no table.
namespace pelorn::ledger {

// The data follow the law of the newest year (2008); the years before it
// whose data differ (2007: the entrepreneur's own insurance still a tax
// expense, the currency rates of its start) have an image of their own.
// Every other opening year takes the kind's own image with the newest data.
const QList<int>& StartingDataYears();
int StartingDataNewestYear();
// One kind of bookkeeping per image folder: "J" (the common image), "C",
// "P", "N", "R" (also "V") and "H" (also every unknown kind).
const QStringList& StartingDataKinds();

struct TStartingRow {
    QStringList fields;
    QVariantList values;
};

// The rows of one table: its file name as the table creators spell it and
// whether it lives in the local part ("LDATA/L") of a company.
struct TStartingTable {
    QString tableName;
    bool local = false;
    std::vector<TStartingRow> rows;
};

// The starting tables of a kind of bookkeeping (TypOrganizace) for an
// opening year (0 or a year without an image of its own: the newest data).
// Values are typed as their fields store them; amount fields start at 0.
// Raises pelorn::Exception for a malformed or missing file.
std::vector<TStartingTable> StartingData(const QString& kind, int year);

// The lines of the VAT return that VAT types may name ("1", "40", ...).
QStringList VatReturnLines();

// The inconsistencies of the starting data of a kind and year, one Czech
// message each; empty when consistent: one settings row; every account
// named by kinds, VAT types, series and the settings row is in the chart
// (double entry) or no account is named at all (no chart); every kind's VAT
// type, column and every settings kind exists; every VAT-return line is a
// line of the return; series agendas and currencies exist; codes are known.
QStringList CheckStartingData(const QString& kind, int year);

// Writes the starting data of a kind and year into a company's databases
// (local may be null: the agendas are then not written), one transaction
// each. With replace the starting tables are emptied first; without it a
// table that holds rows is left as it is. Answers the rows written. Engine
// errors reach the caller.
int FillStartingData(db::Database& shared, db::Database* local, const QString& kind, int year, bool replace);

// Lays the starting data into the new-company images, after the reference
// build made the common image (NewFirmaCommonImageDir, with its shared and
// local databases):
// - every kind other than "J" gets its own image (NewFirmaImageDir, the
//   newest data) and one per year of StartingDataYears and for the newest
//   year (NewFirmaYearImageDir), each a copy of the common shared database
//   with that kind's and year's data (the years found there are the years
//   a new company may open its books in);
// - single-entry "J", whose image is the common one, gets its year images
//   and the newest data in the common image itself, and the common local
//   database gets the agendas.
// An image that exists keeps its rows: only starting tables without rows
// are filled. A new image is completed beside its place and then moved
// there, so a build that fails leaves no half-filled image behind.
// Raises pelorn::Exception "Počáteční data nových firem nelze připravit."
// with the inconsistencies, before anything is written, when the data do
// not agree; and when the common image is missing or a copy cannot be made.
void BuildStartingDataImages();

}  // namespace pelorn::ledger
