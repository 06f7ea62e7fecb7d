// The monthly wages handed over in batches: the shared routines, the lines
// of the transfer into the receivables and payables and of the posting into
// internal documents, their checks, the grouping, and the writing of the
// documents in one unit of work.
#include "payroll/data/QMBatch.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "documents/data/QCPaymentRules.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One hook for all batches of the process, set through SetDocumentHook. The writers call it just
// before each attempt to create a document, with the document's number counted from 1 and whether
// it is to be posted at once; the transfer passes false for the second argument. An exception
// thrown from it ends a transfer, while in the posting it counts as a failed attempt at that
// document.
std::function<void(int, bool)> s_documentHook;

const QString kParZpr = u"MPARZPR.DB"_s;
const QString kParUct = u"MPARUCT.DB"_s;

// The rows of a statement by column name.
class TRows {
public:
    // The statement is read to its end here, so the rows stay usable while other statements run or
    // the table is changed. Column names are indexed in lower case, which makes look-ups
    // independent of how the database spells them.
    explicit TRows(db::Statement st)
    {
        for (int i = 0; i < st.columnCount(); ++i)
            m_index.insert(st.columnName(i).toLower(), i);
        while (st.next()) {
            QVariantList row;
            row.reserve(st.columnCount());
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.value(i);
            m_rows.push_back(std::move(row));
        }
    }
    std::size_t size() const { return m_rows.size(); }
    // A column the statement did not select gives a null value instead of an error, so Text()
    // returns an empty string and Real() and Int() return 0. A misspelt name therefore shows up as
    // missing data, not as a failure. The row index is not checked.
    QVariant Value(std::size_t row, const QString& name) const
    {
        const int i = m_index.value(name.toLower(), -1);
        return i < 0 ? QVariant() : m_rows[row][i];
    }
    QString Text(std::size_t row, const QString& name) const { return Value(row, name).toString(); }
    double Real(std::size_t row, const QString& name) const { return Value(row, name).toDouble(); }
    int Int(std::size_t row, const QString& name) const { return Value(row, name).toInt(); }

private:
    QHash<QString, int> m_index;
    std::vector<QVariantList> m_rows;
};

// Without orderBy the engine is free to choose the order of the rows; callers that walk two
// results side by side have to pass one.
TRows Select(db::Database& database, const QString& table, const QStringList& fields, const SqlBuilder& condition = {},
             const QStringList& orderBy = {})
{
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(database.requireTable(table));
    if (!condition.sql().isEmpty())
        q.where(condition);
    if (!orderBy.isEmpty())
        q.raw(u" order by "_s).identList(orderBy);
    return TRows(database.prepare(q));
}

// A text made only of hyphens counts as empty where a parameter stands in
// for a missing value.
bool OnlyHyphens(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c == u'-'; });
}

// Changes A to Z alone, by adding 32 to the code ('A' 65 becomes 'a' 97). Accented capitals such
// as "Č" pass through as they are, so the result does not depend on the locale.
QString AsciiLower(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// The counterpart of AsciiLower with the same limit: "č" stays "č". Symbol patterns and account
// numbers go through it before they are compared or composed.
QString AsciiUpper(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// The definition of a field of the company's table (its type and size).
db::FieldDef CompanyField(const QString& table, const QString& field)
{
    // Table and field names are matched without regard to case. A field not found does not fail:
    // it is taken as a text of 40 characters, so a wrong name yields a work column of that kind
    // and a text limit of 40.
    for (const db::TableDef& t : tables::TablesC())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            for (const db::FieldDef& f : t.fields)
                if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                    return f;
    return {field, db::FieldType::String, 40};
}

int TextLength(const QString& table) { return CompanyField(table, u"Text"_s).size; }

// Clips the day into the month: 31 asked for February 2023 gives the 28th, and 0 gives the 1st.
// The month has to be valid, because for an invalid date daysInMonth() is 0 and std::clamp must
// not be called with an upper bound below the lower one.
QDate DayOfMonth(int rok, int mesic, int den)
{
    const QDate first(rok, mesic, 1);
    return QDate(rok, mesic, std::clamp(den, 1, first.daysInMonth()));
}

// The parameter rows of the posting and the transfer by ID.
using TParUct = std::map<int, QHash<QString, QString>>;

// Reads the whole parameter table once, keyed by ID, with the values as text. If two rows had the
// same ID, the later one read would overwrite the earlier. The runs use operator[] on this map, so
// an ID that is not there turns into an empty row, whose fields read as empty text.
TParUct ReadParUct(db::Database& company)
{
    const QStringList fields{u"ID"_s,     u"Text"_s,      u"Druh"_s,   u"UcetMD"_s,  u"ZpAUMD"_s, u"UcetD"_s,
                             u"ZpAUD"_s,  u"Stredisko"_s, u"Vykon"_s,  u"Zakazka"_s, u"Firma"_s,  u"VarSym"_s,
                             u"KonSym"_s, u"SpecSym"_s,   u"BaUcet"_s, u"KodBanky"_s};
    const TRows rows = Select(company, kParUct, fields);
    TParUct out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QHash<QString, QString>& row = out[rows.Int(i, u"ID"_s)];
        for (const QString& f : fields)
            row.insert(f, rows.Text(i, f));
    }
    return out;
}

// The payroll parameters the runs read (the first row).
struct TParZpr {
    QString DoklRadaU, DoklRadaP, DoklRadaZ;
    int DenVyplaty = 0;
    bool UctovatZaPrac = false, Saldo331 = false, Saldo366 = false;
    QDate LastPZ, LastZauct;
};

// With an empty parameter table the defaults come back: empty series, payday 0 and the switches
// off. CheckSeries then refuses the run because of the empty series. The series are trimmed here,
// so later comparisons with them need trimmed values as well.
TParZpr ReadParZpr(db::Database& company)
{
    const TRows rows = Select(company, kParZpr,
                              {u"DoklRadaU"_s, u"DoklRadaP"_s, u"DoklRadaZ"_s, u"DenVyplaty"_s, u"UctovatZaPrac"_s,
                               u"Saldo331"_s, u"Saldo366"_s, u"LastPZ"_s, u"LastZauct"_s});
    TParZpr p;
    if (rows.size() == 0)
        return p;
    p.DoklRadaU = rows.Text(0, u"DoklRadaU"_s).trimmed();
    p.DoklRadaP = rows.Text(0, u"DoklRadaP"_s).trimmed();
    p.DoklRadaZ = rows.Text(0, u"DoklRadaZ"_s).trimmed();
    p.DenVyplaty = rows.Int(0, u"DenVyplaty"_s);
    p.UctovatZaPrac = rows.Value(0, u"UctovatZaPrac"_s).toBool();
    p.Saldo331 = rows.Value(0, u"Saldo331"_s).toBool();
    p.Saldo366 = rows.Value(0, u"Saldo366"_s).toBool();
    p.LastPZ = rows.Value(0, u"LastPZ"_s).toDate();
    p.LastZauct = rows.Value(0, u"LastZauct"_s).toDate();
    return p;
}

bool SeriesExists(db::Database& company, const QString& rada)
{
    return company.rowCount(u"LDOKLADY.DB"_s, SqlBuilder::equals({u"Rada"_s}, {rada})) > 0;
}

// The series check of a run: the message of an empty series or of one the
// list of series lacks.
void CheckSeries(db::Database& company, const QString& rada, const QString& empty, const QString& missing,
                 QStringList& errors)
{
    if (rada.isEmpty())
        errors << empty;
    else if (!SeriesExists(company, rada))
        errors << missing;
}

// An employee, an insurer or a partner of the address book as the lines
// take them (read once per run).
struct TPerson {
    // Tells a missing record from one whose fields are empty; F is empty in the first case and
    // operator[] then returns empty text.
    bool Found = false;
    QHash<QString, QString> F;
    QString operator[](const QString& name) const { return F.value(name); }
};

// Three separate caches, since an employee, an insurer and a partner may share the same key text.
// The object lives in the TContext of one run, so changes to the people are seen by the next run.
class TPeople {
public:
    explicit TPeople(db::Database& company) : m_company(company) {}
    const TPerson& Zamest(const QString& prac)
    {
        return Get(m_zamest, prac, u"MZAMEST.DB"_s, u"Prac"_s,
                   {u"Zamestnanec"_s, u"AU"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s, u"BaUcet"_s, u"KodBanky"_s,
                    u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s});
    }
    const TPerson& Pojist(const QString& kod)
    {
        return Get(m_pojist, kod, u"MPOJIST.DB"_s, u"Pojistovna"_s,
                   {u"Nazev"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Stat"_s, u"ICO"_s, u"DIC"_s, u"VarSym"_s,
                    u"KonSym"_s, u"SpecSym"_s, u"BaUcet"_s, u"KodBanky"_s, u"AU"_s});
    }
    const TPerson& Adresa(const QString& firma)
    {
        return Get(m_adresy, firma, u"LADRESY.DB"_s, u"Firma"_s,
                   {u"Nazev"_s, u"Oddeleni"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s, u"PSC"_s,
                    u"Misto"_s, u"Stat"_s, u"ICO"_s, u"DIC"_s});
    }
    // An employee not found counts as an employee.
    bool IsEmployee(const QString& prac)
    {
        const TPerson& z = Zamest(prac);
        return !z.Found || z[u"Zamestnanec"_s] == u"true"_s || z[u"Zamestnanec"_s] == u"1"_s;
    }

private:
    // Also caches a key that was not found, so the database is not asked again for it; an empty
    // key is never looked up. The returned reference points into a QHash and stays valid only
    // until another new key is inserted into the same cache. Callers may keep it while asking for
    // the same key again, as RunTransfer does with the employee of a wage.
    const TPerson& Get(QHash<QString, TPerson>& cache, const QString& key, const QString& table,
                       const QString& keyField, const QStringList& fields)
    {
        auto it = cache.find(key);
        if (it != cache.end())
            return *it;
        TPerson p;
        if (!key.isEmpty()) {
            const TRows rows = Select(m_company, table, fields, SqlBuilder::equals({keyField}, {key}));
            if (rows.size() > 0) {
                p.Found = true;
                for (const QString& f : fields) {
                    const QVariant v = rows.Value(0, f);
                    // Booleans are stored as "1" or "0", where QVariant's own conversion would
                    // give "true" or "false". IsEmployee accepts "1" as well as "true", so it also
                    // copes with a column that holds the flag as text.
                    p.F.insert(f, v.typeId() == QMetaType::Bool ? (v.toBool() ? u"1"_s : u"0"_s) : v.toString());
                }
            }
        }
        return *cache.insert(key, p);
    }
    db::Database& m_company;
    QHash<QString, TPerson> m_zamest, m_pojist, m_adresy;
};

// The detail rows of a period's wages, in the order of their wages.
class TDetails {
public:
    // Loads the details of the whole period with one statement instead of one per wage. The sort
    // by KlicMzdy has to agree with the sort by Klic in ReadWages, because Of() moves through both
    // lists in step.
    TDetails(db::Database& company, const QString& table, const QStringList& fields, int rok, int mesic)
        : m_rows([&] {
              SqlBuilder q;
              QStringList all = fields;
              all.prepend(u"KlicMzdy"_s);
              q.raw(u"select "_s).identList(all).raw(u" from "_s).ident(company.requireTable(table));
              q.raw(u" where "_s).ident(u"KlicMzdy"_s).raw(u" in (select "_s).ident(u"Klic"_s);
              q.raw(u" from "_s).ident(company.requireTable(u"MMZDY.DB"_s)).raw(u" where "_s);
              q.append(SqlBuilder::equals({u"Rok"_s, u"Mesic"_s}, {rok, mesic}));
              q.raw(u") order by "_s).identList({u"KlicMzdy"_s, u"Klic"_s});
              return TRows(company.prepare(q));
          }())
    {
    }
    // The rows of the wage: the walk goes on beside the wages' walk.
    std::vector<std::size_t> Of(int klicMzdy)
    {
        std::vector<std::size_t> out;
        // The position only moves forward, so the keys must come in ascending order and each key
        // can be asked for once. With details of the wages 3, 3 and 5, Of(2) gives nothing, Of(3)
        // gives rows 0 and 1, Of(4) gives nothing and Of(5) gives row 2. Details whose wage was
        // not asked for are passed over by the first loop.
        while (m_next < m_rows.size() && m_rows.Int(m_next, u"KlicMzdy"_s) < klicMzdy)
            ++m_next;
        while (m_next < m_rows.size() && m_rows.Int(m_next, u"KlicMzdy"_s) == klicMzdy)
            out.push_back(m_next++);
        return out;
    }
    const TRows& Rows() const { return m_rows; }

private:
    TRows m_rows;
    std::size_t m_next = 0;
};

// A column the runs read from a wage must be listed here. One left out would not fail but read as
// 0 or empty text through TRows, and its lines would silently disappear as lines of no amount.
const QStringList kWageFields{u"Klic"_s,        u"Rok"_s,    u"Mesic"_s,      u"Prac"_s,    u"HrubaMzda"_s,
                              u"UkolovaMzda"_s, u"Zaloha"_s, u"Pojistovna"_s, u"ZPZa"_s,    u"SPZa"_s,
                              u"ZaklZP"_s,      u"ZaklSP"_s, u"Neodpr"_s,     u"TypDan"_s,  u"Dan"_s,
                              u"RocniVyuct"_s,  u"Dluh"_s,   u"NaUcet"_s,     u"Dobirka"_s, u"Stredisko"_s,
                              u"Vykon"_s,       u"Zakazka"_s};

// The order by Klic is a condition of TDetails::Of, which skips details with a lower key and
// cannot go back for them.
TRows ReadWages(db::Database& company, int rok, int mesic)
{
    return Select(company, u"MMZDY.DB"_s, kWageFields, SqlBuilder::equals({u"Rok"_s, u"Mesic"_s}, {rok, mesic}),
                  {u"Klic"_s});
}

// The account of a parameter with the analytic suffix its mode asks for
// (the modes are compared as stored).
QString ComposeAnalyticAccount(const QString& account, const QString& mode, const QString& zamestAU,
                               const QString& pojistAU)
{
    const QString ucet = AsciiUpper(account).trimmed();
    // The two-letter modes have to be tested first, because "PA" and "AP" also contain the single
    // letters tested below. With account 336, employee suffix 005 and insurer suffix 111, "PA"
    // gives 336111 and "AP" gives 336005; each falls back to the other suffix when its first
    // choice is empty. Any other mode leaves the account without a suffix.
    if (mode.contains(u"PA"_s))
        return ucet + (!pojistAU.isEmpty() ? pojistAU : zamestAU);
    if (mode.contains(u"AP"_s))
        return ucet + (!zamestAU.isEmpty() ? zamestAU : pojistAU);
    if (mode.contains(u'A'))
        return ucet + zamestAU;
    if (mode.contains(u'P'))
        return ucet + pojistAU;
    return ucet;
}

}  // namespace

