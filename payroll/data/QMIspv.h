#pragma once

#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TMemTable;
}

namespace pelorn::payroll {

// The data of the quarterly earnings survey (structure "2006"): the
// employer's record, one record per employee summed from the monthly wages
// and their detail rows from 1 January to the end of a quarter, the
// classification codes assigned per employee and kept between runs, and
// the survey's XML file.

// From 1 January of the year to the last day of the quarter (1 to 4); an
// invalid period for another quarter.
struct TIspvPeriod {
    QDate From;
    QDate To;
};
TIspvPeriod IspvPeriod(int rok, int ctvrtleti);

// The columns of the employee table (mtPrac), the employer table (mtFirma)
// and the kept codes (mtPracExt), in the survey's order; the table must be
// closed and without definitions.
void DefineIspvPracTable(dataset::TMemTable& table);
void DefineIspvFirmaTable(dataset::TMemTable& table);
void DefineIspvPracExtTable(dataset::TMemTable& table);

// The code lists: the file names (in the folder IspvCodeListDir) and the
// code column of each.
struct TIspvCodeList {
    QString FileName;
    QString CodeField;
};
const std::vector<TIspvCodeList>& IspvCodeLists();
// The folder "stats" of the program's resources.
QString IspvCodeListDir();
// Loads a code list (a header line naming the columns) into the table,
// emptied first; a missing file leaves it empty and answers false. A file
// that cannot be read raises its error.
bool LoadIspvCodeList(dataset::TMemTable& table, const QString& fileName);

// The kept codes' file "mtPracExt.csv" in the payroll's folder of other
// files (empty without a company).
QString IspvPracExtFile();
// Loads the kept codes (no header line) when the file exists; the table
// is emptied first.
void LoadIspvPracExt(dataset::TMemTable& ext, const QString& fileName);
// Refills the kept codes from the employee table's rows and saves them to
// the file; nothing happens when the employee table is empty. False when
// the file cannot be written.
bool SaveIspvPracExt(dataset::TMemTable& prac, dataset::TMemTable& ext, const QString& fileName);

// Gathers the employee table (emptied first) from the wages whose period
// date MzOb lies within the period, and their supplements, components,
// compensations and absences; each employee takes the kept codes of its
// row in Ext. The personal numbers of employees whose sex was set without
// a birth number go to NoBirthNumber. Refused without the right to run the
// survey (entity 5060); an engine failure raises, the table then empty.
dataset::TRefusal GatherIspvData(db::Database& company, const TIspvPeriod& period, const QString& ico,
                                 const QString& kodlj, dataset::TMemTable& ext, dataset::TMemTable& prac,
                                 QStringList* noBirthNumber = nullptr);

// The company's values the employer's record takes.
struct TIspvCompany {
    QString ICO;
    QString Nazev;
    QString Ulice;
    QString CisloDomu;
    QString Misto;
    QString PSC;
};
// The refusal of a postal code that is no five-digit number.
extern const QString kRefusalIspvPostalCode;
// The employer's record (the table emptied first) from the company, the
// local unit, the four codes and the two average counts (text; 0 for text
// that is no number, empty for an empty text). The postal code is taken
// without its blanks; a code that is then not five digits is refused,
// naming the company settings' field, and nothing is filled.
dataset::TRefusal FillIspvFirma(dataset::TMemTable& firma, const TIspvCompany& company, const QString& kodlj,
                                const QString& nuts4, const QString& okec, const QString& finkont,
                                const QString& ksmlouva, const QString& pocFyz, const QString& pocFyzP);

// The survey's namespace and schema document.
QString IspvNamespace();
// The XML text of the employer's record and the employee table in the
// survey's layout.
QString BuildIspvXml(dataset::TMemTable& firma, dataset::TMemTable& prac);

// The default file "ISPVData.xml" in the user's documents folder; a stored
// path whose folder exists is kept.
QString IspvFilePath(const QString& stored);
extern const QString kRefusalIspvFile;
// Writes the XML in windows-1250 (characters the code page lacks as
// character references) through a temporary file renamed when complete.
// Refused with "Chyba při zápisu do souboru %s" when it cannot be written,
// and without the right to run the survey; nothing is written then.
dataset::TRefusal SaveIspvFile(const QString& xml, const QString& fileName);

}  // namespace pelorn::payroll
