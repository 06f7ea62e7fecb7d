#pragma once

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGOlderInst.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"
#include "warehouse/fand/QSFandRows.h"

#include <QStringList>
#include <QVariant>

#include <climits>
#include <functional>
#include <optional>

// What the conversion steps of the ledger and the accounting documents
// share: the old fields looked up by name, the record loop with each old
// record in its own record unit, the counts and the protocol lines.
namespace pelorn::exchange::conversion::steps {

using data::TImportProgressEvent;
using namespace Qt::Literals::StringLiterals;

inline QVariant CurrentUid() { return data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant(); }

inline QString MessageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const pelorn::Exception*>(&e))
        return own->message();
    if (const auto* engine = dynamic_cast<const db::EngineError*>(&e))
        return engine->message();
    return QString::fromUtf8(e.what());
}

// An old text as a fixed-width store keeps it: without the trailing blanks
// and zero bytes of its field.
inline QString Stored(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == QChar(0)))
        --end;
    return text.left(end);
}

inline QString ErrorLine(const QString& first, const QString& second, const QString& message)
{
    return first + u' ' + second + u"\r\n  chyba: "_s + message;
}

// The old fields a step reads, looked up by name before its first record.
// A missing required field stops the step, naming the file and the field.
class TOldFields {
public:
    explicit TOldFields(TFandData& file) : m_file(file) {}
    TFandField* operator()(const QString& name)
    {
        TFandField* field = m_file.Fields().FindField(name);
        if (!field)
            m_missing << name;
        return field;
    }
    TFandField* Optional(const QString& name) const { return m_file.Fields().FindField(name); }
    void Check() const
    {
        if (!m_missing.isEmpty())
            throw EFandDataError(u"Nebyly nalezeny definice údajů pro %1"_s.arg(m_file.FileName() + u" ("_s +
                                                                                m_missing.join(u", "_s) + u')'));
    }

private:
    TFandData& m_file;
    QStringList m_missing;
};

inline QString Raw(const TFandField* field) { return field ? Stored(field->AsRawString()) : QString(); }

// What became of one old record.
enum class TRecord {
    Transferred,
    Counted,  // kept, the step counted its rows itself
    Skipped,  // refused silently: not transferred
    Refused,  // refused with its own protocol line: an error, not transferred
};

struct TCounts {
    int Transferred = 0, Errors = 0, NotTransferred = 0;
};

// The counters of a step and its record loop: each old record in its own
// record unit, so that a refused or failing record leaves none of its rows;
// progress about ten times per file.
class TStepRun {
public:
    TStepRun(db::Database& database, TFandData& file, int& driverErrors, const TImportProgressEvent& progress,
             int progressStep)
        : m_db(database),
          m_file(file),
          m_driverErrors(driverErrors),
          m_progress(progress),
          m_step(qMax(1, progressStep))
    {
    }
    // Runs Record for every old record; LineOfFailure gives the two texts of
    // a failing record's protocol line (none: no line). False when the user
    // stopped the step.
    bool Each(const std::function<TRecord()>& record,
              const std::function<std::optional<QStringList>()>& lineOfFailure = {})
    {
        for (m_file.First(); !m_file.Eof(); m_file.Next()) {
            db::Savepoint unit(m_db);
            try {
                switch (record()) {
                    case TRecord::Transferred:
                        unit.release();
                        ++Counts.Transferred;
                        break;
                    case TRecord::Counted:
                        unit.release();
                        break;
                    case TRecord::Skipped:
                        unit.rollback();
                        ++Counts.NotTransferred;
                        break;
                    case TRecord::Refused:
                        unit.rollback();
                        Refused();
                        break;
                }
            } catch (const data::EConversionFailed&) {
                throw;
            } catch (const EFileError&) {
                throw;
            } catch (const std::exception& e) {
                if (unit.isActive())
                    unit.rollback();
                ++Counts.NotTransferred;
                ++m_driverErrors;
                if (lineOfFailure)
                    if (const std::optional<QStringList> texts = lineOfFailure())
                        data::WriteWorkLogLine(ErrorLine(texts->value(0), texts->value(1), MessageOf(e)));
            }
            if (!Progress())
                return false;
        }
        return true;
    }
    bool Progress()
    {
        const qint64 recNo = m_file.RecNo();
        return !m_progress || recNo % m_step != 0 ||
               m_progress(int(qMin<qint64>(recNo, INT_MAX)), int(qMin<qint64>(m_file.RecordCount(), INT_MAX)),
                          m_file.FileName());
    }
    // A record refused by the step's rule, counted as an error.
    void Refused()
    {
        ++Counts.Errors;
        ++Counts.NotTransferred;
        ++m_driverErrors;
    }
    void ResultLine(bool driverErrorsShown) const
    {
        data::WriteWorkLogLine(warehouse::FormatTransferCounts(
            Counts.Transferred, driverErrorsShown ? m_driverErrors : 0, Counts.NotTransferred));
    }
    int DriverErrors() const { return m_driverErrors; }

    TCounts Counts;

private:
    db::Database& m_db;
    TFandData& m_file;
    int& m_driverErrors;
    const TImportProgressEvent& m_progress;
    int m_step;
};

// The row of an insert, filled field by field.
struct TRow {
    QStringList Fields;
    QVariantList Values;
    TRow& Set(const QString& field, const QVariant& value)
    {
        Fields << field;
        Values << value;
        return *this;
    }
};

}  // namespace pelorn::exchange::conversion::steps