// March 2024 gives "202403". The code is stored as ParZnak of the transferred documents and
// EarlierRun searches for it, so a change of its form would hide the transfers already made.
QString PayrollPeriodCode(int rok, int mesic)
{
    return u"%1%2"_s.arg(rok, 4, 10, QLatin1Char('0')).arg(mesic, 2, 10, QLatin1Char('0'));
}

// The text "Srážka" with the note "Spoření" gives "Srážka (spoření)". The callers decide which
// part is the note: wages put the period there, deductions the text of their parameter row.
QString TextWithParamNote(const QString& text, const QString& note)
{
    return note.isEmpty() ? text : text + u" ("_s + AsciiLower(note) + u')';
}

// Fills the month and year into a symbol: for March 2024 "MMYYYY" gives "032024" and "MYYYY" gives
// "32024". The pattern is raised to capitals first, so small letters work as tokens too; digits
// and other characters stay.
QString ResolveSymbolPattern(int rok, int mesic, const QString& pattern)
{
    QString s = AsciiUpper(pattern);
    const QString mm = u"%1"_s.arg(mesic, 2, 10, QLatin1Char('0'));
    const QString m = QString::number(mesic);
    const QString yyyy = u"%1"_s.arg(rok, 4, 10, QLatin1Char('0'));
    const QString y = QString::number(rok);
    // Each token left to right, the inserted text not scanned again.
    const std::pair<QString, QString> tokens[] = {{u"MM"_s, mm}, {u"M"_s, m},       {u"YYYY"_s, yyyy}, {u"YY"_s, y},
                                                  {u"Y"_s, y},   {u"RRRR"_s, yyyy}, {u"RR"_s, y},      {u"R"_s, y}};
    // The longer token of a letter must come before the shorter one. Were "M" replaced first, "MM"
    // in March would become "33" instead of "03". The values consist of digits, so a later token
    // cannot match inside an earlier replacement.
    for (const auto& [token, value] : tokens)
        s.replace(token, value);
    return s;
}

bool IsMonthNumber(int mesic) { return mesic >= 1 && mesic <= 12; }

QString PZDirectionOfSeries(db::Database& company, const QString& series)
{
    // The incoming series is trimmed because ReadParZpr trims the configured ones. An empty series
    // returns early, since otherwise it would equal a series left empty in the settings and get a
    // direction.
    const QString rada = series.trimmed();
    if (rada.isEmpty())
        return {};
    const TParZpr p = ReadParZpr(company);
    // When both settings name the same series, the receivable direction wins. WriteLine tests in
    // the same order, so the line table and the written document agree.
    if (rada == p.DoklRadaP)
        return u"P"_s;
    if (rada == p.DoklRadaZ)
        return u"V"_s;
    return {};
}

// --- the batch ------------------------------------------------------------------------------

const QString TPayrollBatch::kErrorTable = u"MsgDavka"_s;
const QString TPayrollBatch::kLineTable = u"MDavkaRadky"_s;
const QString TPayrollBatch::kBatchTable = u"MDavka"_s;
const QString TPayrollBatch::kErrorReport = u"Mzdy/ChybyDavka.QR2"_s;

QString TPayrollBatch::ErrorReportTemplate() { return QDir(reports::ReportsRootDir()).filePath(kErrorReport); }

// Needs the error table made by MakeWorkTables, because requireTable is asked for it. When no
// query can be created, the report keeps its template and caption but gets no data from here.
void TPayrollBatch::PrepareErrorReport(reports::TReportRec& report)
{
    reports::TReportRunState& run = report.Run();
    run.TemplateFile = ErrorReportTemplate();
    run.TemplateGiven = true;
    run.MarginsFromTemplate = true;
    run.Description = Caption();
    reports::TAuxQuery* query = reports::CreateReportQuery(kErrorTable, report, m_work);
    if (!query)
        return;
    reports::SetReportQueryStatement(*query,
                                     SqlBuilder().raw(u"select * from "_s).ident(m_work.requireTable(kErrorTable)));
    query->OpenChecked();
}

// One line before grouping, shared by both kinds. Partner is filled by the transfer alone, and
// Rada too, because the posting puts all its documents into one series taken from the parameters.
// UcetMD and UcetD are filled by the posting.
struct TPayrollBatch::TLine {
    QString Rada, ParZnak, Text, Druh, Firma;
    std::optional<documents::TdmC::TOutsidePZData::TPartner> Partner;
    QString VarSym, KonSym, SpecSym, BaUcet, KodBanky;
    QString Stredisko, Vykon, Zakazka, UcetMD, UcetD;
    double Castka = 0.0;
};

// What one run needs, read at its start and handed by reference to RunTransfer or RunPosting and
// on to WriteLine. The parameters are therefore the same for all lines of the run, even if
// somebody edits them meanwhile.
struct TPayrollBatch::TContext {
    TParZpr Zpr;
    TParUct Uct;
    TPeople People;
    QDate Vystaveno, Splatnost;  // the lines' dates (transfer)
    QString Mena;
    bool DoubleEntry = true;
    QString DruhLabel;
    db::Statement Insert;
    QStringList Columns;
};

void TPayrollBatch::SetDocumentHook(std::function<void(int, bool)> hook) { s_documentHook = std::move(hook); }

TPayrollBatch::TPayrollBatch(TdmM& payroll, documents::TdmC& documents, db::Database& work, TBatchKind kind)
    : m_payroll(payroll), m_documents(documents), m_work(work), m_kind(kind)
{
}

db::Database& TPayrollBatch::Company() { return m_payroll.SharedDb(); }

