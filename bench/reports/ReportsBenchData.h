/*
 * Builds an open in-memory table whose values follow from the row number alone, so every run of a
 * benchmark works on the same data. The fields are defined first, then the table is opened and the
 * rows are posted one by one; the caller owns the result.
 */
#pragma once

#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <QDate>

#include <memory>

// The rows the report benchmarks print.
namespace pelorn::bench {

// Eight columns: texts, a date, amounts and one group field.
inline std::unique_ptr<dataset::TMemTable> Doklady(int rows)
{
    auto t = std::make_unique<dataset::TMemTable>();
    t->SetName(QStringLiteral("Doklady"));
    t->AddFieldDef(QStringLiteral("Rada"), dataset::TFieldType::ftString, 5);
    t->AddFieldDef(QStringLiteral("Cislo"), dataset::TFieldType::ftInteger);
    t->AddFieldDef(QStringLiteral("Datum"), dataset::TFieldType::ftDate);
    t->AddFieldDef(QStringLiteral("Firma"), dataset::TFieldType::ftString, 20);
    t->AddFieldDef(QStringLiteral("Text"), dataset::TFieldType::ftString, 30);
    t->AddFieldDef(QStringLiteral("Zaklad"), dataset::TFieldType::ftCurrency);
    t->AddFieldDef(QStringLiteral("Dph"), dataset::TFieldType::ftCurrency);
    t->AddFieldDef(QStringLiteral("Castka"), dataset::TFieldType::ftCurrency);
    t->Open();
    for (int i = 0; i < rows; ++i) {
        t->Append();
        // The halves are contiguous, so grouping by Rada gives two runs: of 10,000 rows the change
        // comes at i = 5000.
        t->FieldByName(QStringLiteral("Rada"))->SetValue(i < rows / 2 ? QStringLiteral("FA") : QStringLiteral("PO"));
        t->FieldByName(QStringLiteral("Cislo"))->SetValue(i + 1);
        // 2008 is a leap year, so offsets 0 to 365 stay within it.
        t->FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 1, 1).addDays(i % 366));
        t->FieldByName(QStringLiteral("Firma"))->SetValue(QStringLiteral("Dodavatel č. %1").arg(i % 97));
        t->FieldByName(QStringLiteral("Text"))->SetValue(QStringLiteral("Příliš žluťoučký kůň %1").arg(i));
        t->FieldByName(QStringLiteral("Zaklad"))->SetValue(100.0 + i % 1000);
        // The three amounts agree: i = 50 gives 150, 28.50 and 178.50.
        t->FieldByName(QStringLiteral("Dph"))->SetValue((100.0 + i % 1000) * 0.19);
        t->FieldByName(QStringLiteral("Castka"))->SetValue((100.0 + i % 1000) * 1.19);
        t->Post();
    }
    for (const char* f : {"Zaklad", "Dph", "Castka"})
        t->FieldByName(QLatin1String(f))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    return t;
}

}  // namespace pelorn::bench
