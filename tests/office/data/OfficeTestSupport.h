#pragma once

#include "data/DataModUtils.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/LedgerTestSupport.h"
#include "office/data/DataModK.h"

#include <QStringList>

#include <memory>

namespace pelorn::office::test {

// Answers every message box with one answer and remembers what was shown,
// and whether a box came up while a save's unit of work was open.
class TAnswers : public TMsgBoxHandler {
public:
    TAnswers(int answer, const db::Database& company);
    ~TAnswers() override;
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    QStringList Texts;
    bool AskedInUnit = false;

private:
    int m_answer;
    const db::Database& m_company;
    TMsgBoxHandler* m_previous;
};

// The discrepancy list of a post: remembers the lines it showed and answers
// OK without a pick (so warnings alone let the post go on).
class TRecordedDiscrepancies : public data::TErrorWarningListView {
public:
    TRecordedDiscrepancies() { m_previous = data::SetErrorWarningListView(this); }
    ~TRecordedDiscrepancies() override { data::SetErrorWarningListView(m_previous); }
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString& title, const QStringList& errors,
                                   const QStringList& warnings) override
    {
        Titles << title;
        Errors << errors;
        Warnings << warnings;
        return {true, -1, false};
    }
    void FocusField(dataset::TField*) override {}
    QStringList Titles, Errors, Warnings;

private:
    data::TErrorWarningListView* m_previous = nullptr;
};

// A company on each engine with the ledger and the office module open on it
// as the company switch opens them, a user who holds every right of the
// office agendas, and the small office of the tests: two vehicles (AU1 with
// first reading 10000 and last 12500, 7.5 l/100 km and 4.20 a km, driven by
// NOVAK; AU2 from 0), the driver in the address book, a route R40 of 40 km
// one way, the mail types DP ("2008/009", received) and FA (sent), the
// consignment kind DOP, and the consumption types E, V and P. The trips are
// linked to the vehicles and the mail book to its types, as their windows
// link them.
class OfficeTest : public ledger::test::LedgerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the company a household ("H"), single-entry ("J") or double-entry ("P").
    void SetKind(const QString& typOrganizace);
    // Begins a trip of the vehicle, with the vehicle selected.
    void BeginTrip(const QString& vehicle);
    // A stored trip of the vehicle, through the module's rules.
    void AddTrip(const QString& vehicle, const QDate& date, int distance, double fuel = 0.0, double paid = 0.0,
                 const QTime& departure = QTime(8, 0));
    // A field of a stored row, read by plain SQL.
    QVariant Stored(const QString& table, const QString& keyField, const QString& key, const QString& field);
    // The vehicle's distance, fuel and amount as its trips of the tracked
    // period give them, and as stored.
    QVariantList TripSums(const QString& vehicle);
    QVariantList VehicleTotals(const QString& vehicle);
    // Selects the mail type and begins a record of it.
    void BeginMail(const QString& typ);

    TdmK& K() { return *m_office; }
    std::unique_ptr<TdmK> m_office;
};

}  // namespace pelorn::office::test