QString TPayrollBatch::Caption() const
{
    return m_kind == TBatchKind::TransferPZ ? u"Přenos mezd do pohledávek a závazků"_s : u"Zaúčtování mezd"_s;
}

int TPayrollBatch::RightsEntity() const
{
    return m_kind == TBatchKind::TransferPZ ? data::EntityPrenosMezdDoPZ : data::EntityPrenosMezdDoDeniku;
}

// Checks the settings before a run is asked for; Run repeats the check with CheckSeries and its
// own messages. An empty result means that the series exist.
QString TPayrollBatch::SeriesSettingsError()
{
    db::Database& company = Company();
    const TParZpr p = ReadParZpr(company);
    if (m_kind == TBatchKind::TransferPZ) {
        if (!SeriesExists(company, p.DoklRadaP) || !SeriesExists(company, p.DoklRadaZ))
            return u"Některá dokladová řada pro přenos mezd do Pohledávek a závazků zadaná v Nastavení firmy, záložka "
                   u"Zpracování mezd neexistuje v seznamu dokladových řad"_s;
        return {};
    }
    if (!SeriesExists(company, p.DoklRadaU))
        return u"Dokladová řada pro přenos mezd do Interních dokladů zadaná v Nastavení firmy, záložka Zpracování "
               u"mezd neexistuje v seznamu dokladových řad"_s;
    return {};
}

QString TPayrollBatch::PaydayError(int rok, int mesic)
{
    // With no usable period entered yet there is nothing to judge, so no error is reported.
    if (!IsMonthNumber(mesic) || rok <= 1900)
        return {};
    const int den = ReadParZpr(Company()).DenVyplaty;
    const QDate first(rok, mesic, 1);
    // The payday must exist in the wage month and in the next one, since the documents fall due in
    // the month after. A payday of 30 passes for March (31 and 30 days) but not for January 2023,
    // because February has 28 days.
    if (den > 0 && den <= first.daysInMonth() && den <= first.addMonths(1).daysInMonth())
        return {};
    return u"Den výplaty (Nastavení firmy, záložka Zpracování mezd) není dnem měsíce ve zpracovávaném nebo "
           u"následujícím měsíci"_s;
}

// Remembers the answer for each account during a run; Run clears the cache, so a changed chart of
// accounts is seen by the next run. WriteLine takes a negative number as an account missing from
// the chart and a positive one as a synthetic account that has analytic accounts under it.
int TPayrollBatch::PocetAU(const QString& ucet)
{
    auto it = m_pocetAU.find(ucet);
    if (it != m_pocetAU.end())
        return *it;
    documents::TdmC::TInternalDocumentLookup lookup(m_documents);
    return *m_pocetAU.insert(ucet, lookup.PocetAU(ucet));
}

// Makes the error and line tables anew and removes the batch of the run before. The batch table is
// created later by Group, so when a run breaks off between the two, Finish finds no batch instead
// of an outdated one.
void TPayrollBatch::MakeWorkTables()
{
    const bool pz = m_kind == TBatchKind::TransferPZ;
    const QString source = pz ? u"CPZ.DB"_s : u"CINTDOKL.DB"_s;
    db::TableDef errors;
    errors.name = kErrorTable;
    // FirmaNazev takes its size from the Firma field because AddError stores the partner's code in
    // it, not a name. The 150 characters of Chyba are the limit to which AddError cuts its
    // messages.
    errors.fields = {{u"Text"_s, db::FieldType::String, TextLength(u"CINTDOKL.DB"_s)},
                     {u"FirmaNazev"_s, db::FieldType::String, CompanyField(u"CINTDOKL.DB"_s, u"Firma"_s).size},
                     {u"Castka"_s, db::FieldType::Float, 1},
                     {u"TypChyby"_s, db::FieldType::String, 2},
                     {u"Chyba"_s, db::FieldType::String, 150}};
    // The order of these names is the order in which WriteLine lists its values. A column added,
    // removed or moved here needs the same change there, otherwise the values land in the wrong
    // columns.
    const QStringList lineColumns =
        pz ? QStringList{u"DoklSRada"_s,    u"KdyVystaveno"_s,
                         u"KdyUcPripad"_s,  u"DatumSpl"_s,
                         u"ParZnak"_s,      u"Text"_s,
                         u"Druh"_s,         u"SmerPlatby"_s,
                         u"Celkem"_s,       u"ZpusobUctovani"_s,
                         u"Uctovano"_s,     u"CelkemVlastni"_s,
                         u"UhrazVlastni"_s, u"ZalohyVlastni"_s,
                         u"Agenda"_s,       u"TypDokladu"_s,
                         u"UcetMD"_s,       u"UcetD"_s,
                         u"Zalohy"_s,       u"Uhrazeno"_s,
                         u"UhrazenoVse"_s,  u"Mena"_s,
                         u"Kurz"_s,         u"KurzMn"_s,
                         u"ZpracovatDPH"_s, u"Firma"_s,
                         u"FirmaNazev"_s,   u"FirmaOddeleni"_s,
                         u"FirmaJmeno"_s,   u"FirmaUlice"_s,
                         u"FirmaPSC"_s,     u"FirmaMisto"_s,
                         u"FirmaStat"_s,    u"FirmaICO"_s,
                         u"FirmaDIC"_s,     u"VarSym"_s,
                         u"KonSym"_s,       u"BaUcet"_s,
                         u"KodBanky"_s,     u"SpecSym"_s,
                         u"Stredisko"_s,    u"Vykon"_s,
                         u"Zakazka"_s,      u"Poznamka"_s,
                         u"StavUhrad"_s,    u"SouvisejiciDoklad"_s}
           : QStringList{u"Text"_s,      u"Firma"_s, u"Castka"_s,  u"VarSym"_s, u"ParZnak"_s, u"Druh"_s,
                         u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s, u"UcetMD"_s, u"UcetD"_s};
    db::TableDef lines;
    lines.name = kLineTable;
    // Types and sizes are copied from the company's tables, so a value that fits the work table
    // also fits the document made from it.
    for (const QString& c : lineColumns)
        lines.fields.push_back(CompanyField(source, c));
    // Kept for Run, which prepares the insert from the same list and so in the same order.
    m_lineColumns = lines.fields;
    for (const db::TableDef* def : {&errors, &lines}) {
        if (m_work.tableExists(def->name))
            m_work.dropTable(def->name);
        m_work.createTable(*def);
    }
    if (m_work.tableExists(kBatchTable))
        m_work.dropTable(kBatchTable);
}

void TPayrollBatch::AddError(const TLine& line, const QString& kind, const QString& message)
{
    // Adds one row per message and raises the counter of the run, so a line with two errors counts
    // as two. The kind "E" counts as an error and whatever else is passed as a warning. It needs
    // m_run, which Run sets before the first line is written.
    m_work.queue(SqlBuilder::insert(m_work.requireTable(kErrorTable),
                                    {u"Text"_s, u"FirmaNazev"_s, u"Castka"_s, u"TypChyby"_s, u"Chyba"_s},
                                    {line.Text, line.Firma, line.Castka, kind, message.left(150)}));
    (kind == u"E"_s ? m_run->Errors : m_run->Warnings) += 1;
}

// The common end of both runs: drops a line without an amount, shortens its text, stores it and
// checks it. A line with errors is stored all the same, so that it stays visible in the batch
// beside its messages.
void TPayrollBatch::WriteLine(TContext& c, TLine line)
{
    // A line of no amount makes no document.
    if (RoundEx(-2, line.Castka) == 0.0)
        return;
    const bool pz = m_kind == TBatchKind::TransferPZ;
    const int length = TextLength(pz ? u"CPZ.DB"_s : u"CINTDOKL.DB"_s);
    if (line.Text.size() > length) {
        // The whole text is kept for the message, while the error row carries the shortened one,
        // the same text the document will get. Group works with the shortened text too, so lines
        // whose texts differ only beyond the limit can fall into one document.
        const QString whole = line.Text;
        line.Text.truncate(length);
        AddError(line, u"V"_s,
                 u"Text „%1“ je delší než %2 znaků, doklad dostane zkrácený text."_s.arg(whole).arg(length));
    }
    // A line without a partner stores empty partner columns. They belong to the grouping columns
    // of the transfer, so such lines can be grouped with one another.
    const auto partner = line.Partner.value_or(documents::TdmC::TOutsidePZData::TPartner{});
    QVariantList values;
    if (pz) {
        // The values are bound by position and must follow lineColumns of MakeWorkTables exactly,
        // 46 of them for the transfer and 11 for the posting.
        values = {line.Rada,
                  c.Vystaveno,
                  c.Vystaveno,
                  c.Splatnost,
                  line.ParZnak,
                  line.Text,
                  line.Druh,
                  line.Rada == c.Zpr.DoklRadaP   ? u"P"_s
                  : line.Rada == c.Zpr.DoklRadaZ ? u"V"_s
                                                 : QString(),
                  line.Castka,
                  u"N"_s,
                  u"N"_s,
                  line.Castka,
                  0.0,
                  0.0,
                  u"PZ"_s,
                  QString(),
                  QString(),
                  QString(),
                  0.0,
                  0.0,
                  false,
                  c.Mena,
                  1.0,
                  1,
                  false,
                  line.Firma,
                  partner.Nazev,
                  partner.Oddeleni,
                  partner.Jmeno,
                  partner.Ulice,
                  partner.PSC,
                  partner.Misto,
                  partner.Stat,
                  partner.ICO,
                  partner.DIC,
                  line.VarSym,
                  line.KonSym,
                  line.BaUcet,
                  line.KodBanky,
                  line.SpecSym,
                  line.Stredisko,
                  line.Vykon,
                  line.Zakazka,
                  QString(),
                  u"N"_s,
                  QString()};
    } else {
        values = {line.Text,      line.Firma, line.Castka,  line.VarSym, line.ParZnak, line.Druh,
                  line.Stredisko, line.Vykon, line.Zakazka, line.UcetMD, line.UcetD};
    }
    // The single prepared statement serves all the lines; it has to be reset before new values can
    // be bound to it.
    c.Insert.reset();
    c.Insert.bindAll(values);
    c.Insert.queue();

    // The line's checks: errors block the Finish, warnings only tell.
    db::Database& company = Company();
    data::TCheckList errors, warnings;
    if (pz) {
        // The kinds and banks of the run read once each.
        const TBatchPZLookups lookups{
            [this, &company](const QString& druh) {
                auto known = m_kinds.find(druh);
                if (known == m_kinds.end())
                    known = m_kinds.insert(
                        druh, company.rowCount(u"LDRUHY.DB"_s, SqlBuilder::equals({u"Druh"_s}, {druh})) > 0);
                return *known;
            },
            [this](const QString& kod) {
                auto known = m_banks.find(kod);
                if (known == m_banks.end())
                    known = m_banks.insert(kod, documents::payments::BankKnown(kod));
                return *known;
            }};
        // The two look-ups keep their answers in m_kinds and m_banks. A run over hundreds of wages
        // repeats a few kinds and banks, and without them each line would query the database
        // again.
        CheckBatchPZRow(company, c.DoubleEntry, c.DruhLabel,
                        {line.Druh, line.VarSym, line.SpecSym, line.KonSym, line.BaUcet, line.KodBanky}, errors,
                        warnings, &lookups);
    } else {
        CheckSymbolDigits(line.VarSym, errors);
        if (!line.Druh.isEmpty()) {
            auto known = m_kinds.find(line.Druh);
            if (known == m_kinds.end())
                known = m_kinds.insert(
                    line.Druh, company.rowCount(u"LDRUHY.DB"_s, SqlBuilder::equals({u"Druh"_s}, {line.Druh})) > 0);
            if (!*known)
                errors.Add(
                    u"Chybný druh účtování %1. Opravte druh nebo jej doplňte do seznamu druhů."_s.arg(line.Druh));
        }
        // An empty account is passed over here without a message; the check concerns accounts that
        // are given but cannot be posted to.
        for (const QString& ucet : {line.UcetMD, line.UcetD}) {
            if (ucet.isEmpty())
                continue;
            const int pocetAU = PocetAU(ucet);
            if (pocetAU < 0)
                errors.Add(
                    u"Účet %1 není v účtovém rozvrhu. Opravte účet nebo jej doplňte do účtového rozvrhu."_s.arg(ucet));
            else if (pocetAU != 0)
                errors.Add(
                    u"Použitý syntetický účet %1 bez analytiky. U účtů, které mají v účtovém rozvrhu analytické "
                    u"účty, použijte analytický účet."_s.arg(ucet));
        }
        // Without double entry the kind is what classifies the document, so it may not be left
        // empty. With double entry an empty kind passes, and a given one is still looked up above.
        if (!c.DoubleEntry && line.Druh.isEmpty())
            errors.Add(
                u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s.arg(c.DruhLabel));
    }
    for (const QString& e : errors.Lines)
        AddError(line, u"E"_s, e);
    for (const QString& w : warnings.Lines)
        AddError(line, u"V"_s, w);
}

