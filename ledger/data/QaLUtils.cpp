/*
 * Provides independent helpers for the ledger: display texts for codes, amount parsing and
 * comparison, field checks, conversions of identification and account numbers, CSV and text
 * handling, and small database queries. They share no mutable state and work on what the caller
 * passes in. Failure is reported differently from one to the next, by an empty text, false, -1, 0
 * or an exception, so check the one you call. The main bank account can be read from an open
 * database or from a directory, the second way opening the database and handing over to the first.
 */
#include "ledger/data/QaLUtils.h"

#include "data/DataModLsys.h"
#include "data/QDbFirma.h"
#include "foundation/FBankAccounts.h"
#include "foundation/FErrors.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace pelorn::ledger {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

namespace {

// Accepts ASCII digits only, unlike QChar::isDigit. An empty text passes, so the caller has to
// test for that itself.
bool AllDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A text of zeros alone becomes empty, which DenormalizeBankAccountNumber uses to recognise that
// there is no prefix.
QString WithoutLeadingZeros(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    return s.mid(i);
}

}  // namespace

// --- texts ------------------------------------------------------------------------

QString FormatNazevInformativni(const QString& nazev, const QString& prijmeni, const QString& misto)
{
    QString result = nazev.trimmed().isEmpty() ? prijmeni : nazev;
    if (!misto.trimmed().isEmpty())
        result += u"/ "_s + misto;
    return result;
}

QString FormatKurzJednotka(double units)
{
    // A rate for one unit needs no suffix; 100 units give "/100", as the 'g' format adds no
    // trailing zeros.
    if (units == 1.0)
        return {};
    return u"/"_s + QString::number(units, 'g', 15);
}

QString GetKurzLabel() { return u"Kurz"_s; }

QString ZpusobUctovaniText(const QString& code)
{
    if (code == u"A"_s)
        return u"Automaticky"_s;
    if (code == u"N"_s)
        return u"Neúčtovat"_s;
    if (code == u"P"_s)
        return u"Později"_s;
    if (code == u"?"_s)
        return u"Nevím"_s;
    if (code == u"S"_s)
        return u"V položkách souhrnného dokladu"_s;
    return {};
}

QString SloupecTypText(const QString& typ)
{
    if (typ == u"P"_s)
        return u"Příjmy"_s;
    if (typ == u"V"_s)
        return u"Výdaje"_s;
    if (typ == u"OP"_s)
        return u"Ostatní příjmy"_s;
    if (typ == u"OV"_s)
        return u"Ostatní výdaje"_s;
    if (typ == u"X"_s)
        return u"Průběžné položky"_s;
    return {};
}

bool DefaultZpracovatDPH(bool isVatPayer) { return isVatPayer; }

QString NazevPlneni(const QString& plneni, bool eu, bool zahranicni)
{
    // The eu flag is tested first, so it wins when both flags are set.
    if (plneni == u"P"_s)
        return eu ? u"Pořízení z EU"_s : zahranicni ? u"Dovoz mimo EU"_s : u"Nákup tuzemsko"_s;
    if (plneni == u"U"_s)
        return eu ? u"Dodání do EU"_s : zahranicni ? u"Vývoz mimo EU"_s : u"Prodej tuzemsko"_s;
    return {};
}

// --- amounts -------------------------------------------------------------------------

bool AmountsDifferByOneOrMore(double a, double b)
{
    // The difference is rounded again because subtracting two rounded doubles can land just below
    // 1 and miss the limit.
    return std::fabs(RoundEx(-2, RoundEx(-2, a) - RoundEx(-2, b))) >= 1.0;
}

QVariant ParseAmountToVariant(const QString& text)
{
    // Blank text gives a null QVariant, which keeps "not entered" apart from zero; text that
    // cannot be read throws instead.
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> value = dataset::ParseFloatText(text);
    if (!value)
        throw EConvertError(u"'%1' není platná číselná hodnota"_s.arg(text.trimmed()));
    return RoundEx(-2, *value);
}

void ZeroNullAmountsIfDated(TField* dateField, TField* a1, TField* a2, TField* a3, TField* a4, TField* a5)
{
    // Without a valid date the amounts stay null. With one, only null amounts become 0 and entered
    // values are kept; field pointers may be null.
    if (!dateField || dateField->IsNull() || !dateField->AsDate().isValid())
        return;
    for (TField* f : {a1, a2, a3, a4, a5})
        if (f && f->IsNull())
            f->SetAsFloat(0.0);
}

// --- check lists ---------------------------------------------------------------------

void AppendPrefixedMessages(QStringList& list, const QString& prefix, const QString& detail, QStringList& target)
{
    const QString head = detail.isEmpty() ? prefix + u": "_s : prefix + u"("_s + detail + u"): "_s;
    for (const QString& line : list)
        target.append(head + line);
    // The lines have moved to target, so the same list can collect the next group. It must
    // therefore not be the same object as target.
    list.clear();
}

