/*
 * Gathers small helpers for payroll code: quarter dates and name texts, checks of bank details,
 * figures read from the company database, copying and merging of rows, posting and deleting with
 * part of a table's behaviour held back, and the payroll folder below the company's data folder.
 * Nothing is kept between calls except one compiled pattern; the functions work on the database or
 * table handed in, and the folder overloads without a parameter first look up the open company.
 * Failures of the queries and posts reach the caller, while the two Klic helpers turn them into 0
 * or false.
 */
#include "payroll/data/QMShared.h"

#include "documents/data/QCPaymentRules.h"
#include "foundation/FBankAccounts.h"
#include "foundation/FStrUtils.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMLookups.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "data/DataModG.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QFirmaIdentity.h"
#include "foundation/FDBTable.h"
#include "foundation/FFileUtils.h"
#include "platform/db/EngineError.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Empty, or only the dashes of a field that does not apply.
bool IsBlankOrDashes(const QString& text)
{
    for (QChar c : text)
        if (c != u'-' && !c.isSpace())
            return false;
    return true;
}

}  // namespace

// Month 2 of 2008 lies in quarter 0, so the range is 1 October to 31 December 2007; month 5 gives
// 1 January to 31 March 2008. A month outside 1 to 12 leaves both dates as the caller passed them.
void PreviousQuarterRange(int rok, int mesic, QDate& from, QDate& to)
{
    if (mesic < 1 || mesic > 12)
        return;
    const int quarter = (mesic - 1) / 3;  // 0 .. 3
    const int year = quarter == 0 ? rok - 1 : rok;
    const int firstMonth = quarter == 0 ? 10 : (quarter - 1) * 3 + 1;
    from = QDate(year, firstMonth, 1);
    // The first of the last month is set just to ask for that month's length, which the next line
    // uses as the day.
    to = QDate(year, firstMonth + 2, 1);
    to = QDate(year, firstMonth + 2, to.daysInMonth());
}

// A count of 49 gives 1, 50 gives 5, 100 gives 10 and 500 gives 30. Zero and negative counts give
// 1, so the step is never 0.
int ProgressStep(int count)
{
    if (count < 50)
        return 1;
    if (count < 100)
        return 5;
    if (count < 500)
        return 10;
    return 30;
}

// Forms a pair with TextAfterLastBlank: "A B C" splits into "A B" and "C". Without a blank this
// half is empty and the other one holds the whole text.
QString TextBeforeLastBlank(const QString& text)
{
    const qsizetype at = text.lastIndexOf(u' ');
    return at < 0 ? QString() : text.left(at);
}

QString TextAfterLastBlank(const QString& text)
{
    const qsizetype at = text.lastIndexOf(u' ');
    return at < 0 ? text : text.mid(at + 1);
}

bool IsFemaleSurname(const QString& prijmeni) { return prijmeni.endsWith(u'á', Qt::CaseInsensitive); }

// Czech birth numbers of women carry the month plus 50, so months 51 to 62 put a 5 or 6 in third
// place. The size test guards the index.
bool IsRodneCisloZena(const QString& rc) { return rc.size() >= 3 && (rc.at(2) == u'5' || rc.at(2) == u'6'); }

QString FormatNameSurnameFirst(const QString& titul, const QString& krestniJmeno, const QString& prijmeni,
                               const QString& zaPrijmenim)
{
    QString text = (prijmeni + u' ' + krestniJmeno).trimmed();
    text = JoinAddressParts(text, titul, false);
    return JoinAddressParts(text, zaPrijmenim, false);
}

// A blank or dashed account counts as not filled in, which is no error here.
bool IsBankAccountInvalid(const QString& account) { return !IsBlankOrDashes(account) && !IsValidBankAccount(account); }

// The account matters just when the code is blank: a filled account then lacks its bank. A filled
// code must be a known one even if the account is blank.
bool IsBankCodeInvalid(const QString& account, const QString& kodBanky)
{
    if (IsBlankOrDashes(kodBanky))
        return !IsBlankOrDashes(account);
    return !documents::payments::BankKnown(kodBanky);
}

bool PostingRowHasNoPartner(int id) { return TdmM::IsPostingFieldNotApplicable(id, u"Firma"_s); }
bool PostingRowHasNoBankAccount(int id) { return TdmM::IsPostingFieldNotApplicable(id, u"BaUcet"_s); }
bool PostingRowHasNoSymbols(int id) { return TdmM::IsPostingFieldNotApplicable(id, u"VarSym"_s); }

// Values are compared as numbers, so "10" beats "9", which a comparison of texts would reverse.
// Texts that are no integers are passed over, and the result is 0 when nothing larger is found.
double MaxIntegerFieldValue(db::Database& company, const QString& table, const QString& field)
{
    SqlBuilder q;
    q.raw(u"select "_s).ident(field).raw(u" from "_s).ident(company.requireTable(table));
    db::Statement st = company.prepare(q);
    double largest = 0;
    while (st.next()) {
        const QString text = st.text(0).trimmed();
        if (!text.isEmpty() && IsIntegerStr(text))
            largest = std::max(largest, text.toDouble());
    }
    return largest;
}