bool TPayrollBatch::Run(const TBatchOptions& options, TBatchRun& result, TBatchProgress* progress)
{
    result = {};
    m_run = &result;
    // The caches hold answers from the company's tables and must not outlive a run: the user may
    // have added the missing kind, bank or account just to repeat it.
    m_pocetAU.clear();
    m_kinds.clear();
    m_banks.clear();
    // The yearly parameters read once a month for the run (nothing edits
    // them during it).
    const TMzdParametryScope parametry;
    // With no user signed in the right is not asked for. The test comes before anything is read or
    // any work table is touched.
    if (data::CurrentUser && !data::CurrentUser->HasRight(RightsEntity(), data::RightPouzit)) {
        result.Refusal << data::TBoUser::RefusalText(data::RightPouzit, RightsEntity());
        return false;
    }
    db::Database& company = Company();
    // The values are given by position and have to follow the order of the fields in TContext.
    TContext c{ReadParZpr(company), ReadParUct(company), TPeople(company), {}, {}, {}, true, {}, {}, {}};
    if (m_kind == TBatchKind::TransferPZ) {
        CheckSeries(company, c.Zpr.DoklRadaP, u"Zadejte dokladovou řadu pro přenos do pohledávek"_s,
                    u"Dokladová řada pro přenos mezd do pohledávek není v seznamu dokladových řad"_s, result.Refusal);
        CheckSeries(company, c.Zpr.DoklRadaZ, u"Zadejte dokladovou řadu pro přenos do závazků"_s,
                    u"Dokladová řada pro přenos mezd do závazků není v seznamu dokladových řad"_s, result.Refusal);
    } else {
        CheckSeries(company, c.Zpr.DoklRadaU, u"Zadejte dokladovou řadu pro účtování měsíčních mezd"_s,
                    u"Dokladová řada pro účtování měsíčních mezd není v seznamu dokladových řad"_s, result.Refusal);
    }
    if (!result.Refusal.isEmpty())
        return false;

    ledger::TdmL& l = *ledger::dmL;
    c.DoubleEntry = l.IsDoubleEntry();
    c.Mena = l.FirmaString(u"Mena"_s);
    // The label of the kind is taken from the agenda the documents go to, so the messages call the
    // field by the name the user sees there; without such a field its plain name is used.
    const TFTable& documentsTable = m_kind == TBatchKind::TransferPZ ? m_documents.taPZ : m_documents.taIntDokl;
    const dataset::TField* druh = documentsTable.FindField(u"Druh"_s);
    c.DruhLabel = druh ? druh->DisplayLabel() : u"Druh"_s;
    if (IsMonthNumber(options.Mesic)) {
        // These dates only fill the line table. Group does not carry them into the batch, and
        // WriteTransfer works out the dates of the documents itself: the last day of the month and
        // the payday of the next one.
        c.Vystaveno = DayOfMonth(options.Rok, options.Mesic, c.Zpr.DenVyplaty);
        c.Splatnost = QDate(options.Rok, options.Mesic, 1).addMonths(1);
    }

    MakeWorkTables();
    // All lines, messages and the grouped batch are written in one transaction of the work
    // database, which spares a commit per line. The batch is committed together with the lines it
    // was summed from.
    auto work = m_work.begin();
    // The line table's insert, prepared once.
    QStringList columns;
    for (const db::FieldDef& f : m_lineColumns)
        columns << f.name;
    // The null values are placeholders that give the statement one parameter per column; WriteLine
    // binds the real ones.
    c.Insert =
        m_work.prepare(SqlBuilder::insert(m_work.requireTable(kLineTable), columns, QVariantList(columns.size())));
    if (m_kind == TBatchKind::TransferPZ)
        RunTransfer(c, options, progress);
    else
        RunPosting(c, options, progress);
    // The prepared statement is released before Group creates a table in the same database.
    c.Insert = {};
    Group(options);
    work.commit();
    result.BatchRows = int(m_work.rowCount(kBatchTable));
    result.Built = true;
    m_run = nullptr;
    return true;
}

