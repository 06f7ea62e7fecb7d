#pragma once

#include "warehouse/data/DataModSSklad.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace pelorn::warehouse {

// Reads one field of a record by name (a dataset's current record or a row
// of a statement); a Null comes back as an invalid or null QVariant.
using TSFieldReader = std::function<QVariant(const QString& field)>;

// The header values of a stock document that its lines' movements carry.
struct TSklOperHeaderValues {
    QString DokladS, Agenda, TypDokladu, Sklad, Faktura;
    QDate KdyUskutUP;
    bool Stornovano = false;
    QString Firma, FirmaNazev, FirmaOddeleni, FirmaJmeno, FirmaUlice, FirmaPSC, FirmaMisto, FirmaStat, FirmaICO,
        FirmaDIC;

    static TSklOperHeaderValues Read(const TSFieldReader& field);
};

// The values of one line of a stock document that its movements are made of.
struct TSklOperLineValues {
    QString DoklSRada, DoklSCislo;
    int Klic = 0, KlicSkladP = 0;
    QString Sklad, PolozkaSkladu, Text, TypPolozky, Jednotka, Pohyb, NazevPohybu, UcetMD, UcetDal, Stredisko, Vykon,
        Zakazka, Poznamka;
    bool MnozstviNull = true;  // an inventory line not counted yet
    double Mnozstvi = 0.0, ZaklJednVJedn = 1.0, JednCena = 0.0, AditMnozstvi = 0.0, PCMnozstvi = 0.0;
    bool Prijem = false, PocStav = false, Prevod = false, Inventura = false, Odepisovat = false;
    bool Uctovano = false;
    // The line's own cancellation mark where it is not its document's (a
    // line loaded from an order keeps the order item's); empty: the
    // document's. Its movements carry the document's.
    std::optional<bool> Stornovano;
    QString DokladUctA;
    QDate DatumUctA;
    // The receipt half of a transfer.
    QString SkladP, PolozkaSkladuP, TextP, JednotkaP, PohybP, StrediskoP, VykonP, ZakazkaP;
    double MnozstviP = 0.0, ZaklJednVJednP = 1.0, JednCenaP = 0.0;

    static TSklOperLineValues Read(const TSFieldReader& field);
    // The base quantity the line takes out of its item (positive for an
    // issue), 0 for a line that moves no stock or takes nothing out.
    double IssuedBaseQuantity(const TSklOperHeaderValues& header) const;
};

// The movements one line of a stock document gives: the rows in the order
// they are written (a transfer's issue first), and for an inventory line
// counted equal to its book quantity the mark that a movement written
// earlier goes. A transfer line without a target item code receives the
// same item code into the header's warehouse, which is created there first.
struct TSklOperMovements {
    std::vector<TSPohybRow> Rows;
    bool RemoveEarlier = false;
    QString CreateInSklad;  // the warehouse the source item is copied into; empty: none
};

}  // namespace pelorn::warehouse