void CheckRequiredField(TField* field, data::TCheckList& list, int& count, bool shortText)
{
    if (!field)
        return;
    bool missing = false;
    // Only texts and dates can count as missing; a field of another type returns without a
    // message.
    switch (field->DataType()) {
        case TFieldType::ftString:
            missing = field->AsString().trimmed().isEmpty();
            break;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            // 30 December 1899 is day zero of the TDateTime calendar, so a date up to and
            // including it counts as not entered.
            missing = field->IsNull() || !field->AsDate().isValid() || field->AsDate() <= QDate(1899, 12, 30);
            break;
        default:
            return;
    }
    if (!missing)
        return;
    const QString text = shortText ? u"Nezadaná hodnota údaje %1."_s
                                   : u"Nezadaná hodnota údaje %1. Údaj musí obsahovat nějakou hodnotu, zadejte ji."_s;
    list.Add(text.arg(field->DisplayLabel()), field);
    // The count is added to, not reset, so one counter can run through several calls.
    ++count;
}

// --- identification and bank-account numbers ----------------------------------------------

bool IsValidIco(const QString& ico)
{
    const QString trimmed = ico.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 8 || !AllDigits(trimmed))
        return false;
    // Shorter numbers are valid with their leading zeros left out, so they are padded before the
    // weights are applied by position.
    const QString digits = trimmed.rightJustified(8, u'0');
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (digits.at(i).unicode() - u'0') * (8 - i);
    // The first seven digits carry the weights 8 down to 2. For 12345679 the sum is 112, 112 % 11
    // is 2 and 11 - 2 gives 9, the last digit. The final % 10 turns remainder 0 into check digit 1
    // and remainder 1 into 0.
    const int check = (11 - sum % 11) % 10;
    return digits.at(7).unicode() - u'0' == check;
}

QString NormalizeBankAccountNumber(const QString& account)
{
    const TBankAccountParts parts = SplitBankAccount(account);
    // With a prefix or a hyphen the two parts are padded separately: prefix 19 and number 123 give
    // "000019-0000000123".
    if (!parts.Prefix.isEmpty() || account.contains(u'-'))
        return parts.Prefix.rightJustified(6, u'0') + u'-' + parts.Number.rightJustified(10, u'0');
    // Without a hyphen the last ten digits are the number and the rest is the prefix:
    // "190000000123" also becomes "000019-0000000123". Digits beyond sixteen are not cut off but
    // lengthen the left part.
    const QString all = parts.Number.rightJustified(16, u'0');
    return all.left(all.size() - 10) + u'-' + all.right(10);
}

QString DenormalizeBankAccountNumber(const QString& account)
{
    QString s = account.trimmed();
    // The normalised form carries its "-" after the prefix.
    if (s.size() == 17 && s.at(6) == u'-')
        s.remove(6, 1);
    // The first six characters are taken as the prefix, so the input has to be in the padded form.
    // "000019-0000000123" gives "19-0000000123", the number keeping its zeros, while
    // "000000-0000000123" gives just "123".
    const QString prefix = WithoutLeadingZeros(s.left(6));
    if (!prefix.isEmpty())
        return prefix + u'-' + s.mid(6, 10);
    return WithoutLeadingZeros(s);
}

QString AboAccountToStandard(const QString& account)
{
    if (account.size() != 16)
        return {};
    // Positions are 1-based in the bank's description.
    const auto at = [&account](int from, int count) { return account.mid(from - 1, count); };
    // Each of the sixteen positions is used exactly once: "ABCDEFGHIJKLMNOP" becomes
    // "KLMNOPEFGHIDJBCA".
    return at(11, 6) + at(5, 5) + at(4, 1) + at(10, 1) + at(2, 2) + at(1, 1);
}

// --- CSV ----------------------------------------------------------------------------------

QString CsvField(const QString& line, int n)
{
    // Fields are counted from 1.
    if (n < 1)
        return {};
    int field = 1;
    bool quoted = false;
    QString result;
    for (QChar c : line) {
        // Quotes are dropped and only switch the state in which a comma is ordinary text: in
        // 1,"a,b",2 the second field is a,b.
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        // A closing typographic quote is dropped too, but does not change the quoted state.
        if (c == u'\u201D')
            continue;
        if (c == u',' && !quoted) {
            if (field == n)
                return result;
            ++field;
            continue;
        }
        if (field == n)
            result.append(c);
    }
    // The last field has no comma after it and ends here; a number beyond the last field gives an
    // empty text.
    return field == n ? result : QString();
}

double CsvFloat(const QString& line, int n)
{
    QString text = CsvField(line, n);
    // "1234.5" becomes "1234,5" before parsing. A missing or unreadable field gives 0, which the
    // caller cannot tell from a real zero.
    text.replace(u'.', u',');
    // Read with the decimal comma whatever the system's number format is.
    const std::optional<double> value = dataset::ParseFloatText(text);
    return value ? *value : 0.0;
}

// --- small file and text helpers --------------------------------------------------------

QString EscapeLineBreaks(const QString& text)
{
    QString result = text;
    // Only the pair CR LF is replaced; a lone LF stays as it is.
    result.replace(u"\r\n"_s, QString(QChar(kLineBreakMark)) + u'#');
    return result;
}