// Walks the wages of the month and makes the payables and the receivable of each one, then a
// single line for the employer's social insurance. The lines are still separate here; Group joins
// those that agree in all grouping columns.
void TPayrollBatch::RunTransfer(TContext& c, const TBatchOptions& options, TBatchProgress* progress)
{
    db::Database& company = Company();
    const TRows wages = ReadWages(company, options.Rok, options.Mesic);
    TDetails srazky(company, u"MSRAZKY.DB"_s,
                    {u"Klic"_s, u"Druh"_s, u"Nazev"_s, u"Firma"_s, u"Castka"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s,
                     u"BaUcet"_s, u"KodBanky"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s},
                    options.Rok, options.Mesic);
    // operator[] creates an empty row for an ID that is not in the table, so a missing parameter
    // row gives empty texts instead of a failure.
    const auto param = [&c](int id, const QString& field) { return c.Uct[id].value(field); };
    // The wage's or person's own value wins, then the parameter. A parameter made of hyphens is
    // turned into an empty value, so "---" does not get into a document as a symbol or a cost
    // centre.
    const auto paramOr = [&c](const QString& preferred, int id, const QString& field) {
        if (!preferred.isEmpty())
            return preferred;
        const QString v = c.Uct[id].value(field);
        return OnlyHyphens(v) ? QString() : v;
    };
    const auto adresa = [&c](TLine& line, const QString& firma) {
        line.Firma = firma;
        // When the address book has no such partner, the code stays in the line and the partner's
        // columns stay empty.
        const TPerson& a = c.People.Adresa(firma);
        if (a.Found)
            line.Partner = documents::TdmC::TOutsidePZData::TPartner{
                a[u"Nazev"_s],
                a[u"Oddeleni"_s],
                FormatPersonName(a[u"Titul"_s], a[u"KrestniJmeno"_s], a[u"Prijmeni"_s], {}, {}),
                a[u"Ulice"_s],
                a[u"PSC"_s],
                a[u"Misto"_s],
                a[u"Stat"_s],
                a[u"ICO"_s],
                a[u"DIC"_s]};
    };
    // The employee's number goes into Firma and the name is composed from its parts. For an
    // employee who is not found the partner is set, but with empty fields.
    const auto zamest = [&c](TLine& line, const QString& prac) {
        line.Firma = prac;
        const TPerson& z = c.People.Zamest(prac);
        line.Partner = documents::TdmC::TOutsidePZData::TPartner{
            {},
            {},
            FormatPersonName(z[u"Titul"_s], z[u"KrestniJmeno"_s], z[u"Prijmeni"_s], {}, {}),
            z[u"Ulice"_s],
            z[u"PSC"_s],
            z[u"Misto"_s],
            {},
            {},
            {}};
    };
    const auto pojist = [&c](TLine& line, const QString& kod) {
        line.Firma = kod;
        const TPerson& p = c.People.Pojist(kod);
        line.Partner = documents::TdmC::TOutsidePZData::TPartner{
            p[u"Nazev"_s], {}, {}, p[u"Ulice"_s], p[u"PSC"_s], p[u"Misto"_s], p[u"Stat"_s], p[u"ICO"_s], p[u"DIC"_s]};
    };
    // A document from a parameter row: text, kind, partner of the address
    // book and symbols of the row.
    const auto fromParam = [&](int id, int rok, int mesic, TLine& line) {
        // Sets the text, kind, partner and symbols from the row, but not the amount, the series or
        // the cost columns; those come from base() or from the caller.
        line.Text = param(id, u"Text"_s);
        line.Druh = param(id, u"Druh"_s);
        adresa(line, param(id, u"Firma"_s));
        line.VarSym = ResolveSymbolPattern(rok, mesic, param(id, u"VarSym"_s));
        line.KonSym = param(id, u"KonSym"_s);
        line.SpecSym = param(id, u"SpecSym"_s);
        line.BaUcet = param(id, u"BaUcet"_s);
        line.KodBanky = param(id, u"KodBanky"_s);
    };
    const QString radaP = c.Zpr.DoklRadaP, radaZ = c.Zpr.DoklRadaZ;
    double sumZaklSP = 0.0;
    QString lastParZnak;
    if (progress)
        progress->Start(int(wages.size()));
    for (std::size_t w = 0; w < wages.size(); ++w) {
        if (progress)
            progress->Step(int(w + 1));
        const int rok = wages.Int(w, u"Rok"_s), mesic = wages.Int(w, u"Mesic"_s);
        if (rok != options.Rok || mesic != options.Mesic)
            continue;
        const QString parZnak = PayrollPeriodCode(rok, mesic);
        lastParZnak = parZnak;
        const QString obdobi = FormatMzdoveObdobi(rok, mesic);
        const QString prac = wages.Text(w, u"Prac"_s);
        const QString pojistovna = wages.Text(w, u"Pojistovna"_s);
        // Fills what the lines of one wage have in common. The cost centre, activity and job come
        // from the wage and are taken from the parameter row of the given ID when the wage has
        // none.
        const auto base = [&](int id, const QString& rada) {
            TLine line;
            line.Rada = rada;
            line.ParZnak = parZnak;
            line.Stredisko = paramOr(wages.Text(w, u"Stredisko"_s), id, u"Stredisko"_s);
            line.Vykon = paramOr(wages.Text(w, u"Vykon"_s), id, u"Vykon"_s);
            line.Zakazka = paramOr(wages.Text(w, u"Zakazka"_s), id, u"Zakazka"_s);
            return line;
        };
        // Health insurance, the employee's part and the employer's.
        const double zpZa = wages.Real(w, u"ZPZa"_s);
        // The employer's part is the rest of the total. With a total of 2700 and 900 paid by the
        // employee the lines are 900 and 1800. They agree in all other values, so Group joins them
        // into one payable of 2700, along with the other employees of the same insurer.
        for (const double amount : {zpZa, ComputeZPCelkem(rok, mesic, wages.Real(w, u"ZaklZP"_s)) - zpZa}) {
            TLine line = base(3000, radaZ);
            line.Castka = amount;
            line.Text = param(3000, u"Text"_s);
            line.Druh = param(3000, u"Druh"_s);
            pojist(line, pojistovna);
            const TPerson& p = c.People.Pojist(pojistovna);
            line.VarSym = ResolveSymbolPattern(rok, mesic, p[u"VarSym"_s]);
            line.KonSym = p[u"KonSym"_s];
            line.SpecSym = p[u"SpecSym"_s];
            line.BaUcet = p[u"BaUcet"_s];
            line.KodBanky = p[u"KodBanky"_s];
            WriteLine(c, line);
        }
        // Social insurance, the employee's part.
        {
            TLine line = base(3010, radaZ);
            fromParam(3010, rok, mesic, line);
            // The uncollected part is taken off the payable: 1300 withheld with Neodpr of 200
            // leaves 1100. The posting does it differently, with the full amount on one line and
            // each MNEODPR row on a line of its own.
            line.Castka = wages.Real(w, u"SPZa"_s) - wages.Real(w, u"Neodpr"_s);
            WriteLine(c, line);
        }
        // The tax, advance or withheld.
        const QString typDan = wages.Text(w, u"TypDan"_s);
        // "Z" and "S" lead to different parameter rows and so to separate payables. A wage with
        // another type gives no tax line.
        if (typDan == u"Z"_s || typDan == u"S"_s) {
            const int id = typDan == u"Z"_s ? 3020 : 3030;
            TLine line = base(id, radaZ);
            fromParam(id, rok, mesic, line);
            // The yearly settlement is offset against the tax of the month, so a settlement larger
            // than the tax makes the amount negative. WriteLine drops zero amounts, not negative
            // ones.
            line.Castka = wages.Real(w, u"Dan"_s) - wages.Real(w, u"RocniVyuct"_s);
            WriteLine(c, line);
        }
        // The receivable from the employee.
        {
            TLine line = base(3080, radaP);
            line.Castka = wages.Real(w, u"Dluh"_s);
            line.Text = TextWithParamNote(param(3080, u"Text"_s), obdobi);
            line.Druh = param(3080, u"Druh"_s);
            zamest(line, prac);
            line.VarSym = ResolveSymbolPattern(rok, mesic, param(3080, u"VarSym"_s));
            line.KonSym = param(3080, u"KonSym"_s);
            line.SpecSym = param(3080, u"SpecSym"_s);
            WriteLine(c, line);
        }
        // Reading the employee once here is enough for the two net wage lines. The reference
        // remains valid because zamest() below asks for the same employee and adds nothing to the
        // cache.
        const TPerson& z = c.People.Zamest(prac);
        // The net wage to the bank account.
        {
            TLine line = base(3060, radaZ);
            line.Castka = wages.Real(w, u"NaUcet"_s);
            line.Text = TextWithParamNote(param(3060, u"Text"_s), obdobi);
            line.Druh = param(3060, u"Druh"_s);
            zamest(line, prac);
            // The employee's own symbols come first and the parameter's are the substitute. The
            // variable symbol may be a pattern in either place, since the chosen one is resolved.
            line.VarSym = ResolveSymbolPattern(rok, mesic, paramOr(z[u"VarSym"_s], 3060, u"VarSym"_s));
            line.KonSym = paramOr(z[u"KonSym"_s], 3060, u"KonSym"_s);
            line.SpecSym = paramOr(z[u"SpecSym"_s], 3060, u"SpecSym"_s);
            line.BaUcet = z[u"BaUcet"_s];
            line.KodBanky = z[u"KodBanky"_s];
            WriteLine(c, line);
        }
        // The net wage in cash; without a partner when the cash wages go
        // as one payable.
        {
            TLine line = base(3070, radaZ);
            // The cash part is computed from the net wage and the part sent to the account, so it
            // has to use the same NaUcet as the bank line above. A wage paid wholly to the account
            // should come out as zero here and then makes no line.
            line.Castka = ComputeDobVHot(wages.Real(w, u"Dobirka"_s), wages.Real(w, u"NaUcet"_s));
            line.Text = TextWithParamNote(param(3070, u"Text"_s), obdobi);
            line.Druh = param(3070, u"Druh"_s);
            if (!options.SumMzHot)
                zamest(line, prac);
            line.VarSym = ResolveSymbolPattern(rok, mesic, paramOr(z[u"VarSym"_s], 3070, u"VarSym"_s));
            line.KonSym = paramOr(z[u"KonSym"_s], 3070, u"KonSym"_s);
            WriteLine(c, line);
        }
        // Each deduction to its creditor.
        const TRows& s = srazky.Rows();
        for (const std::size_t d : srazky.Of(wages.Int(w, u"Klic"_s))) {
            // Not built with base(), because a deduction has its own cost columns: those fall back
            // to parameter row 3050 and the values of the wage are not used.
            TLine line;
            line.Rada = radaZ;
            line.ParZnak = parZnak;
            line.Castka = s.Real(d, u"Castka"_s);
            // Here the name of the deduction is the text and the parameter's text is the note in
            // brackets, the reverse of the wage lines.
            line.Text = TextWithParamNote(s.Text(d, u"Nazev"_s), param(3050, u"Text"_s));
            line.Druh = paramOr(s.Text(d, u"Druh"_s), 3050, u"Druh"_s);
            adresa(line, s.Text(d, u"Firma"_s));
            line.VarSym = ResolveSymbolPattern(rok, mesic, paramOr(s.Text(d, u"VarSym"_s), 3050, u"VarSym"_s));
            line.KonSym = paramOr(s.Text(d, u"KonSym"_s), 3050, u"KonSym"_s);
            line.SpecSym = paramOr(s.Text(d, u"SpecSym"_s), 3050, u"SpecSym"_s);
            line.BaUcet = s.Text(d, u"BaUcet"_s);
            line.KodBanky = s.Text(d, u"KodBanky"_s);
            line.Stredisko = paramOr(s.Text(d, u"Stredisko"_s), 3050, u"Stredisko"_s);
            line.Vykon = paramOr(s.Text(d, u"Vykon"_s), 3050, u"Vykon"_s);
            line.Zakazka = paramOr(s.Text(d, u"Zakazka"_s), 3050, u"Zakazka"_s);
            WriteLine(c, line);
        }
        // The bases are only added up here; the employer's insurance is computed once from the sum
        // below, so the rounding happens once for the period and not for each employee.
        sumZaklSP += wages.Real(w, u"ZaklSP"_s);
    }
    // The employer's social insurance on the bases of the period.
    {
        TLine line;
        line.Rada = radaZ;
        line.ParZnak = lastParZnak;
        // Uses the same parameter row, symbols and period code as the employees' part, so Group
        // can join the two into one payable to the same partner. When the cost columns are part of
        // the grouping, this line goes by the parameter's values, as it belongs to no single wage.
        fromParam(3010, options.Rok, options.Mesic, line);
        line.Castka = ComputeSPPodnik(options.Rok, options.Mesic, sumZaklSP);
        line.Stredisko = paramOr({}, 3010, u"Stredisko"_s);
        line.Vykon = paramOr({}, 3010, u"Vykon"_s);
        line.Zakazka = paramOr({}, 3010, u"Zakazka"_s);
        WriteLine(c, line);
    }
    if (progress)
        progress->Finish();
}