// Entitlement plus the days brought from last year, less the days taken from January through the
// given month: 20 + 3 - 5 gives 18. The result is not cut off at 0.
double RemainingLeave(db::Database& company, const QString& prac, int rok, int mesic)
{
    if (prac.isEmpty())
        return 0;
    const double carried = GetDovolenaNarok(company, prac, rok) + GetDovolenaZMinRoku(company, prac, rok);
    SqlBuilder taken = SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok});
    SqlBuilder upTo;
    upTo.ident(u"Mesic"_s).raw(u" <= "_s).value(mesic);
    taken = SqlBuilder::combine(taken, u"and"_s, upTo);
    return carried - company.sum(u"MMZDY.DB"_s, u"DovolenaD"_s, taken);
}

// The 0 stands for a missing field, an empty dataset and a failure alike, so a caller cannot tell
// these from a stored 0.
int GetKlicValue(dataset::TDataSet& dataSet)
{
    try {
        const dataset::TField* klic = dataSet.FindField(u"Klic"_s);
        return klic && !dataSet.IsEmpty() ? klic->AsInteger() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Outside browse state, such as during an edit, the search is refused before the dataset is
// touched. A key of 0 is still searched for; negative ones are not.
bool LocateByKlic(dataset::TDataSet& dataSet, int klic)
{
    if (klic < 0 || dataSet.State() != dataset::TDataSetState::dsBrowse)
        return false;
    try {
        return dataSet.Locate(u"Klic"_s, klic);
    } catch (const std::exception&) {
        return false;
    }
}

// The target's fields lead and are matched by name; those the source lacks keep their value. Edit
// state and posting are left to the caller.
void CopyQueryFieldValues(dataset::TDataSet& target, const dataset::TDataSet& source)
{
    for (int i = 0; i < target.FieldCount(); ++i) {
        dataset::TField* field = target.Fields(i);
        const dataset::TField* from = source.FindField(field->FieldName());
        if (from && field->FieldKind() == dataset::TFieldKind::fkData && !field->ReadOnly())
            field->SetValue(from->Value());
    }
}

// Existing target rows are never overwritten. With keys 1 and 2 in the target and 2, 3, 3 and null
// in the source, the first 3 is added and the result is 1. Keys are compared as case-sensitive
// text.
int MergeMissingRows(db::Database& company, const QString& table, const QString& keyField, db::Database& source)
{
    const QString target = company.requireTable(table);
    const QString from = source.requireTable(table);
    const db::TableDef targetDef = company.tableDef(target);
    const db::TableDef sourceDef = source.tableDef(from);
    const db::FieldDef* key = targetDef.field(keyField);
    if (!key || !sourceDef.field(keyField))
        throw dataset::EDatabaseError(u"Tabulka %1 nemá pole %2."_s.arg(table, keyField));
    // Columns known to both tables. Zmeneno and UID stay out because the insert below sets them to
    // the current time and user; listed here they would be named twice.
    QStringList fields;
    for (const db::FieldDef& f : targetDef.fields)
        if (sourceDef.field(f.name) && f.name.compare(u"Zmeneno"_s, Qt::CaseInsensitive) != 0 &&
            f.name.compare(u"UID"_s, Qt::CaseInsensitive) != 0)
            fields << f.name;
    QSet<QString> present;
    {
        SqlBuilder q;
        q.raw(u"select "_s).ident(key->name).raw(u" from "_s).ident(target);
        db::Statement st = company.prepare(q);
        while (st.next())
            present.insert(st.text(0));
    }
    // Uses the name from the target's definition, as the list does; indexOf is case-sensitive, so
    // keyField in another spelling could give -1.
    const int keyColumn = int(fields.indexOf(key->name));
    const QDateTime now = QDateTime::currentDateTime();
    const int uid = data::CurrentUserId();
    int added = 0;
    SqlBuilder read;
    read.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(from);
    db::Statement st = source.prepare(read);
    // One transaction spans all inserts, so an exception on the way leaves before the commit.
    auto tx = company.begin();
    while (st.next()) {
        if (st.isNull(keyColumn) || present.contains(st.text(keyColumn)))
            continue;
        QStringList names{u"Zmeneno"_s, u"UID"_s};
        QVariantList values{now, uid};
        // Column numbers follow the order of fields, from which the select was built. Null values
        // are left out of the insert, so the target column takes its default.
        for (int column = 0; column < fields.size(); ++column)
            if (!st.isNull(column)) {
                names << fields.at(column);
                values << st.value(column);
            }
        company.exec(SqlBuilder::insert(target, names, values));
        // Remembers the new key, so a second source row with it is skipped.
        present.insert(st.text(keyColumn));
        ++added;
    }
    tx.commit();
    return added;
}

// The query becomes a subselect whose condition is never true: its columns shape the table and no
// row is copied. It must therefore be valid inside parentheses, without a closing semicolon.
void CreateEmptyTableLikeQuery(db::Database& work, const QString& table, const db::SqlBuilder& query)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!plain.match(table).hasMatch())
        throw dataset::EDatabaseError(u"Neplatný název pracovní tabulky: %1"_s.arg(table));
    SqlBuilder empty;
    empty.raw(u"select * from ("_s).append(query).raw(u") q where 1 = 0"_s);
    work.createTableFromQuery(table, empty);
}

