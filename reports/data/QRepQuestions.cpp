/*
 * Asks the user for the values a report needs and remembers the answers in the Reports.Ini file. A
 * question reads the stored answer, passes it to the installed dialog object, writes back what the
 * dialog left and returns whether OK was chosen. The request letter is stored on OK alone, and the
 * list picks and the yes/no question store nothing. The dialog object is one shared pointer: while
 * it is null, questions answer false and leave the file untouched. The Stored functions read the
 * same keys, so a routine can fetch an answer after the dialog has gone.
 */
#include "reports/data/QRepQuestions.h"

#include "data/QBoUser.h"
#include "data/QReportsIni.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace pelorn::reports {

namespace {

const QString kAskDate = QStringLiteral("AskDate");
const QString kAskText = QStringLiteral("AskText");

// Returns a reference to the pointer itself, so SetReportQuestions can assign through it. It is
// null until a dialog object is installed, which is why callers test it before each use.
TReportQuestions*& Installed()
{
    static TReportQuestions* questions = nullptr;
    return questions;
}

// A key that has not been written yet yields the current moment, so a first question opens on
// today's date and time.
QDateTime ReadStamp(const QString& key)
{
    TExIniFile ini(data::ReportsIniFileName());
    return ini.ReadDateTime(kAskDate, key, QDateTime::currentDateTime());
}

void WriteStamp(const QString& key, const QDateTime& value)
{
    TExIniFile ini(data::ReportsIniFileName());
    ini.WriteDateTime(kAskDate, key, value);
    ini.UpdateFile();
}

// Shared by the single-date questions. All of them use the key Datum, so the date given to one is
// the starting value of the next, whatever its label says.
bool AskStoredDate(const QString& caption, const QString& label, QDateTime* out)
{
    QDateTime value = StoredReportDate();
    const bool ok = Installed() && Installed()->AskDateTime(caption, label, value);
    // The test is for a dialog, not for OK, because a cancelled edit is remembered too. Without a
    // dialog the value is just the default, and writing it would turn the current moment into a
    // stored answer.
    if (Installed())
        WriteStamp(QStringLiteral("Datum"), value);
    // The caller gets the date on cancel as well and must look at the result before using it.
    // Callers that pass null read it later through StoredReportDate.
    if (out)
        *out = value;
    return ok;
}

// Three questions come through here with different labels but the same two keys. Answering one
// changes the starting dates of the others, and the first date is also the one AskStoredDate uses.
bool AskStoredTwoDates(const QString& caption, const QString& label1, const QString& label2)
{
    QDateTime datum = StoredReportDate();
    QDateTime mzOb = StoredReportMzOb();
    const bool ok = Installed() && Installed()->AskTwoDates(caption, label1, datum, label2, mzOb);
    if (Installed()) {
        WriteStamp(QStringLiteral("Datum"), datum);
        WriteStamp(QStringLiteral("MzOb"), mzOb);
    }
    return ok;
}

// Lines "code - name" sorted by the whole line; the code of the chosen one.
bool PickCode(const QString& caption, QStringList lines, QString& code)
{
    // Cleared first, so a cancelled choice leaves an empty code instead of the caller's previous
    // one.
    code.clear();
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return dataset::CzechCompare(a, b, false) < 0; });
    QString chosen;
    // OK with no line chosen, as with an empty list, counts as cancelled.
    if (!Installed() || !Installed()->PickLine(caption, lines, chosen) || chosen.isEmpty())
        return false;
    // Takes the text before the first separator: "FV - Faktury - tuzemsko" gives "FV". The queries
    // that build the lines must therefore join code and name with exactly " - ".
    code = chosen.section(QStringLiteral(" - "), 0, 0);
    return true;
}

}  // namespace

void SetReportQuestions(TReportQuestions* questions) { Installed() = questions; }

bool AskStatementsInThousands()
{
    return Installed() && Installed()->AskYesNo(QStringLiteral("Přepočet výkazů"),
                                                QStringLiteral("Hodnoty výkazů vypočítat v tisících?"));
}

bool AskReportDate(const QString& label, QDateTime& date)
{
    return AskStoredDate(QStringLiteral("Zadejte datum"), label, &date);
}

bool AskAndStoreReportDate(const QString& label)
{
    return AskStoredDate(QStringLiteral("Zadejte datum"), label, nullptr);
}