// Makes the accounting lines of the month: those of each wage with its details, then the
// employer's social insurance for the period. Employees and members are posted by separate
// parameter rows, which is why two sums of the bases are kept.
void TPayrollBatch::RunPosting(TContext& c, const TBatchOptions& options, TBatchProgress* progress)
{
    db::Database& company = Company();
    const TRows wages = ReadWages(company, options.Rok, options.Mesic);
    const QStringList detailFields{u"Klic"_s,  u"Druh"_s,      u"Nazev"_s, u"Castka"_s, u"UcetMD"_s,
                                   u"UcetD"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s};
    // Each of the four lists keeps its own position and is walked beside the wages. All of them
    // are asked for the key of every wage handled below, in ascending order.
    TDetails vykaz(
        company, u"MVYKAZ.DB"_s,
        {u"Klic"_s, u"Mnozstvi"_s, u"Sazba"_s, u"UcetMD"_s, u"UcetD"_s, u"Stredisko"_s, u"Vykon"_s, u"Zakazka"_s},
        options.Rok, options.Mesic);
    TDetails srazky(company, u"MSRAZKY.DB"_s, QStringList(detailFields) << u"Firma"_s, options.Rok, options.Mesic);
    TDetails davky(company, u"MDAVKY.DB"_s, detailFields, options.Rok, options.Mesic);
    TDetails neodpr(company, u"MNEODPR.DB"_s, detailFields, options.Rok, options.Mesic);

    const auto orParam = [](const QString& value, const QString& p) { return !value.isEmpty() ? value : p; };
    // The pairing code is given only when one of the two accounts begins with 331 or 366 and the
    // settings ask for balances on that group. Elsewhere it stays empty. Since ParZnak is a
    // grouping column, a code set needlessly would also influence which lines are joined.
    const auto pairing = [&c](const QString& md, const QString& d, const QString& code) {
        const auto on = [&](const QString& prefix) { return md.left(3) == prefix || d.left(3) == prefix; };
        return (c.Zpr.Saldo331 && on(u"331"_s)) || (c.Zpr.Saldo366 && on(u"366"_s)) ? code : QString();
    };
    double sumEmployees = 0.0, sumMembers = 0.0;
    QString lastParZnak, lastStredisko, lastVykon, lastZakazka;
    if (progress)
        progress->Start(int(wages.size()));
    for (std::size_t w = 0; w < wages.size(); ++w) {
        if (progress)
            progress->Step(int(w + 1));
        const int rok = wages.Int(w, u"Rok"_s), mesic = wages.Int(w, u"Mesic"_s);
        if (rok != options.Rok || mesic != options.Mesic)
            continue;
        const QString prac = wages.Text(w, u"Prac"_s);
        const QString pojistovna = wages.Text(w, u"Pojistovna"_s);
        const bool employee = c.People.IsEmployee(prac);
        const QString zamestAU = c.People.Zamest(prac)[u"AU"_s];
        const QString pojistAU = c.People.Pojist(pojistovna)[u"AU"_s];
        const QString code = PayrollPeriodCode(rok, mesic);
        // Decides how finely the wages are posted. With the setting on, each person's number
        // stands in Firma and keeps the lines apart in Group; with it off, Firma is empty and
        // lines with the same text, accounts and symbols are summed into one document.
        const QString wagePartner = c.Zpr.UctovatZaPrac ? prac : QString();
        lastParZnak = code;
        lastStredisko = wages.Text(w, u"Stredisko"_s);
        lastVykon = wages.Text(w, u"Vykon"_s);
        lastZakazka = wages.Text(w, u"Zakazka"_s);
        // A line of the parameter row of this person (employee or member).
        const auto make = [&](int employeeId, double amount, const QString& firma, bool insurerSuffix,
                              const TRows* detail = nullptr, std::size_t d = 0) {
            // The rows for members lie 1000 above those for employees: 1010 becomes 2010. The
            // employer's lines after the loop follow the same rule with 1040 and 2040.
            const int id = employee ? employeeId : employeeId + 1000;
            const QHash<QString, QString>& p = c.Uct[id];
            const auto value = [&](const QString& field) {
                // A detail line takes its cost columns from the detail, a plain one from the wage;
                // an empty value gives way to the parameter in both cases.
                const QString own = detail ? detail->Text(d, field) : wages.Text(w, field);
                return orParam(own, p.value(field));
            };
            TLine line;
            line.Castka = amount;
            line.Text = p.value(u"Text"_s);
            line.Druh = p.value(u"Druh"_s);
            line.Firma = firma;
            line.Stredisko = value(u"Stredisko"_s);
            line.Vykon = value(u"Vykon"_s);
            line.Zakazka = value(u"Zakazka"_s);
            // Lines that do not concern the insurer hide its suffix. A parameter mode "PA" then
            // falls back to the employee's suffix and "P" leaves the account bare.
            const QString au = insurerSuffix ? pojistAU : QString();
            line.UcetMD = ComposeAnalyticAccount(p.value(u"UcetMD"_s), p.value(u"ZpAUMD"_s), zamestAU, au);
            line.UcetD = ComposeAnalyticAccount(p.value(u"UcetD"_s), p.value(u"ZpAUD"_s), zamestAU, au);
            if (detail) {
                // An account entered on the detail replaces the composed one as it stands, without
                // any suffix.
                line.UcetMD = orParam(detail->Text(d, u"UcetMD"_s), line.UcetMD);
                line.UcetD = orParam(detail->Text(d, u"UcetD"_s), line.UcetD);
            }
            // Has to come after the accounts are final, because an account given by a detail can
            // bring the line under 331 or 366, or out of it.
            line.ParZnak = pairing(line.UcetMD, line.UcetD, code);
            return line;
        };
        const auto paramText = [&](int employeeId) {
            return c.Uct[employee ? employeeId : employeeId + 1000][u"Text"_s];
        };
        const auto paramFirma = [&](int employeeId) {
            return c.Uct[employee ? employeeId : employeeId + 1000][u"Firma"_s];
        };

        // Piecework is left out of the gross wage here and reaches the posting through the MVYKAZ
        // rows below; without the subtraction it would be posted twice.
        WriteLine(c, make(1000, wages.Real(w, u"HrubaMzda"_s) - wages.Real(w, u"UkolovaMzda"_s), wagePartner, false));
        WriteLine(c, make(1095, wages.Real(w, u"Zaloha"_s), wagePartner, false));
        const double zpZa = wages.Real(w, u"ZPZa"_s);
        const QString varSymZP = ResolveSymbolPattern(rok, mesic, c.People.Pojist(pojistovna)[u"VarSym"_s]);
        // Split like the transfer: the employee's part, and the total less that part for the
        // employer. The posting uses separate parameter rows for the two, so they can go to
        // different accounts.
        for (const auto& [id, amount] :
             {std::pair{1010, zpZa}, std::pair{1020, ComputeZPCelkem(rok, mesic, wages.Real(w, u"ZaklZP"_s)) - zpZa}}) {
            TLine line = make(id, amount, pojistovna, true);
            line.VarSym = varSymZP;
            WriteLine(c, line);
        }
        // The full amount, not lowered by Neodpr; the uncollected items have their own lines under
        // 1080.
        WriteLine(c, make(1030, wages.Real(w, u"SPZa"_s), paramFirma(1030), false));
        const QString typDan = wages.Text(w, u"TypDan"_s);
        if (typDan == u"Z"_s || typDan == u"S"_s) {
            const int id = typDan == u"Z"_s ? 1050 : 1060;
            WriteLine(c, make(id, wages.Real(w, u"Dan"_s), paramFirma(id), false));
        }
        WriteLine(c, make(1090, wages.Real(w, u"Dluh"_s), prac, false));
        {
            TLine line = make(1070, wages.Real(w, u"RocniVyuct"_s), prac, false);
            // The yearly settlement shares parameter row 1070 with the benefits from MDAVKY. Its
            // own text keeps it in a separate document when Group joins lines by text.
            line.Text = TextWithParamNote(u"Roční vyúčtování daně"_s, paramText(1070));
            WriteLine(c, line);
        }
        const int klic = wages.Int(w, u"Klic"_s);
        for (const std::size_t d : vykaz.Of(klic)) {
            const TRows& r = vykaz.Rows();
            // A row with Mnozstvi 20 and Sazba 15 posts 300. The row is passed along so that its
            // accounts and cost columns take precedence.
            WriteLine(c, make(1005, r.Real(d, u"Mnozstvi"_s) * r.Real(d, u"Sazba"_s), wagePartner, false, &r, d));
        }
        // Deductions, benefits and uncollected items differ only in the parameter row and in the
        // partner: a deduction names its own, the other two use the partner of the wage.
        const struct {
            TDetails* details;
            int id;
            bool ownFirma;
        } named[] = {{&srazky, 1100, true}, {&davky, 1070, false}, {&neodpr, 1080, false}};
        for (const auto& n : named) {
            const TRows& r = n.details->Rows();
            for (const std::size_t d : n.details->Of(klic)) {
                TLine line =
                    make(n.id, r.Real(d, u"Castka"_s), n.ownFirma ? r.Text(d, u"Firma"_s) : wagePartner, false, &r, d);
                // The detail's name and kind replace those of the parameter that make() filled in;
                // the parameter's text moves into the brackets.
                line.Text = TextWithParamNote(r.Text(d, u"Nazev"_s), paramText(n.id));
                line.Druh = orParam(r.Text(d, u"Druh"_s), line.Druh);
                WriteLine(c, line);
            }
        }
        (employee ? sumEmployees : sumMembers) += wages.Real(w, u"ZaklSP"_s);
    }
    // The employer's social insurance on the summed bases: the employees'
    // part, then the members' as the rest of the whole.
    const double employeesPart = ComputeSPPodnik(options.Rok, options.Mesic, sumEmployees);
    const double membersPart = ComputeSPPodnik(options.Rok, options.Mesic, sumEmployees + sumMembers) - employeesPart;
    for (const auto& [id, amount] : {std::pair{1040, employeesPart}, std::pair{2040, membersPart}}) {
        const QHash<QString, QString>& p = c.Uct[id];
        TLine line;
        line.Castka = amount;
        line.Text = p.value(u"Text"_s);
        line.Druh = p.value(u"Druh"_s);
        line.Firma = p.value(u"Firma"_s);
        // With an empty mode the account is only trimmed and raised to capitals; a sum over many
        // people has no one's suffix to add.
        line.UcetMD = ComposeAnalyticAccount(p.value(u"UcetMD"_s), {}, {}, {});
        line.UcetD = ComposeAnalyticAccount(p.value(u"UcetD"_s), {}, {}, {});
        const bool fromWage = id == 2040;
        line.Stredisko = orParam(fromWage ? lastStredisko : QString(), p.value(u"Stredisko"_s));
        line.Vykon = orParam(fromWage ? lastVykon : QString(), p.value(u"Vykon"_s));
        line.Zakazka = orParam(fromWage ? lastZakazka : QString(), p.value(u"Zakazka"_s));
        // In a month without wages there is no period code to pair by.
        line.ParZnak = lastParZnak.isEmpty() ? QString() : pairing(line.UcetMD, line.UcetD, lastParZnak);
        WriteLine(c, line);
    }
    if (progress)
        progress->Finish();
}