// --- posting without the rules ---------------------------------------------------------------------

void PostWithoutEvents(TFTable& table)
{
    // The rules of BeforePost wait; the rights and the stamps stay.
    const dataset::THeldEvents held(table, dataset::heBeforeWrite | dataset::heAskBeforeSave);
    // The held object has to stay a named local; an unnamed temporary would be gone before this
    // call.
    data::PostWithoutConfirmation(table);
}

// The caller's setting is put back on both ways out, so a failed delete does not leave the
// confirmation switched off.
void DeleteWithoutConfirmation(TFTable& table)
{
    const bool confirm = table.ConfirmUsrDelete();
    table.SetConfirmUsrDelete(false);
    try {
        table.Delete();
    } catch (...) {
        table.SetConfirmUsrDelete(confirm);
        throw;
    }
    table.SetConfirmUsrDelete(confirm);
}

// Tries up to 99 values on the same pending row. Text "AB" goes on as "AB2", "AB3" up to "AB99",
// number 7 as 8, 9 up to 105. Each is built from the first value, so suffixes do not pile up. When
// the last fails, the error is thrown on and the key field keeps the last value tried.
void PostWithKeyRetry(TFTable& table, const QString& keyField)
{
    constexpr int kAttempts = 99;
    dataset::TField* key = table.FieldByName(keyField);
    const bool textKey = key->DataType() == dataset::TFieldType::ftString;
    const QString firstText = key->AsString();
    const int firstNumber = textKey ? 0 : key->AsInteger();
    // The engine's error reaches this routine, not the table's own report
    // of a taken key.
    const dataset::THeldEvents quiet(table, dataset::heWriteError);
    for (int failed = 0;; ++failed) {
        if (failed > 0) {
            if (textKey) {
                const QString suffix = QString::number(failed + 1);
                // The text is shortened to make room for the suffix: with size 5, "ABCDE" becomes
                // "ABCD2" and later "ABC10". The lower bound of 0 matters because left() with a
                // negative length returns the whole text.
                const int room = key->Size() > 0 ? std::max(0, key->Size() - int(suffix.size())) : firstText.size();
                key->SetAsString(firstText.left(room) + suffix);
            } else {
                key->SetAsInteger(firstNumber + failed);
            }
        }
        try {
            table.Post();
            return;
        } catch (const db::EngineError& e) {
            // Only a taken key is worth another attempt.
            if (!e.isKeyViolation() || failed + 1 >= kAttempts)
                throw;
        }
    }
}

// --- folders -------------------------------------------------------------------------------------------

QString PayrollOtherDir(const QString& companyDataDir)
{
    if (companyDataDir.isEmpty())
        return {};
    return AddBackslash(AddBackslash(companyDataDir) + u"MDATA"_s) + u"Ostatni"_s;
}

namespace {

// Empty when no company is open or its record is not found; PayrollOtherDir then answers an empty
// path and ForcePayrollOtherDir false.
QString OpenCompanyDataDir()
{
    const data::TFirmaIdentity* current = data::CurrentFirma();
    if (!current || current->FirmaId() <= 0)
        return {};
    const std::unique_ptr<data::TBoFirma> firma = data::TdmG::FindFirma(current->FirmaId());
    return firma ? firma->DataDir() : QString();
}

}  // namespace

QString PayrollOtherDir() { return PayrollOtherDir(OpenCompanyDataDir()); }

// The company's own folder must already exist and is not created here. If the second folder fails,
// the first one stays.
bool ForcePayrollOtherDir(const QString& companyDataDir)
{
    if (companyDataDir.isEmpty() || !DirExists(companyDataDir))
        return false;
    // Each folder below the company's is made where missing; one that is
    // a link or no folder ends the way.
    QString path = QDir::cleanPath(companyDataDir);
    // The order counts, as mkdir makes one level and needs the parent in place.
    for (const QString& part : {u"MDATA"_s, u"Ostatni"_s}) {
        path += u'/' + part;
        const QFileInfo info(path);
        // Asked before exists(), which follows links: a link whose target is gone would look like
        // a missing folder.
        if (info.isSymLink())
            return false;
        if (info.exists()) {
            if (!info.isDir())
                return false;
            continue;
        }
        if (!QDir().mkdir(path))
            return false;
    }
    return true;
}

bool ForcePayrollOtherDir() { return ForcePayrollOtherDir(OpenCompanyDataDir()); }

}  // namespace pelorn::payroll
