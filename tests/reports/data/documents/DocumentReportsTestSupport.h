#pragma once

#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "platform/dataset/TQuery.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"

#include <QDate>

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::reports::documents::test {

using cashjournal::test::JoinedRows;
using cashjournal::test::RowsText;

// A window whose tree has Series selected.
class TSeriesSelected : public TNavigSelection {
public:
    explicit TSeriesSelected(QString series) : m_series(std::move(series)) {}
    bool HasSelection() const override { return !m_series.isEmpty(); }
    QString SelectedValue() const override { return m_series; }

private:
    QString m_series;
};

// The company of the report tests (single-entry books, a VAT payer) with
// the accounting documents' tables and the work database registered for the
// reports.
class DocumentReportsTest : public cashjournal::test::CashJournalTest {
protected:
    void TearDown() override
    {
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        SetReportQuestions(nullptr);
        SetStepRunner(nullptr);
        SetWindowNavigLookup(nullptr);
        CashJournalTest::TearDown();
    }

    // Runs the routine of a new report of the type (its data source
    // Source, the run's period from From to To) into m_report and m_info;
    // the rows of its dataset as RowsText gives them, or "not prepared".
    std::string RunReport(int type, bool (*routine)(TrppInfo&), const QStringList& fields,
                          const QString& source = QStringLiteral("Kontrola"), const QDate& from = {},
                          const QDate& to = {})
    {
        if (m_report)
            m_report->EndPrepare();
        m_report = Report(type, source);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        m_info.DateFrom = from;
        m_info.DateTo = to;
        if (!routine(m_info))
            return "not prepared";
        return RowsText(m_info.DataSet, fields);
    }
    // The window Window has the series selected in its tree (none: no
    // window is open).
    void SelectWindowSeries(const QString& window, const QString& series)
    {
        SetWindowNavigLookup([window, series](const QString& w) -> const TNavigSelection* {
            static TSeriesSelected selected{QString()};
            selected = TSeriesSelected(series);
            return w == window ? &selected : nullptr;
        });
    }

    // A report of the type with its title, its data source Source, being
    // prepared; the routine is called by the test.
    std::unique_ptr<TReportRec> Report(int type, const QString& source,
                                       const QString& title = QStringLiteral("Sestava"))
    {
        auto report = std::make_unique<TReportRec>(
            QStringLiteral("%1OS@%2.txt").arg(type, 5, 10, QChar(u'0')).arg(title), nullptr);
        report->BeginPrepare();
        report->Run().SourceName = source;
        return report;
    }

    // The rows of a work table as lines "value|value|..." in the order given:
    // amounts with two decimals, dates (the fields named Datum... and
    // Kdy...) as yyyy-MM-dd, null values empty.
    QStringList Rows(const QString& table, const QStringList& fields, const QStringList& order)
    {
        db::SqlBuilder q(QStringLiteral("select "));
        q.identList(fields).raw(QStringLiteral(" from ")).ident(table).raw(QStringLiteral(" order by "));
        q.identList(order);
        QStringList rows;
        db::Statement st = Work().prepare(q);
        while (st.next()) {
            QStringList values;
            for (int c = 0; c < fields.size(); ++c) {
                const QString& field = fields.at(c);
                if (st.isNull(c))
                    values << QString();
                else if (field.startsWith(u"Datum") || field.startsWith(u"Kdy"))
                    values << st.date(c).toString(Qt::ISODate);
                else if (st.kind(c) == db::driver::ValueKind::Real)
                    values << QString::number(st.real(c), 'f', 2);
                else
                    values << st.text(c);
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    // The run's detail (its parameters Keys) for every row of its master,
    // as "<Label fields of the master row> => <RowsText of the detail's
    // Fields>", sorted.
    QStringList DetailRowsPerMaster(const QStringList& label, const QStringList& keys, const QStringList& fields)
    {
        EXPECT_EQ(m_report->Run().DetailLinks.size(), 1u);
        if (m_report->Run().DetailLinks.size() != 1)
            return {};
        dataset::TDataSet& master = *m_report->Run().DetailLinks[0].Master;
        auto& detail = dynamic_cast<dataset::TQuery&>(*m_info.DataSet);
        QStringList rows;
        for (master.First(); !master.Eof(); master.Next()) {
            QStringList values;
            for (const QString& f : label)
                values << master.FieldByName(f)->AsString();
            detail.Close();
            for (const QString& k : keys)
                detail.ParamByName(k).SetValue(master.FieldByName(k)->Value());
            detail.Open();
            rows << values.join(u'|') + QStringLiteral(" => ") + QString::fromStdString(RowsText(&detail, fields));
        }
        rows.sort();
        return rows;
    }

    std::unique_ptr<TReportRec> m_report;
    TrppInfo m_info;
};

}  // namespace pelorn::reports::documents::test