// Sums the lines into the batch, one row per future document. Lines are joined when they agree in
// every listed column, so each column added here makes the documents finer. Error and warning
// messages are not touched.
void TPayrollBatch::Group(const TBatchOptions& options)
{
    const bool pz = m_kind == TBatchKind::TransferPZ;
    // The optional columns are appended below only when chosen. One not chosen is missing from the
    // batch altogether, so Finish has to be given the same options as Run: a column asked for only
    // there would read as empty.
    QStringList columns =
        pz ? QStringList{u"DoklSRada"_s,  u"Text"_s,       u"Firma"_s,    u"FirmaNazev"_s, u"FirmaOddeleni"_s,
                         u"FirmaJmeno"_s, u"FirmaUlice"_s, u"FirmaPSC"_s, u"FirmaMisto"_s, u"FirmaStat"_s,
                         u"FirmaICO"_s,   u"FirmaDIC"_s,   u"VarSym"_s,   u"KonSym"_s,     u"SpecSym"_s,
                         u"BaUcet"_s,     u"KodBanky"_s,   u"Druh"_s,     u"ParZnak"_s}
           : QStringList{u"Text"_s, u"Firma"_s, u"VarSym"_s, u"ParZnak"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s};
    // The optional columns from a fixed list, chosen by the three options.
    if (options.Stred)
        columns << u"Stredisko"_s;
    if (options.Vykony)
        columns << u"Vykon"_s;
    if (options.Zakaz)
        columns << u"Zakazka"_s;
    const QString amount = pz ? u"Celkem"_s : u"Castka"_s;
    const QString source = pz ? u"CPZ.DB"_s : u"CINTDOKL.DB"_s;
    const QStringList all = QStringList(columns) << amount;
    db::TableDef batch;
    batch.name = kBatchTable;
    // The batch columns copy the company's definitions like the line table does, so the summed
    // rows keep the sizes of the fields they will be written to.
    for (const QString& c : all)
        batch.fields.push_back(CompanyField(source, c));
    if (m_work.tableExists(kBatchTable))
        m_work.dropTable(kBatchTable);
    m_work.createTable(batch);
    SqlBuilder q;
    // The list of the target columns and the select list share one order, the grouping columns
    // first and the sum last. The sum is stored unrounded; the writers round it for the document.
    q.raw(u"insert into "_s).ident(m_work.requireTable(kBatchTable)).raw(u" ("_s);
    q.identList(all).raw(u") select "_s).identList(columns);
    q.raw(u", sum("_s).ident(amount).raw(u") from "_s).ident(m_work.requireTable(kLineTable));
    q.raw(u" group by "_s).identList(columns);
    m_work.exec(q);
}

