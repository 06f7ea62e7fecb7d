#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace pelorn::db {
class Database;
}

namespace pelorn::forms_official {

// A form's request for the values of a financial statement.
struct TTskpStatementRequest {
    QString VykazId;
    QString ObdobiOd;  // day.month.year; may be empty
    QString ObdobiDo;
    bool InThousands = false;
};

// The period a request asks for: ObdobiDo, and ObdobiOd or 1 January of
// ObdobiDo's year when it is empty; when a date cannot be read, the whole
// calendar year of Today.
std::pair<QDate, QDate> TskpStatementPeriod(const TTskpStatementRequest& request, const QDate& today);

// The period dialog: shown with the period, true with the confirmed one.
using TAskStatementPeriod = std::function<bool(QDate& from, QDate& to)>;

// Runs the request: asks for the period, prepares the account states of
// the period in Work, computes the statement in Company (ComputeVykaz, in
// thousands when asked) and gives its rows as "name=value" lines for the
// form: per row "<line><column>=" (the column upper-cased) and its value rounded to a whole number,
// and "<line><column>_LAST=" with the previous value when that is not 0.
// False with nothing in Lines when the dialog is cancelled (ErrorText
// empty) or the computation fails (ErrorText its message). Nothing of the
// process (separators) changes.
bool RunTskpStatementRequest(db::Database& company, db::Database& work, const TTskpStatementRequest& request,
                             const TAskStatementPeriod& askPeriod, QStringList& lines, QString& errorText);

}  // namespace pelorn::forms_official