bool AskReportPaymentDate()
{
    return AskStoredDate(QStringLiteral("Zadejte datum"), QStringLiteral("Den platby"), nullptr);
}

bool AskReportYear(int& year, const QString& label)
{
    // The caller's year is an output only; whatever it held is replaced by the remembered year, or
    // the current one when none is stored.
    year = StoredReportYear();
    const bool ok =
        Installed() && Installed()->AskInteger(QStringLiteral("Zadejte rok"),
                                               label.isEmpty() ? QStringLiteral("Rok pro zpracování") : label, year);
    if (Installed()) {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteInteger(kAskDate, QStringLiteral("Rok"), year);
        ini.UpdateFile();
    }
    return ok;
}

bool AskReportLabelsToSkip(const QString& caption, int& count)
{
    const QString section = QStringLiteral("fmAskInteger");
    const QString key = QStringLiteral("seNumber");
    {
        // The block closes the ini object before the dialog opens, and a fresh one is made for
        // writing afterwards.
        TExIniFile ini(data::ReportsIniFileName());
        // A stored number outside the range is pulled in before it is shown: 30 becomes 24 and -3
        // becomes 0.
        count = std::clamp(ini.ReadInteger(section, key, 0), 0, 24);
    }
    const bool ok = Installed() && Installed()->AskInteger(caption,
                                                           QStringLiteral("Zadejte počet štítků, které se mají "
                                                                          "vynechat \npři tisku první strany"),
                                                           count);
    // The dialog interface carries no limits, so the answer is clamped again before it is stored.
    // A typed 40 is both returned and remembered as 24.
    count = std::clamp(count, 0, 24);
    if (Installed()) {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteInteger(section, key, count);
        ini.UpdateFile();
    }
    return ok;
}

bool AskPowerOfAttorneyText(int extraWidth)
{
    QString text = StoredPowerOfAttorneyText();
    const bool ok = Installed() && Installed()->AskText(QStringLiteral("Zadejte předmět plné moci"),
                                                        QStringLiteral("Předmět plné moci"), text, extraWidth);
    if (Installed()) {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteString(kAskText, QStringLiteral("TextPlnaMoc"), text);
        ini.UpdateFile();
    }
    return ok;
}

QString RequestLetterFileName()
{
    const QFileInfo ini(data::ReportsIniFileName());
    const data::TFirmaIdentity* firma = data::CurrentFirma();
    // Only the last suffix is dropped from the ini name: Reports.Ini with company 12 gives
    // Reports.Zadost12.txt in the same folder. The number keeps the letters of different companies
    // apart.
    return QDir(ini.absolutePath())
        .filePath(ini.completeBaseName() + QStringLiteral(".Zadost") + QString::number(firma ? firma->FirmaId() : 0) +
                  QStringLiteral(".txt"));
}

QString StoredRequestLetterBody()
{
    QFile file(RequestLetterFileName());
    // A file that does not exist and one that cannot be opened both give an empty body, so the
    // dialog then starts with a blank letter.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool AskRequestLetter()
{
    const QString key = QStringLiteral("Zadost");
    QString subject;
    {
        TExIniFile ini(data::ReportsIniFileName());
        subject = ini.ReadString(kAskText, key, QString());
    }
    QString body = StoredRequestLetterBody();
    // Cancelling leaves before anything is written, so both the stored subject and the stored body
    // stay as they were.
    if (!Installed() || !Installed()->AskRequest(subject, body))
        return false;
    {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteString(kAskText, key, subject);
        ini.UpdateFile();
    }
    const QString fileName = RequestLetterFileName();
    // QSaveFile does not create folders, so the path must exist before it is opened.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    // The text goes to a temporary file that commit renames over the old one. If opening, writing
    // or committing fails, the previous letter remains whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(body.toUtf8()) < 0 || !file.commit()) {
        MsgBoxError(QStringLiteral("Žádost"), QStringLiteral("Soubor %1 nelze uložit.").arg(fileName));
        return false;
    }
    return true;
}

bool AskEmployerNoticeParams()
{
    return AskStoredTwoDates(QStringLiteral("Parametry pro Hromadné oznámení zaměstnavatele"), QStringLiteral("Dne"),
                             QStringLiteral("Oznámení za měsíc"));
}