TBatchEarlierRun TPayrollBatch::EarlierRun(int rok, int mesic)
{
    TBatchEarlierRun out;
    // An invalid month counts as not processed; the date arithmetic below needs a valid one.
    if (!IsMonthNumber(mesic))
        return out;
    db::Database& company = Company();
    const TParZpr p = ReadParZpr(company);
    SqlBuilder q;
    if (m_kind == TBatchKind::TransferPZ) {
        q.raw(u"select "_s).ident(u"DokladS"_s).raw(u" from "_s).ident(company.requireTable(u"CPZ.DB"_s));
        q.raw(u" where "_s);
        // Transferred documents are recognised by their agenda, the period code and one of the two
        // configured series. After a change of the series in the settings, documents made under
        // the old ones are no longer found.
        q.append(SqlBuilder::equals({u"Agenda"_s, u"ParZnak"_s}, {u"PZ"_s, PayrollPeriodCode(rok, mesic)}));
        q.raw(u" and "_s).ident(u"DoklSRada"_s).raw(u" in ("_s).valueList({p.DoklRadaP, p.DoklRadaZ}).raw(u")"_s);
    } else {
        const QDate first(rok, mesic, 1);
        q.raw(u"select "_s).ident(u"Doklad"_s).raw(u" from "_s).ident(company.requireTable(u"CINTDOKL.DB"_s));
        q.raw(u" where "_s);
        // Posted documents are searched by the last day of the month because WritePosting dates
        // them so.
        q.append(SqlBuilder::equals({u"DoklRada"_s, u"KdyVystaveno"_s},
                                    {p.DoklRadaU, QDate(rok, mesic, first.daysInMonth())}));
        // LastZauct holds the first day of the month posted last, so earlier months count as
        // posted too: with 1.4.2024 stored, March 2024 is reported even when no document of it is
        // found. First and Last then stay empty.
        out.Found = p.LastZauct.isValid() && p.LastZauct >= first;
    }
    // The designations in the order of their length and text: "MU2" before "MU10".
    const auto before = [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    db::Statement st = company.prepare(q);
    while (st.next()) {
        const QString doklad = st.text(0);
        if (out.First.isEmpty() || before(doklad, out.First))
            out.First = doklad;
        if (out.Last.isEmpty() || before(out.Last, doklad))
            out.Last = doklad;
        out.Found = true;
    }
    return out;
}

// Returns true without asking when nothing was found. The range of documents is left out of the
// question when only the stamp tells of an earlier posting.
bool TPayrollBatch::ConfirmRepeat(int rok, int mesic)
{
    const TBatchEarlierRun earlier = EarlierRun(rok, mesic);
    if (!earlier.Found)
        return true;
    const QString obdobi = FormatMzdoveObdobi(rok, mesic);
    const QString documents =
        earlier.First.isEmpty() ? QString() : u" (doklady %1 až %2)"_s.arg(earlier.First, earlier.Last);
    const QString text =
        m_kind == TBatchKind::TransferPZ
            ? u"Mzdy za období %1 již byly přeneseny do pohledávek a závazků%2. Chcete je přenést "
              u"znovu?"_s.arg(obdobi, documents)
            : u"Mzdy za období %1 již byly zaúčtovány%2. Chcete je zaúčtovat znovu?"_s.arg(obdobi, documents);
    // The second button is the default, so pressing Enter does not repeat the run by accident.
    return MsgBoxQuestion(Caption(), text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Checks the right, the period and the batch, and asks about a repeated run last, so the user is
// not questioned about something that would be refused anyway. It uses the batch as Run left it
// and computes no wages again.
bool TPayrollBatch::Finish(const TBatchOptions& options, TBatchFinish& result)
{
    result = {};
    if (data::CurrentUser && !data::CurrentUser->HasRight(RightsEntity(), data::RightPouzit)) {
        result.Message = data::TBoUser::RefusalText(data::RightPouzit, RightsEntity());
        return false;
    }
    if (!IsMonthNumber(options.Mesic) || options.Rok <= 1900) {
        result.Message = u"Zadejte období za které chcete zpracovat přenos měsíčních mezd"_s;
        return false;
    }
    const QDate first(options.Rok, options.Mesic, 1);
    const QDate last(options.Rok, options.Mesic, first.daysInMonth());
    if (!ledger::dmL->IsDateInZpracovavaneObdobi(m_kind == TBatchKind::TransferPZ ? first : last)) {
        result.Message =
            u"Vybrané mzdové období pro přenos do účetnictví není ve zpracovávaném období účetnictví.\r\nPokud chcete "
            u"přenést měsíční mzdy do účetnictví, změňte v nastavení firmy zpracovávané období"_s;
        return false;
    }
    // The table is missing when no run has built a batch. A batch that exists but has no rows goes
    // on and ends with the message that nothing was transferred.
    if (!m_work.tableExists(kBatchTable)) {
        result.Message = u"Dávkový soubor je prázdný"_s;
        return false;
    }
    // When the user declines, the result is false with an empty message, which tells the refusal
    // by choice from an error.
    if (!ConfirmRepeat(options.Rok, options.Mesic))
        return false;
    return m_kind == TBatchKind::TransferPZ ? WriteTransfer(options, result) : WritePosting(options, result);
}

namespace {

// The batch rows as the work table holds them.
TRows BatchRows(db::Database& work, const QString& table)
{
    return TRows(work.prepare(SqlBuilder().raw(u"select * from "_s).ident(work.requireTable(table))));
}

void Stamp(db::Database& company, const QString& field, const QDate& first)
{
    // The update has no condition and sets the field in all rows of the parameter table. Called
    // inside the writers' transaction, so the stamp is kept only together with the documents.
    company.exec(SqlBuilder::update(company.requireTable(kParZpr), {field}, {first}));
}

// After the commit: the agenda's table shows the documents of the run, and
// only those, as its marked rows (yellow); the table stays on its record.
// A table that is not open has nothing to show. The view is read once: a
// look-up of each document would read the table again for every one.
void MarkNewDocuments(TFTable& table, const QString& designationField, const QStringList& designations)
{
    // A table being edited is left alone, because a refresh could disturb the user's unsaved
    // record.
    if (!table.Active() || table.State() != dataset::TDataSetState::dsBrowse)
        return;
    // The refresh must come first, since the new documents were written past this table and it
    // does not hold them yet. The marks of an earlier run are cleared even when this one made no
    // documents.
    table.Refresh();
    TMarkedRows& marks = table.MarkedRows();
    marks.Clear();
    if (table.IsEmpty() || designations.isEmpty())
        return;
    const dataset::TField* field = table.FindField(designationField);
    if (!field)
        return;
    const QSet<QString> wanted(designations.begin(), designations.end());
    // The field is read anew for each record the marking visits; the set keeps the test quick with
    // many documents.
    marks.MarkWhere([&] { return wanted.contains(field->AsString()); });
}

}  // namespace

// Writes one document per batch row and the stamp of the month in a single transaction. Any
// failure leaves through the catch below, so either the whole batch is transferred or nothing.
bool TPayrollBatch::WriteTransfer(const TBatchOptions& options, TBatchFinish& result)
{
    db::Database& company = Company();
    const TParZpr p = ReadParZpr(company);
    const TRows rows = BatchRows(m_work, kBatchTable);
    const QDate first(options.Rok, options.Mesic, 1);
    const QDate last(options.Rok, options.Mesic, first.daysInMonth());
    const QDate next = first.addMonths(1);
    // Due on the payday of the following month: wages of March 2024 with payday 15 fall due on
    // 15.4.2024, December's in January of the next year.
    const QDate splatnost = DayOfMonth(next.year(), next.month(), p.DenVyplaty);
    // Declared outside the try block so that it lasts beyond the transaction. It ends with the
    // reset after the commit, or on leaving the function after a failure.
    std::optional<documents::TdmC::TRefreshDeferral> deferral(std::in_place, m_documents);
    try {
        auto unit = company.begin();
        // Each series numbered once for the run and moved on at its end.
        documents::TdmC::TOutsidePZSeries series(m_documents);
        // PZDirectionOfSeries reads the parameters from the database at each call; the map asks
        // once per series, of which the batch has at most a few.
        std::map<QString, QString> directions;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows.Value(i, u"Celkem"_s).isNull())
                continue;
            documents::TdmC::TOutsidePZData d;
            d.Rada = rows.Text(i, u"DoklSRada"_s);
            d.ParZnak = rows.Text(i, u"ParZnak"_s);
            d.VarSym = rows.Text(i, u"VarSym"_s);
            d.KonSym = rows.Text(i, u"KonSym"_s);
            d.SpecSym = rows.Text(i, u"SpecSym"_s);
            d.BaUcet = rows.Text(i, u"BaUcet"_s);
            d.KodBanky = rows.Text(i, u"KodBanky"_s);
            d.Text = rows.Text(i, u"Text"_s);
            d.Druh = rows.Text(i, u"Druh"_s);
            auto direction = directions.find(d.Rada);
            if (direction == directions.end())
                direction = directions.emplace(d.Rada, PZDirectionOfSeries(company, d.Rada)).first;
            d.SmerPlatby = direction->second;
            d.Firma = rows.Text(i, u"Firma"_s);
            d.Partner = documents::TdmC::TOutsidePZData::TPartner{
                rows.Text(i, u"FirmaNazev"_s), rows.Text(i, u"FirmaOddeleni"_s), rows.Text(i, u"FirmaJmeno"_s),
                rows.Text(i, u"FirmaUlice"_s), rows.Text(i, u"FirmaPSC"_s),      rows.Text(i, u"FirmaMisto"_s),
                rows.Text(i, u"FirmaStat"_s),  rows.Text(i, u"FirmaICO"_s),      rows.Text(i, u"FirmaDIC"_s)};
            // The documents carry the last day of the wage month, whatever date the line table
            // shows.
            d.KdyVystaveno = d.KdyUcPripad = last;
            d.DatumSpl = splatnost;
            // The rounding comes after the summing. Rounding the single lines first could make the
            // document differ from the sum of the wages.
            d.Celkem = RoundEx(-2, rows.Real(i, u"Celkem"_s));
            d.Stredisko = options.Stred ? rows.Text(i, u"Stredisko"_s) : QString();
            d.Vykon = options.Vykony ? rows.Text(i, u"Vykon"_s) : QString();
            d.Zakazka = options.Zakaz ? rows.Text(i, u"Zakazka"_s) : QString();
            if (s_documentHook)
                s_documentHook(result.Count + 1, false);
            QString message, doklad;
            // A refusal is turned into an exception so that it takes the same way out as an engine
            // error. The message travels as UTF-8 and is decoded the same way in the catch, which
            // keeps the Czech letters.
            if (!m_documents.PostOutsidePZ(d, message, doklad))
                throw std::runtime_error(
                    u"Doklad „%1“ nelze vytvořit: %2"_s.arg(d.Text, message).toUtf8().toStdString());
            if (result.First.isEmpty())
                result.First = doklad;
            result.Last = doklad;
            result.Documents << doklad;
            ++result.Count;
        }
        // Moving the series on belongs inside the transaction: committed apart, a failure would
        // leave the numbers and the documents out of step.
        series.Finish();
        Stamp(company, u"LastPZ"_s, first);
        unit.commit();
    } catch (const std::exception& e) {
        // Count, First and Documents may already describe documents that were taken back, so the
        // result is emptied before the message is set.
        result = {};
        result.Message = u"Přenos mezd do pohledávek a závazků nebyl proveden, nic nebylo zapsáno.\r\n%1"_s.arg(
            QString::fromUtf8(e.what()));
        return false;
    }
    // Ended before the marking, which refreshes the table itself and needs it to show the
    // committed documents.
    deferral.reset();
    result.Ok = true;
    result.Message = result.Count > 0 ? u"Do pohledávek a závazků bylo přeneseno %1 záznamů."_s.arg(result.Count)
                                      : u"Do pohledávek a závazků nebyly přeneseny žádné záznamy."_s;
    MarkNewDocuments(m_documents.taPZ, u"DokladS"_s, result.Documents);
    // The stamp was written by a direct statement, so an open parameter table would still show the
    // old date. It is not refreshed while being edited.
    if (m_payroll.taMParZpr.Active() && m_payroll.taMParZpr.State() == dataset::TDataSetState::dsBrowse)
        m_payroll.taMParZpr.Refresh();
    return true;
}

// Like WriteTransfer, one transaction for all, but with a second chance for each document: what
// cannot be posted is created unposted. The run fails only when a document cannot be created in
// either way.
bool TPayrollBatch::WritePosting(const TBatchOptions& options, TBatchFinish& result)
{
    db::Database& company = Company();
    const TParZpr p = ReadParZpr(company);
    if (data::CurrentUser)
        if (const dataset::TRefusal refused = data::CurrentUser->AppendRefusal(data::EntityInterniDoklady)) {
            result.Message = refused.Message();
            return false;
        }
    const TRows rows = BatchRows(m_work, kBatchTable);
    const QDate first(options.Rok, options.Mesic, 1);
    const QDate last(options.Rok, options.Mesic, first.daysInMonth());
    // Without a signed-in user the documents carry the number 0.
    const int uid = data::CurrentUser ? data::CurrentUser->ID() : 0;
    std::optional<documents::TdmC::TRefreshDeferral> deferral(std::in_place, m_documents);
    try {
        auto unit = company.begin();
        documents::TdmC::TInternalDocumentBulk bulk(m_documents);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows.Value(i, u"Castka"_s).isNull())
                continue;
            documents::TdmC::TInternalDocumentData d;
            d.Rada = p.DoklRadaU;
            d.Date = last;
            d.VarSym = rows.Text(i, u"VarSym"_s);
            d.ParZnak = rows.Text(i, u"ParZnak"_s);
            d.Firma = rows.Text(i, u"Firma"_s);
            d.Text = rows.Text(i, u"Text"_s);
            d.Druh = rows.Text(i, u"Druh"_s);
            d.UcetMD = rows.Text(i, u"UcetMD"_s);
            d.UcetD = rows.Text(i, u"UcetD"_s);
            d.Amount = RoundEx(-2, rows.Real(i, u"Castka"_s));
            d.Stredisko = options.Stred ? rows.Text(i, u"Stredisko"_s) : QString();
            d.Vykon = options.Vykony ? rows.Text(i, u"Vykon"_s) : QString();
            d.Zakazka = options.Zakaz ? rows.Text(i, u"Zakazka"_s) : QString();
            d.UID = uid;
            d.PostAutomatically = true;
            const int number = result.Count + 1;
            QString message, doklad;
            // Posted at once; a document the journal refuses is taken back
            // and made again unposted, the rest go on.
            bool made = false;
            // First with posting, then without. If the fifth document cannot be posted but can be
            // created, it ends up as the fifth in Count and as one in Unposted, and the sixth
            // starts with posting again.
            for (const bool posted : {true, false}) {
                d.PostAutomatically = posted;
                d.ZpusobUctovani = posted ? QString() : u"P"_s;
                // The mark and the savepoint are taken together and at each attempt, because the
                // bulk writer keeps state of its own beside the database. Going back in one and
                // not in the other would leave them disagreeing about what was written.
                const documents::TdmC::TInternalDocumentBulk::TMark mark = bulk.Mark();
                db::Savepoint part(company);
                try {
                    if (s_documentHook)
                        s_documentHook(number, posted);
                    made = bulk.Create(d, message, doklad);
                } catch (const std::exception& e) {
                    // Engine errors are caught here, inside the attempt, so that they lead to the
                    // second try instead of ending the whole run. If that fails too, its message
                    // replaces this one.
                    message = QString::fromUtf8(e.what());
                    made = false;
                }
                if (made) {
                    part.release();
                    if (!posted)
                        ++result.Unposted;
                    break;
                }
                // The database goes back first, then the writer's state to the mark of the same
                // moment.
                part.rollback();
                bulk.Restore(mark);
            }
            // Thrown outside the inner try, so it reaches the outer catch and takes back the
            // documents made before as well.
            if (!made)
                throw std::runtime_error(
                    u"Doklad „%1“ nelze vytvořit: %2"_s.arg(d.Text, message).toUtf8().toStdString());
            if (result.First.isEmpty())
                result.First = doklad;
            result.Last = doklad;
            result.Documents << doklad;
            ++result.Count;
        }
        // Finished before the stamp and the commit, so whatever the writer still has to store
        // becomes part of the same transaction.
        bulk.Finish();
        Stamp(company, u"LastZauct"_s, first);
        unit.commit();
    } catch (const std::exception& e) {
        result = {};
        result.Message =
            u"Zaúčtování mezd nebylo provedeno, nic nebylo zapsáno.\r\n%1"_s.arg(QString::fromUtf8(e.what()));
        return false;
    }
    deferral.reset();
    result.Ok = true;
    result.Message = result.Count > 0
                         ? u"Do interních dokladů bylo přeneseno %1 záznamů (od dokladu %2 do %3)."_s.arg(result.Count)
                               .arg(result.First, result.Last)
                         : u"Do interních dokladů nebyly přeneseny žádné záznamy."_s;
    MarkNewDocuments(m_documents.taIntDokl, u"Doklad"_s, result.Documents);
    if (m_payroll.taMParZpr.Active() && m_payroll.taMParZpr.State() == dataset::TDataSetState::dsBrowse)
        m_payroll.taMParZpr.Refresh();
    return true;
}

}  // namespace pelorn::payroll
