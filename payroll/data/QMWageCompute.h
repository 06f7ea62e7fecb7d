#pragma once

#include "payroll/data/QMFormulas.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

#include <optional>

namespace pelorn::db {
class Database;
class Statement;
}  // namespace pelorn::db
namespace pelorn::dataset {
class TDataSet;
}

// The computation of a monthly wage: from the stored values of a wage row
// and the facts of its period and employee, the wage for time, salary and
// piece work, the gross wage, the insurance, the tax with its credits and
// bonus, the net wage and the pay-out.
//
// Twelve stored fields follow a proposal: while the wage is edited, a
// stored value equal to the proposal remembered from the previous pass
// takes the new proposal; one the clerk typed over keeps its value and is
// marked where it differs. ComputeMzda is a pure function of its inputs;
// ReadMzdaVstup and ReadMzdaKontext read them (the record's fields, and
// bound queries of the company and the general registers).
namespace pelorn::payroll {

// The fields that follow a proposal, as stored values or as proposals.
struct TMzdaSledovane {
    double OdpracovaneD = 0, OdpracovaneH = 0, HodinovaMzdaH = 0, MesicniMzdaH = 0, ZaklZP = 0, ZPZa = 0, ZaklSP = 0,
           SPZa = 0, Dan = 0, NVZa = 0, NVDny = 0;
    QString TypDan;
    bool operator==(const TMzdaSledovane&) const = default;
};

// The stored values of a wage row the computation reads.
struct TMzdaVstup {
    int Rok = 0, Mesic = 0;
    QString Prac, Titul, KrestniJmeno, Prijmeni, Pojistovna, Odvod;
    double HodTarif = 0, MesTarif = 0, DnyVMes = 0, HodVMes = 0, UkolovaMzda = 0, Priplatky = 0, Nahrady = 0,
           Slozky = 0, ZdanitPrijem = 0, MMzPr = 0, NeodprPracDny = 0, FillDbl3 = 0, FillDbl4 = 0, NeprKalDny = 0,
           VylouceneDoby = 0, ZaklDanZv = 0, NezdCastky = 0, DanZvyh = 0, DanSleva = 0, RocniVyuct = 0, Zaloha = 0,
           Srazky = 0, Neodpr = 0, Davky = 0, NaUcet = 0;
    double PPSHrubaMzda = 0, PPSZaklZP = 0, PPSZPZa = 0, PPSZaklSP = 0, PPSSPZa = 0;
    int PPSKlicMzdy = 0, FillInt1 = 0;
    bool NVOdvZa = false;
    std::optional<bool> Prohlaseni;  // empty: not filled in
    TMzdaSledovane Ulozene;          // the stored values of the fields that follow
};

// The facts of the wage's period and employee.
struct TMzdaKontext {
    // The yearly parameters of the first day of the month (rates, minimum
    // base, tax table, bonus limits); Platne false when no row is valid.
    TMzdParametry ParMesice;
    // Of 1 January: the withholding limit and the minimum base of the bonus
    // income test.
    double SrazkovaDanLedna = 0, ZDRMinZakladLedna = 0;
    // The year's tax bands as the tax table holds them.
    QList<TZalohaBracket> Pasma;
    TOdvodKody Odvod;
    double KalDny = 0;       // calendar days of the planning calendar's month
    double HodinyDenne = 0;  // the employee's hours per day
    TRocniZaklad RocniZP, RocniSP;
    QString NazevPojist, NazevMesice, NazevOdvodu;
};

// How the pass runs: in edit (edit, insert or set-key state) the stored
// fields follow, and from 2008 the yearly caps take the bases the record
// had when its edit began.
struct TMzdaRezim {
    bool Editace = false;
    double EditStartZaklZP = 0, EditStartZaklSP = 0;
};

// The results of one pass: the stored values after the follows, the new
// proposals, and every calculated figure, mark and text.
struct TMzdaVypocet {
    // Navrhy: the proposals to remember; CaNavrhy: those shown (0 or empty
    // for the steps a wage without a period skips).
    TMzdaSledovane Ulozene, Navrhy, CaNavrhy;
    double CaMesicniPrumer = 0, CaHodMzda = 0, CaMesMzda = 0, CaUkolMzda = 0, CaCelMzdaHMU = 0, CaHrubaMzda = 0;
    double CaZPSazbaZa = 0, CaZPSazbaPo = 0, CaZPSazba = 0, CaSPSazbaZa = 0, CaSPSazbaPo = 0;
    double CaNvZaklPr = 0, CaZPCelkem = 0, CaSPPoPr = 0;
    double CaZakladDane = 0, CaZaklDanSn = 0, CaZakladRound = 0, CaDanSlevaDeti = 0, CaDanBonus = 0;
    double CaCistaMzda = 0, CaSrazkyCel = 0, CaVyplata = 0, CaDobirka = 0, CaVHotovosti = 0, CaDluh = 0;
    QString CaNazevDane;
    QString CaNesouladNVZa, CaNVDnyNesoulad, CaNesouladZaklZPZP, CaNesouladZaklZP, CaNesouladZP, CaNesouladZaklSPSP,
        CaNesouladZaklSP, CaNesouladSP, CaNesouladDanTyp, CaNesouladDan, CaNesouladTypDane;
    QString CaJmeno, CaNazevPojist, CaNazevMesice, CaNazevOdvodu;
};

// One computation pass. posledni: the proposals remembered from the
// previous pass (the follow rule compares the stored values with them,
// exactly).
TMzdaVypocet ComputeMzda(const TMzdaVstup& vstup, const TMzdaKontext& kontext, const TMzdaSledovane& posledni,
                         const TMzdaRezim& rezim);

// The fields of MMZDY the pass reads.
const QStringList& MzdaVstupPole();
// The values of the current record of a dataset over MMZDY (a field the
// dataset lacks reads 0 or empty).
TMzdaVstup ReadMzdaVstup(const dataset::TDataSet& mzda);
// The same from the current row of a statement over MMZDY, the columns
// found by name once: Read takes Given values in place of the row's own for
// the fields named there (values about to be stored with the wage).
class TMzdaVstupReader {
public:
    explicit TMzdaVstupReader(const db::Statement& row);
    TMzdaVstup Read(const db::Statement& row, const std::vector<std::pair<QString, QVariant>>& given = {}) const;

private:
    QHash<QString, int> m_columns;
};
// The facts of the wage's period and employee, each read by a bound query.
TMzdaKontext ReadMzdaKontext(db::Database& company, const TMzdaVstup& vstup);
// The part that depends on the period alone (parameters, tax bands,
// planning-calendar month), and the part of the employee, category and
// insurer; ReadMzdaKontext is both.
TMzdaKontext ReadMzdaKontextObdobi(db::Database& company, int rok, int mesic);
void ReadMzdaKontextZamest(db::Database& company, const TMzdaVstup& vstup, TMzdaKontext& kontext);
// The pieces of the employee's part, each of one key.
struct TMzdaOdvod {
    TOdvodKody Kody;
    QString Nazev;
};
struct TMzdaPrac {
    double HodinyDenne = 0;
    TRocniZaklad RocniZP, RocniSP;
};
TMzdaOdvod ReadMzdaOdvod(db::Database& company, const QString& odvod);
TMzdaPrac ReadMzdaPrac(db::Database& company, const QString& prac, int rok);
// The same of every employee for the year, by one query of the employees
// and one of the year's bases.
std::map<QString, TMzdaPrac> ReadMzdaPracRoku(db::Database& company, int rok);
void SetMzdaKontextZamest(const TMzdaOdvod& odvod, const QString& nazevPojist, const TMzdaPrac& prac,
                          TMzdaKontext& kontext);

}  // namespace pelorn::payroll
