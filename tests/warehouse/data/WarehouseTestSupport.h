#pragma once

#include "ledger/data/LedgerTestSupport.h"
#include "invoicing/data/DataModS.h"
#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"

#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace pelorn::warehouse::test {

// Answers questions from a script (the default button once it runs out)
// and records every box as "caption: text".
class ScriptedBoxes : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override
    {
        shown << caption + QStringLiteral(": ") + text;
        if (answers.empty())
            return MsgBoxDefaultButton(flags);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BringToFront() override {}
    QStringList shown;
    std::deque<int> answers;
};

// The discrepancy list as the windows show it: records the titles and the
// error lines it was shown.
class RecordingDiscrepancies : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors, const QStringList&) override
    {
        titles << title;
        lines << errors;
        return {};
    }
    void FocusField(dataset::TField*) override {}
    QStringList titles, lines;
};

// The kinds of company the warehouse rules answer differently for.
enum class TFirmaVariant {
    DoubleEntryA,  // double-entry books, stock method "A"
    DoubleEntryB,  // double-entry books, stock method "B"
    SingleEntry,   // single-entry books ("A" stored, "B" in force)
};

// The ledger's company on each engine with the invoicing and warehouse
// tables made and the invoicing and warehouse module open, filled with a small company:
//  - warehouses "00001" "Zboží" (next item number "1") and "00002" "Materiál";
//  - movement types PRIJ (receipt), VYD (issue), PSP / PSV (opening state
//    receipt / issue), PREVP / PREVV (transfer receipt / issue);
//  - the parameter row: the movement type of group G and item type T is
//    G + T ("PZ", "SVN", "IPM"); invoice kinds VF/PF + T except an empty M
//    kind; texts "Text VF " + T;
//  - price-list items of "00001": "A1" (goods, sale price 100, VAT 19 %),
//    "B'2" (material), "L3" (service);
//  - stock-document series "SP" (type "N", receipts) and "SV" (type "R", issues),
//    next number "1"; order series "OV" (issued) and "OP" (received),
//    next number "0001";
//  - partners "P1" (due 30 days), "P2" (surname only, no due period), "P3"
//    (due 0 days), "O'NEIL".
class WarehouseTest : public ledger::test::LedgerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The warehouse tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return QStringLiteral("S"); }
    void MakeMoreSharedTables(db::Database& shared) override;

    // Double or single entry and the stored stock method.
    void SetVariant(TFirmaVariant variant);
    // Changes the parameter row by bound SQL.
    void SetSklPar(const QStringList& fields, const QVariantList& values);
    // Makes the parameter row pass its checks: the movement types it names
    // that the suite has not made (or made of another kind) give way to the
    // fixture's types of the group's kind, and the posting kinds it names
    // are made. For the tests that store the row through its dataset.
    void CompleteSklPar();
    // One value of the row of a shared table found by its key.
    QVariant Value(const QString& table, const QString& field, const QStringList& keyFields,
                   const QVariantList& keyValues);
    // The whole row as text per field, for comparing before and after.
    QStringList Row(const QString& table, const QStringList& keyFields, const QVariantList& keyValues);
    // A second connection to the company's shared part, as another station has.
    std::unique_ptr<db::Database> OtherStation();

    std::unique_ptr<invoicing::TdmS> m_sklad;
};

// The warehouse company beside a folder of older data (m_old) that a test
// writes, for the conversions of older data into the company.
class OlderDataTest : public WarehouseTest {
protected:
    // Rows of a shared table as "a|b|c" (a null as "-"), sorted as texts.
    QStringList Rows(const QString& table, const QStringList& fields);
    // A file or folder of the older data.
    QString Old(const QString& relative) const { return m_old.filePath(relative); }
    // Lines as one text, so that a failed comparison shows them one a line.
    static QString J(const QStringList& lines) { return lines.join(u'\n'); }

    QTemporaryDir m_old;
};

}  // namespace pelorn::warehouse::test