QString UnescapeLineBreaks(const QString& text)
{
    QString result = text;
    result.replace(QString(QChar(kLineBreakMark)) + u'#', u"\r\n"_s);
    // Texts that mark a break with U+00FF and '#' are accepted as well.
    result.replace(QString(QChar(0x00FF)) + u'#', u"\r\n"_s);
    return result;
}

QString AddNestedSection(const QString& text, const QString& name, const QString& section)
{
    static const QString closing = u"[/NestedSections]"_s;
    QString result;
    if (text.isEmpty()) {
        result = u"[NestedSections]"_s;
    } else {
        QStringList kept;
        // The old closing line is taken out and put back after the new section, so repeated calls
        // add to one block instead of starting another.
        for (const QString& line : text.split(u"\r\n"_s))
            if (line != closing)
                kept << line;
        result = kept.join(u"\r\n"_s);
    }
    // The end tag follows the section directly, so the section needs its own final line break for
    // the tag to stand on a separate line.
    result += u"\r\n["_s + name + u"]\r\n"_s + section + u"[/"_s + name + u']';
    return result.trimmed() + u"\r\n"_s + closing;
}

QString NewGuidString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QString NumberedFileName(const QString& folder, const QString& base, const QString& extension)
{
    for (int n = 1; n <= 1000; ++n) {
        const QString path = folder + u'/' + base + u'(' + QString::number(n) + u')' + extension;
        // exists() follows links and is false for a dangling one, so isSymLink keeps such a name
        // from being taken as free. After 1000 occupied names the answer is empty.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
    return {};
}

// --- existence tests and counts -----------------------------------------------------------

bool RecExistsByTwoFields(TDataSet& dataSet, const QString& field1, const QVariant& value1, const QString& field2,
                          const QVariant& value2)
{
    if (!dataSet.Active())
        return false;
    return !dataSet.Lookup(field1 + u';' + field2, QVariantList{value1, value2}, field1).isNull();
}

bool TableHasFieldValue(TDataSet& dataSet, const QString& fieldName, const QVariant& value)
{
    if (!dataSet.Active())
        return false;
    // The searched field is also the one returned, so a match on a non-null value gives a non-null
    // result.
    return !dataSet.Lookup(fieldName, value, fieldName).isNull();
}

int CountRecordsWhere(db::Database& database, const QString& tableName, const db::SqlBuilder& condition)
{
    try {
        // requireTable is inside the try, so a failure there also gives -1, distinct from 0 for no
        // matching record. MaxIntFieldWhere lets such exceptions through.
        return static_cast<int>(database.rowCount(database.requireTable(tableName), condition));
    } catch (const std::exception&) {
        return -1;
    }
}

int MaxIntFieldWhere(db::Database& database, const QString& fieldName, const QString& tableName,
                     const db::SqlBuilder& condition)
{
    const QVariant max = database.maxValue(database.requireTable(tableName), fieldName, condition);
    // No maximum, as with no matching record, gives 0, the same as a real maximum of 0.
    return max.isNull() ? 0 : max.toInt();
}

// --- main bank account -------------------------------------------------------------------------

bool ReadMainBankAccount(db::Database& database, TFirmaUctData& data)
{
    data = TFirmaUctData();
    const QString table = database.findTable(u"LFIRMAUC.DB"_s);
    if (table.isEmpty())
        return false;
    // The order must agree with the column indexes 0 to 8 read below.
    const QStringList fields{u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s,    u"Misto"_s,
                             u"DoklRada"_s,  u"IBAN"_s,   u"SWIFT"_s,    u"AdresaBanky"_s};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(table);
    q.raw(u" where "_s).ident(u"Hlavni"_s).raw(u" = "_s).value(true);
    q.raw(u" order by "_s).ident(u"NazevUctu"_s);
    db::Statement st = database.prepare(q);
    int rows = 0;
    // Two rows are enough to know that the main account is not unique, so reading stops there.
    while (st.next() && rows < 2) {
        if (rows == 0) {
            data.NazevUctu = st.text(0);
            data.BaUcet = st.text(1);
            data.KodBanky = st.text(2);
            data.SpecSym = st.text(3);
            data.Misto = st.text(4);
            data.DoklRada = st.text(5);
            data.IBAN = st.text(6);
            data.SWIFT = st.text(7);
            data.AdresaBanky = st.text(8);
        }
        ++rows;
    }
    // With several main accounts the answer is false, though data then holds the first by
    // NazevUctu; use data only when the result is true.
    return rows == 1;
}

bool ReadMainBankAccount(const QString& dir, const QString& schema, TFirmaUctData& data)
{
    data = TFirmaUctData();
    try {
        const std::unique_ptr<db::Database> shared = data::OpenFirmaSharedDatabase(dir, schema, false, true);
        return ReadMainBankAccount(*shared, data);
    } catch (const std::exception&) {
        // Cleared again because the read may have failed after filling some of the fields.
        data = TFirmaUctData();
        return false;
    }
}

}  // namespace pelorn::ledger
