#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pelorn::db {
class Database;
}

// The questions data-preparation routines ask just before they build their
// datasets, and their remembered answers in the user's "Reports.Ini"
// (data::ReportsIniFileName). Every question starts from the remembered
// answer, writes back whatever the edit holds when the dialog closes (also
// after Storno) and answers true only for OK.
namespace pelorn::reports {

struct TrppInfo;

// The dialogs of the questions: the windows implement them with the
// program's ask dialogs; tests answer them. Each answers true for OK and
// leaves in the value what the edit held when it closed.
class TReportQuestions {
public:
    virtual ~TReportQuestions() = default;
    virtual bool AskDateTime(const QString& caption, const QString& label, QDateTime& value) = 0;
    virtual bool AskInteger(const QString& caption, const QString& label, int& value) = 0;
    virtual bool AskText(const QString& caption, const QString& label, QString& value, int extraWidth) = 0;
    virtual bool AskTwoDates(const QString& caption, const QString& label1, QDateTime& value1, const QString& label2,
                             QDateTime& value2) = 0;
    // A list of lines with "&OK" and "&Storno", the first line preselected;
    // Chosen is the chosen line (empty when none).
    virtual bool PickLine(const QString& caption, const QStringList& lines, QString& chosen) = 0;
    // A question with "Ano" and "Ne"; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // The request letter "Žádost": its subject and body, both given to edit;
    // true for OK. Without a dialog for it the question is cancelled.
    virtual bool AskRequest(QString& subject, QString& body)
    {
        Q_UNUSED(subject);
        Q_UNUSED(body);
        return false;
    }
};
// The dialogs installed (not owned); without any every question is
// cancelled.
void SetReportQuestions(TReportQuestions* questions);

bool AskReportDate(const QString& label, QDateTime& date);
bool AskAndStoreReportDate(const QString& label);
bool AskReportPaymentDate();
// "Rok pro zpracování" when Label is empty.
bool AskReportYear(int& year, const QString& label);
// The labels to leave empty on the first sheet, captioned Caption: "Zadejte
// počet štítků, které se mají vynechat" / "při tisku první strany", from 0
// to 24 (a larger answer counts as 24), remembered in [fmAskInteger]
// seNumber.
bool AskReportLabelsToSkip(const QString& caption, int& count);
bool AskPowerOfAttorneyText(int extraWidth);
// The request letter: the subject from [AskText] Zadost and the body of
// RequestLetterFileName() asked together; on OK the subject is written back
// and the body replaces its file (a new file renamed into place). True only
// for OK with both written; a failed write is shown and answers false.
bool AskRequestLetter();
// The body of the request letter of the user (beside his Reports.Ini) and
// the open company (its number in the name, 0 with none):
// "<Reports.Ini's name>.Zadost<number>.txt", UTF-8.
QString RequestLetterFileName();
// The stored body; empty when there is none.
QString StoredRequestLetterBody();
bool AskEmployerNoticeParams();
// "Dne" ([AskDate] Datum) and the day sickness insurance passed to the
// district social security office ([AskDate] MzOb).
bool AskRegistrationFormDates();
bool AskPrintDatesParams();
// The document series of the agenda (bound as a value; empty: all), listed
// "Rada - Nazev" sorted; the chosen series' code, empty when cancelled or
// when the agenda has no series.
bool AskDocumentSeries(db::Database& company, const QString& agenda, QString& series);
// The same over the series of any of the agendas (each bound; none: all).
bool AskDocumentSeries(db::Database& company, const QStringList& agendas, QString& series);
// The single-entry columns "Sloupec - Nazev"; "Vyberte skupinu" for a
// household, "Vyberte sloupec" otherwise.
bool AskColumn(db::Database& company, QString& column);

// "Hodnoty výkazů vypočítat v tisících?" captioned "Přepočet výkazů": true
// when the financial statements are to be computed in whole thousands. Not
// remembered; without dialogs the answer is No (crowns).
bool AskStatementsInThousands();

QDateTime StoredReportDate();
int StoredReportYear();
QDateTime StoredReportMzOb();
QString StoredPowerOfAttorneyText();
// Writes the period of the run for the report functions.
void StoreReportPeriod(const TrppInfo& info);
// Null for an empty text, else the Czech "d.m.yyyy" date (with an optional
// time); EConvertError for a text that is not one.
QDateTime ReportStrToDate(const QString& s);

}  // namespace pelorn::reports
