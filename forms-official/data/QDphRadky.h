#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TBoFirma;
}
namespace pelorn::ledger {
class TdmL;
}

namespace pelorn::forms_official {

// One line of the VAT return: its code as the VAT types name it ("210",
// "32a"), the form value that receives its amount ("R210z") and the sum of
// the amounts added to it, kept exactly in whole hundredths.
struct TRadekPriznani {
    QString KodRadku;
    QString NazevHodnoty;
    std::int64_t Halere = 0;
    double Suma() const { return double(Halere) / 100.0; }
    // The sum rounded once to whole units, halves away from zero, in its
    // shortest form ("12500", "-380", "0").
    QString RoundedText() const;
};

// The lines of one list, ordered by code; codes compare as text regardless
// of case.
class TRadkyPriznani {
public:
    // Appends a line with the sum 0; a code the list holds is a logic_error.
    void AddLine(const QString& code, const QString& valueName);
    int Count() const { return int(m_lines.size()); }
    const TRadekPriznani& GetLine(int index) const { return m_lines.at(std::size_t(index)); }
    // The line of a code; null when the list has none.
    const TRadekPriznani* FindLine(const QString& code) const;
    // Adds the amount (its whole hundredths) to the line of the code; false
    // when the list has no such code.
    bool AddAmount(const QString& code, double amount);
    // The same with an amount in whole hundredths.
    bool AddHundredths(const QString& code, std::int64_t halere);

private:
    std::vector<TRadekPriznani> m_lines;
};

// An amount of the VAT records on a line code the version does not hold.
struct TUnknownLine {
    QString Kod;
    bool Dan = false;  // a tax amount, else a base
    std::int64_t Halere = 0;
    bool operator==(const TUnknownLine&) const = default;
};

// The three lists of the return of one version: the bases by RadekZaklad,
// the taxes by RadekDan and, for versions 13 and 14, the taxes of
// deductions in reduced amount (lines 310 to 370 of VAT types marked
// Kraceni).
struct TReturnLines {
    QString Version;
    TRadkyPriznani RadkyZaklad, RadkyDan, RadkyDanKraceni;
    // Set by ComputeLineSums: no amount landed on a line of the version.
    bool BezCastek = true;
    // Set by ComputeLineSums: the non-zero sums on codes the version does
    // not know, by kind and code; they are not in the return.
    std::vector<TUnknownLine> Unknown;
};

// One line per amount the return leaves out (TReturnLines::Unknown), for
// the computation page and the question before the return is made:
// "řádek 1, základ: 1 500,25", "řádek 1, daň: 285,05".
QStringList DescribeUnknownLines(const TReturnLines& lines);

// The empty lists of the version, with its codes and value names.
TReturnLines CreateReturnLines(const QString& version);

// Sums the VAT records of the work table into the lines: each record's
// amount in whole hundredths, summed per line code by the engine. Progress
// is asked before the sums are added to the lines (position 0) and after
// (position = count, the number of line codes met); when it answers false
// at the start nothing is added, and the answer is false.
bool ComputeLineSums(db::Database& work, TReturnLines& lines,
                     const std::function<bool(std::int64_t position, std::int64_t count)>& progress = {});

// The company's data the return's text carries: the open company's and its
// settings row's.
struct TVatReturnCompany {
    QString FU, DIC, Prijmeni, Jmeno, Titul;
    bool PravnickaOsoba = false;
    QString ObchJmeno, DodatekObJmena, Misto, PSC, Ulice, CisloPopisne, CisloOrientacni;
    QString ZastupceJmeno, ZastupcePrijmeni, ZastupcePostaveni;
    QString OKEC, OKEC1, PredmetPodnikaniHlavni, PredmetPodnikaniDalsi;
    QString Telefon, Fax;
};
TVatReturnCompany ReadVatReturnCompany(const data::TBoFirma& firma, const ledger::TdmL& ledger);

// Who compiled the return: the tax adviser's surname of the program
// settings when there is one, else the user's display name.
QString ReturnCompiledBy(const QString& adviserSurname, const QString& userDisplayName);

struct TVatReturnHead {
    QDate From, To;
    QDate Datum;  // the day the return is made
    QString Sestavil;
    TVatReturnCompany Firma;
};

// The form data text of the return, line by line: "[FormHead]", the
// definition of the version, "[Values]", the period (a calendar quarter as
// Ctvrtleti, else the month as Mesic), the company, R1 ("TRUE" when no
// amount landed on a line) and every line of the three lists, each rounded
// once to whole units. Line breaks inside a text value are escaped.
QStringList BuildReturnFormData(const TVatReturnHead& head, const TReturnLines& lines);

}  // namespace pelorn::forms_official
