#pragma once

#include "warehouse/data/WarehouseTestSupport.h"

#include <QDate>

namespace pelorn::warehouse::test {

// The key of a price-list item (SCENIK.DB).
inline const QStringList kItemKey = {QStringLiteral("Sklad"), QStringLiteral("PolozkaSkladu")};

// A movement of a stock document line: receipts from DODA, issues to ODB.
struct StockLine {
    QString cislo;
    int klicPol = 1;
    bool prijem = true;
    QDate datum;
    double mnozstvi = 0.0;
    double cena = 0.0;
    double zakl = 1.0;
    QString sklad = QStringLiteral("00001");
    QString polozka = QStringLiteral("Z1");
    bool prevod = false;
};

// The warehouse company with a supplier "DODA", a customer "ODB" and the
// item Z1 of warehouse 00001 (base unit "ks", Jednotka1 "bal" of 12 ks,
// every update flag on, Marze 20, MarzeD1 10, PocetMistZ 0), its copy Z1 in
// 00002 for transfers, and the stock valuation on.
class StockTest : public WarehouseTest {
protected:
    void SetUp() override;

    using Line = StockLine;
    TSPohybRow RowOf(const Line& line) const;
    // Saves through the writer; the messages land in the two texts.
    bool Save(const Line& line);
    bool Save(const TSPohybRow& row);

    static QDate D(int day, int month = 3) { return QDate(2008, month, day); }
    double Item(const QString& field, const QString& sklad = QStringLiteral("00001"),
                const QString& polozka = QStringLiteral("Z1"));
    QVariant Movement(const QString& field, const QString& cislo, int klicPol = 1);

    QString m_pohybError, m_cenikError;
};

}  // namespace pelorn::warehouse::test