bool AskRegistrationFormDates()
{
    return AskStoredTwoDates(QStringLiteral("Parametry pro Přihlášku zaměstnance k sociálnímu pojištění"),
                             QStringLiteral("Dne"),
                             QStringLiteral("Datum převedení provádění nemocenského pojištění na OSSZ (PSSZ)"));
}

bool AskPrintDatesParams()
{
    return AskStoredTwoDates(QStringLiteral("Parametry pro tisk"), QStringLiteral("Den platby rozdílu"),
                             QStringLiteral("Den odeslání"));
}

bool AskDocumentSeries(db::Database& company, const QString& agenda, QString& series)
{
    // An empty agenda becomes an empty list, which means no condition at all, not a search for a
    // blank agenda.
    return AskDocumentSeries(company, agenda.isEmpty() ? QStringList() : QStringList{agenda}, series);
}

bool AskDocumentSeries(db::Database& company, const QStringList& agendas, QString& series)
{
    db::SqlBuilder q;
    q.raw(QStringLiteral("select ")).ident(QStringLiteral("Rada")).raw(QStringLiteral(", "));
    q.ident(QStringLiteral("Nazev"))
        .raw(QStringLiteral(" from "))
        .ident(company.requireTable(QStringLiteral("LDOKLADY")));
    // The first agenda opens the condition and later ones extend it: two agendas give where Agenda
    // = ? or Agenda = ?. An empty list adds nothing and selects all series.
    for (int i = 0; i < agendas.size(); ++i)
        q.raw(i == 0 ? QStringLiteral(" where ") : QStringLiteral(" or "))
            .ident(QStringLiteral("Agenda"))
            .raw(QStringLiteral(" = "))
            .value(agendas.at(i));
    QStringList lines;
    db::Statement st = company.prepare(q);
    while (st.next())
        lines << st.text(0) + QStringLiteral(" - ") + st.text(1);
    return PickCode(QStringLiteral("Vyberte dokladovou řadu"), lines, series);
}

bool AskColumn(db::Database& company, QString& column)
{
    db::SqlBuilder q;
    q.raw(QStringLiteral("select ")).ident(QStringLiteral("Sloupec")).raw(QStringLiteral(", "));
    q.ident(QStringLiteral("Nazev"))
        .raw(QStringLiteral(" from "))
        .ident(company.requireTable(QStringLiteral("LSLOUPCE")));
    QStringList lines;
    db::Statement st = company.prepare(q);
    while (st.next())
        lines << st.text(0) + QStringLiteral(" - ") + st.text(1);
    const TReportCompany c = OpenReportCompany();
    // The kind of the open company changes the caption alone; the lines come from the database
    // passed in.
    const bool household = c.open && c.kind == QLatin1Char('H');
    return PickCode(household ? QStringLiteral("Vyberte skupinu") : QStringLiteral("Vyberte sloupec"), lines, column);
}

QDateTime StoredReportDate() { return ReadStamp(QStringLiteral("Datum")); }

int StoredReportYear()
{
    TExIniFile ini(data::ReportsIniFileName());
    return ini.ReadInteger(kAskDate, QStringLiteral("Rok"), QDate::currentDate().year());
}

QDateTime StoredReportMzOb() { return ReadStamp(QStringLiteral("MzOb")); }

QString StoredPowerOfAttorneyText()
{
    TExIniFile ini(data::ReportsIniFileName());
    return ini.ReadString(kAskText, QStringLiteral("TextPlnaMoc"), QString());
}

void StoreReportPeriod(const TrppInfo& info)
{
    // These keys lie in the same section as the asked dates but are filled from the run's own
    // period, without a question. Both days are written as midnight at their start.
    TExIniFile ini(data::ReportsIniFileName());
    ini.WriteDateTime(kAskDate, QStringLiteral("DatumOd"), info.DateFrom.startOfDay());
    ini.WriteDateTime(kAskDate, QStringLiteral("DatumDo"), info.DateTo.startOfDay());
    ini.UpdateFile();
}

QDateTime ReportStrToDate(const QString& s)
{
    // Blank text is answered here with a null value, so it does not reach the conversion, which
    // raises an error for text that is no date.
    if (s.trimmed().isEmpty())
        return {};
    return StrToDateTime(s);
}

}  // namespace pelorn::reports
