/*
 * Audits one year's books by working out the same figure twice, from different tables, and noting
 * where the two disagree. Run first loads the registers and the summed journal lines into members,
 * then calls the checks, which read those members and query the database again for what else they
 * need. Query texts use a small notation for tables and columns that Each expands before running
 * them, handing each row to a lambda. Findings gather in m_findings through the two Add overloads,
 * so a check never stops at its first difference. Documents are matched between tables by Key and
 * shown to the reader by Designation.
 */
#include "BooksAudit.h"

#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace pelorn::scenario::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// The amount comparisons and printed amounts go through this one rounding, so a finding shows the
// same values that were compared.
double Round2(double x) { return RoundEx(-2, x); }
// Both sides are rounded before the exact comparison; sums of doubles added in a different order
// can differ in their last binary digits and would otherwise be reported.
bool SameAmount(double a, double b) { return Round2(a) == Round2(b); }
// Adding 0.0 turns a negative zero into a plain zero, so a small negative remainder prints as
// "0.00" and not as "-0.00".
QString Amount(double x) { return QString::number(Round2(x) + 0.0, 'f', 2); }
// Builds the lookup key of a document or item. The parts are trimmed because the same number may
// be padded differently in two tables, and the U+001F separator keeps series "A1" with number "2"
// apart from series "A" with number "12". Documents that have no item number use 0 as klic, and
// CheckJournalAgainstDocuments splits the key back into its three parts.
QString Key(const QString& rada, const QString& cislo, int klic)
{
    return rada.trimmed() + u'\x1f' + cislo.trimmed() + u'\x1f' + QString::number(klic);
}
// Readable form for findings: "P", "15", 3 gives "P15/3", and a klic of 0 is left out. Nothing
// separates series from number, so two documents can read alike; use Key for lookups.
QString Designation(const QString& rada, const QString& cislo, int klic = 0)
{
    return rada.trimmed() + cislo.trimmed() + (klic ? u"/"_s + QString::number(klic) : QString());
}

// A payment of a receivable or payable as the documents that name it hold it.
struct TPayment {
    QString Source;  // table and designation, for the findings
    QString Smer;
    double Castka = 0, CastkaVlastni = 0;
    bool Vat = false;
    // Filled from the payment's VAT columns whether or not Vat is set, so a reader has to test Vat
    // first.
    double VatAmount = 0;
};

// The payment state a receivable or payable holds for its amounts: "N"
// nothing paid, "U" paid, "C" partly paid, "V" paid more than the total; a
// credit note's amounts are negative.
QString PaymentState(bool creditNote, double celkem, double paid, bool allPaid)
{
    // What is still open, with the sign of the total: 1210 less 500 paid leaves 710, while a
    // credit note of -1210 with -500 paid leaves -710.
    const double rest = Round2(celkem - paid);
    // Tested before the other cases, so a document with a zero total and no payment is "N" and not
    // "U", even when allPaid is set.
    if (Round2(paid) == 0)
        return u"N"_s;
    // allPaid settles the document whatever rest remains, for example 1210 with 1209.50 paid and
    // the flag set is "U".
    if (rest == 0 || allPaid)
        return u"U"_s;
    // The signs are mirrored for a credit note: a total of -100 with -40 paid leaves -60 and is
    // partly paid, with -120 paid it leaves 20 and is overpaid.
    if (creditNote)
        return rest < 0 ? u"C"_s : u"V"_s;
    return rest > 0 ? u"C"_s : u"V"_s;
}

}  // namespace

// Joins the parts that are present, for example "check: document P15/3, account 311: expected
// 100.00, found 90.00". A finding without document or account loses that part together with its
// punctuation.
QString TBooksFinding::Text() const
{
    QString text = Check;
    QStringList where;
    if (!Document.isEmpty())
        where << u"document "_s + Document;
    if (!Account.isEmpty())
        where << u"account "_s + Account;
    if (!where.isEmpty())
        text += u": "_s + where.join(u", "_s);
    // Null, not empty, decides here: an expected or found value that is an empty string is still a
    // value worth showing, such as a blank field where a text was due.
    if (!Expected.isNull() || !Found.isNull())
        text += u": expected "_s + Expected + u", found "_s + Found;
    return text;
}

// Both bounds belong to the year; CheckDates accepts 1 January and 31 December themselves.
TBooksAudit::TBooksAudit(db::Database& database, int year)
    : m_db(database), m_yearStart(year, 1, 1), m_yearEnd(year, 12, 31)
{
}

// Expands the query notation: [Name] becomes a quoted column name, and {Name} becomes the quoted
// name that requireTable returns for "Name.DB". Text outside the brackets is copied as it stands,
// so values belong in bound parameters and not in the text, where brackets inside them would be
// rewritten.
QString TBooksAudit::Sql(const QString& text)
{
    // The names may hold ASCII letters and digits only; a bracketed name with any other character
    // does not match and stays in the query unexpanded.
    static const QRegularExpression names(u"\\[([A-Za-z0-9]+)\\]|\\{([A-Za-z0-9]+)\\}"_s);
    QString sql;
    qsizetype from = 0;
    for (auto it = names.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sql += text.mid(from, m.capturedStart() - from);
        // Each alternative needs at least one character, so an empty first group means that the
        // brace form matched and the name is in the second group.
        sql += m.captured(1).isEmpty() ? db::quoteIdentifier(m_db.requireTable(m.captured(2) + u".DB"_s))
                                       : db::quoteIdentifier(m.captured(1));
        from = m.capturedEnd();
    }
    // Adds what follows the last match, or the whole text when nothing matched.
    return sql + text.mid(from);
}

// Runs a query and calls row once per result row. The values fill the question marks in order. The
// statement moves on after each call, so a callback has to read its columns before it returns, and
// a return inside a callback skips just that row and not the rest of the result.
void TBooksAudit::Each(const QString& text, const QVariantList& values, const std::function<void(db::Statement&)>& row)
{
    db::Statement st = m_db.prepare(Sql(text));
    st.bindAll(values);
    while (st.next())
        row(st);
}

// Compares for the caller and records a finding only when the rounded amounts differ, so the
// checks call it for each pair of amounts without testing first.
void TBooksAudit::Add(const QString& check, const QString& document, const QString& account, double expected,
                      double found)
{
    if (!SameAmount(expected, found))
        m_findings.push_back({check, document, account, Amount(expected), Amount(found)});
}

// Records without comparing: callers of this overload have already found the difference. Passing
// two equal texts here would still produce a finding.
void TBooksAudit::Add(const QString& check, const QString& document, const QString& account, const QString& expected,
                      const QString& found)
{
    m_findings.push_back({check, document, account, expected, found});
}

std::vector<TBooksFinding> TBooksAudit::Run()
{
    // Clearing first lets Run be called again on the same object without repeating the findings of
    // the previous run.
    m_findings.clear();
    // The two loads come before the checks because those read the accounts, series, monitored
    // period and journal sums from members; with empty members they would compare against nothing.
    LoadRegisters();
    LoadJournal();
    CheckJournalAgainstDocuments();
    CheckInvoicesAgainstItems();
    CheckReceivablesAgainstInvoices();
    CheckPaidAmounts();
    CheckTurnovers();
    CheckAccountRules();
    CheckAdvances();
    CheckDates();
    CheckTexts();
    return m_findings;
}

void TBooksAudit::LoadRegisters()
{
    m_vatAccounts.clear();
    Each(u"select [UcetDPHz], [UcetDPHs] from {Lsdph}"_s, {}, [&](db::Statement& st) {
        for (int c : {0, 1}) {
            const QString account = st.text(c).trimmed();
            // An account can stand in several rows or in both columns. It is kept once because the
            // list is also joined into the account text of findings.
            if (!account.isEmpty() && !m_vatAccounts.contains(account))
                m_vatAccounts << account;
        }
    });
    m_seriesAccount.clear();
    m_seriesAgenda.clear();
    Each(u"select [Rada], [Ucet], [Agenda] from {Ldoklady}"_s, {}, [&](db::Statement& st) {
        // Keyed by the trimmed series; PostedDocuments looks up the account here to learn which
        // side of a cash or bank posting to test.
        m_seriesAccount.insert(st.text(0).trimmed(), st.text(1).trimmed());
        m_seriesAgenda.insert(st.text(0).trimmed(), st.text(2).trimmed());
    });
    m_advanceVatAccounts.clear();
    Each(
        u"select [DruhPS], [SledovaneObdobiOd], [SledovaneObdobiDo], [UcetZalohyPrijate], [UcetZalohyPoskytnute], "
        "[Filler1], [Filler2] from {LFirma}"_s,
        {}, [&](db::Statement& st) {
            m_druhPS = st.text(0).trimmed();
            m_monitoredFrom = st.date(1);
            m_monitoredTo = st.date(2);
            m_advancesReceived = st.text(3).trimmed();
            m_advancesGiven = st.text(4).trimmed();
            // The order matters: CheckAdvances indexes this list by side, 0 for received and 1 for
            // given advances. A blank account is appended too, so that the second one keeps its
            // place.
            m_advanceVatAccounts << st.text(5).trimmed() << st.text(6).trimmed();
        });
}

// Sums the journal per document, item and pair of accounts, and files the sums under the
// document's key. Lines of one item with the same two accounts arrive as one entry, so the entries
// are not single journal lines.
void TBooksAudit::LoadJournal()
{
    m_lines.clear();
    Each(
        u"select [DoklRada], [DoklCislo], [Klic], [UcetMD], [UcetD], sum([Celkem]) from {Cdenik} "
        "group by [DoklRada], [DoklCislo], [Klic], [UcetMD], [UcetD]"_s,
        {}, [&](db::Statement& st) {
            m_lines[Key(st.text(0), st.text(1), st.integer(2))].push_back(
                {st.text(3).trimmed(), st.text(4).trimmed(), st.real(5)});
        });
}

// Collects the documents whose ZpusobUctovani is "A" from invoices, cash, bank and internal
// documents into one shape, so that one loop can compare them with the journal. While reading, it
// also reports documents whose posted state does not fit, so calling it twice in a run would
// double those findings.
std::vector<TBooksAudit::TPostedDocument> TBooksAudit::PostedDocuments()
{
    std::vector<TPostedDocument> docs;
    // Both "A" and "R" pass as posted states; the finding names just "A" as the expected one.
    const auto posted = [&](const QString& table, const QString& designation, const QString& uctovano) {
        if (uctovano.trimmed() != u"A"_s && uctovano.trimmed() != u"R"_s)
            Add(u"posted state of a document posted automatically"_s, table + u' ' + designation, u"Uctovano"_s, u"A"_s,
                uctovano.trimmed());
    };
    // Invoices: the receivable account of an issued one debited, the payable
    // account of a received one credited, on every line.
    for (const bool issued : {true, false}) {
        const QString table = issued ? u"Svfh"_s : u"Spfh"_s;
        const QString side = issued ? u"UcetMD"_s : u"UcetDal"_s;
        Each(u"select [DoklSRada], [DoklSCislo], [TypDokladu], [CelkemVlastni], [ZpracovatDPH], [DPHz], [DPHs], ["_s +
                 side + u"], [Uctovano] from {"_s + table + u"} where [ZpusobUctovani] = ?"_s,
             {u"A"_s}, [&](db::Statement& st) {
                 // Types "Z" and "P" are left out before their state is tested. They also stay out
                 // of the caller's set of seen keys, so journal lines carrying the number of such
                 // a document are reported as belonging to no posted document.
                 const QString typ = st.text(2).trimmed();
                 if (typ == u"Z"_s || typ == u"P"_s)
                     return;
                 TPostedDocument d;
                 d.Agenda = issued ? u"VF"_s : u"PF"_s;
                 d.Rada = st.text(0).trimmed();
                 d.Cislo = st.text(1).trimmed();
                 d.Designation = Designation(d.Rada, d.Cislo);
                 d.Total = st.real(3);
                 // A null flag counts as no VAT. VatAmount is then 0 whatever the two VAT columns
                 // hold, and the caller expects no VAT lines.
                 d.Vat = !st.isNull(4) && st.boolean(4);
                 d.VatAmount = d.Vat ? st.real(5) + st.real(6) : 0;
                 d.SideAccount = st.text(7).trimmed();
                 d.SideDebit = issued;
                 posted(table, d.Designation, st.text(8));
                 docs.push_back(d);
             });
    }
    // Cash documents and their items, bank items: the account of the series
    // debited by a receipt and credited by an expense.
    struct TSource {
        QString Table, Agenda;
        bool Items, SeriesSide;
    };
    for (const TSource& s : {TSource{u"CPokl"_s, u"P"_s, false, true}, TSource{u"CPoklSD"_s, u"P"_s, true, true},
                             TSource{u"CBankap"_s, u"B"_s, true, true}, TSource{u"CIntdokl"_s, u"ID"_s, false, false},
                             TSource{u"CIntDoklSD"_s, u"ID"_s, true, false}}) {
        // Tables without item numbers select a literal 0 in place of [Klic]. This keeps the column
        // positions equal for the five tables, and the callback reads them by number.
        Each(u"select [DoklRada], [DoklCislo], "_s + (s.Items ? u"[Klic]"_s : u"0"_s) +
                 u", [CastkaVlastni], [ZpracovatDPH], [DPHz], [DPHs], [SmerPlatby], [Uctovano], [ZalohaUct], "
                 "[DatumDPH] from {"_s +
                 s.Table + u"} where [ZpusobUctovani] = ?"_s,
             {u"A"_s}, [&](db::Statement& st) {
                 TPostedDocument d;
                 d.Agenda = s.Agenda;
                 d.Rada = st.text(0).trimmed();
                 d.Cislo = st.text(1).trimmed();
                 d.Klic = st.integer(2);
                 d.Designation = Designation(d.Rada, d.Cislo, d.Klic);
                 d.Total = st.real(3);
                 d.Vat = !st.isNull(4) && st.boolean(4);
                 d.VatAmount = d.Vat ? st.real(5) + st.real(6) : 0;
                 // An advance paid with VAT keeps its whole amount on the
                 // base line; its VAT lines move the VAT from the account
                 // for VAT on advances to the VAT account, on top of it.
                 d.VatOnTop = d.Vat && !st.isNull(9) && st.boolean(9) && st.date(10) >= QDate(2004, 5, 1);
                 if (s.SeriesSide) {
                     // A series that is not in the register yields an empty account, and the
                     // caller then leaves out the debit or credit test for this document.
                     d.SideAccount = m_seriesAccount.value(d.Rada);
                     d.SideDebit = st.text(7).trimmed() == u"P"_s;
                 }
                 posted(s.Table, d.Designation, st.text(8));
                 docs.push_back(d);
             });
    }
    return docs;
}

// Compares in both directions. Each posted document must find lines that match its total, its
// series or invoice account and its VAT; after that, the journal keys no document claimed are
// reported. An invoice of 1210 posted as 311/602 for 1000 and 311/343 for 210, with 343 a VAT
// account, gives all 1210, side 1210 and vat 210.
void TBooksAudit::CheckJournalAgainstDocuments()
{
    QSet<QString> seen;
    for (const TPostedDocument& d : PostedDocuments()) {
        const QString key = Key(d.Rada, d.Cislo, d.Klic);
        seen.insert(key);
        double all = 0, side = 0, vat = 0;
        // A document without journal lines gets an empty list here, so its sums stay 0 and the
        // comparisons report it against its own amounts.
        for (const TLineSum& l : m_lines.value(key)) {
            all += l.Celkem;
            if (!d.SideAccount.isEmpty() && (d.SideDebit ? l.UcetMD : l.UcetD) == d.SideAccount)
                side += l.Celkem;
            // One test with "or" counts a line once, even when both of its accounts are VAT
            // accounts.
            if (m_vatAccounts.contains(l.UcetMD) || m_vatAccounts.contains(l.UcetD))
                vat += l.Celkem;
        }
        Add(u"journal lines of a document sum to its total"_s, d.Designation, u"všechny řádky"_s,
            d.Total + (d.VatOnTop ? d.VatAmount : 0), all);
        if (!d.SideAccount.isEmpty())
            Add(d.SideDebit ? u"journal lines of a document debit the account of its series"_s
                            : u"journal lines of a document credit the account of its series"_s,
                d.Designation, d.SideAccount, d.Total, side);
        // Runs for documents without VAT as well: their expected amount is 0, so VAT lines that
        // add up to anything else are reported.
        Add(u"VAT lines of a document equal its VAT"_s, d.Designation, m_vatAccounts.join(u'/'), d.VatAmount, vat);
    }
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        if (seen.contains(it.key()))
            continue;
        // Takes the key apart again in the order Key joined it: series, number, item. A change to
        // Key's parts or separator has to be made here too.
        const QStringList parts = it.key().split(u'\x1f');
        double all = 0;
        QStringList accounts;
        for (const TLineSum& l : it.value()) {
            all += l.Celkem;
            accounts << l.UcetMD + u'/' + l.UcetD;
        }
        // Sorted so that the finding's text does not depend on the order in which the query
        // returned the groups.
        accounts.sort();
        // The expected sum is 0, so lines without a document are reported when their amounts leave
        // a rest.
        Add(u"journal lines belong to a posted document"_s, Designation(parts[0], parts[1], parts[2].toInt()),
            accounts.join(u' '), 0.0, all);
    }
}

// Adds up the items per invoice and rate, then compares the sums with the header's count, bases,
// VAT and total. Issued and received invoices go through the same steps with their own pair of
// tables.
void TBooksAudit::CheckInvoicesAgainstItems()
{
    for (const bool issued : {true, false}) {
        const QString header = issued ? u"Svfh"_s : u"Spfh"_s;
        const QString items = issued ? u"Svfp"_s : u"Spfp"_s;
        struct TSums {
            int Count = 0;
            // The key is a double, which finds its entry only on an exact match. That is why the
            // item rates and the header rates both pass through Round2 before they are used as
            // keys.
            QMap<double, std::pair<double, double>> ByRate;  // rate -> (base, VAT)
            double Total = 0;
        };
        QMap<QString, TSums> sums;
        Each(u"select [DoklSRada], [DoklSCislo], [SazbaDPH], count(*), sum([ZakladDPH]), sum([CelkemDPH]) from {"_s +
                 items + u"} group by [DoklSRada], [DoklSCislo], [SazbaDPH]"_s,
             {}, [&](db::Statement& st) {
                 TSums& s = sums[Key(st.text(0), st.text(1), 0)];
                 s.Count += st.integer(3);
                 s.Total += st.real(4) + st.real(5);
                 // Items without a rate still count towards the number of items and the total,
                 // which are added above, but they belong to no rate and so to none of the
                 // per-rate comparisons.
                 if (st.isNull(2))
                     return;
                 auto& rate = s.ByRate[Round2(st.real(2))];
                 rate.first += st.real(4);
                 rate.second += st.real(5);
             });
        Each(
            u"select [DoklSRada], [DoklSCislo], [PocetPolozek], [SazbaDPHz], [ZaklDPHz], [DPHz], [SazbaDPHs], "
            "[ZaklDPHs], [DPHs], [BezDane], [Zaokrouhleni], [Celkem] from {"_s +
                header + u"}"_s,
            {}, [&](db::Statement& st) {
                const QString doc = Designation(st.text(0), st.text(1));
                const TSums s = sums.value(Key(st.text(0), st.text(1), 0));
                // Tested before the exit below, so an invoice that claims items but has none is
                // reported as well.
                if (st.integer(2) != s.Count)
                    Add(u"item count of an invoice"_s, doc, {}, QString::number(s.Count),
                        QString::number(st.integer(2)));
                // An invoice without items has its amounts in the header alone. Going on would
                // compare them with zeros and report each amount that is not zero.
                if (s.Count == 0)
                    return;
                const double rateZ = Round2(st.real(3)), rateS = Round2(st.real(6));
                const double zaklZ = st.real(4), dphZ = st.real(5), zaklS = st.real(7), dphS = st.real(8);
                const double bezDane = st.real(9), zaokr = st.real(10), celkem = st.real(11);
                // A rate no item uses gives zeros, so the header has to show zero base and zero
                // VAT for it.
                const auto itemsAt = [&](double rate) { return s.ByRate.value(rate, {0.0, 0.0}); };
                const QString z = u"sazba "_s + QString::number(rateZ) + u" %"_s;
                const QString sr = u"sazba "_s + QString::number(rateS) + u" %"_s;
                Add(u"VAT base of an invoice is the sum of its items"_s, doc, z, itemsAt(rateZ).first, zaklZ);
                Add(u"VAT of an invoice is the sum of its items"_s, doc, z, itemsAt(rateZ).second, dphZ);
                Add(u"VAT base of an invoice is the sum of its items"_s, doc, sr, itemsAt(rateS).first, zaklS);
                Add(u"VAT of an invoice is the sum of its items"_s, doc, sr, itemsAt(rateS).second, dphS);
                // Items at rate 0 make up the amount without VAT; those with a null rate are not
                // part of it.
                Add(u"amount without VAT of an invoice is the sum of its items"_s, doc, u"sazba 0 %"_s,
                    itemsAt(0.0).first, bezDane);
                // Bases of 1000.33 and VAT of 210.07 make 1210.40; with a rounding of -0.40 the
                // header's total has to be 1210.00.
                Add(u"total of an invoice is the sum of its items and its rounding"_s, doc, {}, s.Total + zaokr,
                    celkem);
            });
    }
}

// Checks the link between invoices and {Cpz} from both ends: each invoice must have a record that
// repeats its amounts and texts, and each record of agenda "VF" or "PF" must have an invoice.
void TBooksAudit::CheckReceivablesAgainstInvoices()
{
    const QStringList amounts = {u"Celkem"_s, u"CelkemVlastni"_s, u"Zalohy"_s, u"ZaklDPHz"_s,
                                 u"DPHz"_s,   u"ZaklDPHs"_s,      u"DPHs"_s,   u"BezDane"_s};
    const QStringList texts = {u"VarSym"_s, u"Firma"_s, u"UcetMD"_s, u"SmerPlatby"_s, u"TypDokladu"_s};
    QSet<QString> invoices;
    for (const bool issued : {true, false}) {
        const QString header = issued ? u"Svfh"_s : u"Spfh"_s;
        // The credit account is named differently in the two tables, so its pair is selected by
        // hand. The fixed part fills columns 0 to 4; the fields with equal names follow from
        // column 5, invoice value first and receivable value second.
        QString select = u"select f.[DoklSRada], f.[DoklSCislo], p.[DoklSRada], f.[UcetDal], p.[UcetD]"_s;
        for (const QString& f : amounts + texts)
            select += u", f.["_s + f + u"], p.["_s + f + u"]"_s;
        // The left join keeps invoices that have no counterpart. For them the p columns are null,
        // which the callback recognises by the series in column 2, a value that cannot be null in
        // a joined row.
        select += u" from {"_s + header +
                  u"} f left join {Cpz} p on p.[DoklSRada] = f.[DoklSRada] and p.[DoklSCislo] = f.[DoklSCislo]"_s;
        Each(select, {}, [&](db::Statement& st) {
            const QString doc = Designation(st.text(0), st.text(1));
            // Stored before the test for a missing counterpart, so the reverse check below knows
            // this invoice too.
            invoices.insert(Key(st.text(0), st.text(1), 0));
            if (st.isNull(2)) {
                Add(u"invoice has its receivable or payable"_s, doc, {}, u"záznam v CPZ"_s, u"žádný"_s);
                return;
            }
            if (st.text(3).trimmed() != st.text(4).trimmed())
                Add(u"receivable or payable carries the invoice's value"_s, doc, u"UcetD"_s, st.text(3).trimmed(),
                    st.text(4).trimmed());
            // Walks the pairs in the order the select was built. The eight amounts fill columns 5
            // to 20 and the texts start at 21, so the two lists must be read in the same order as
            // they were appended.
            int c = 5;
            for (const QString& f : amounts) {
                Add(u"receivable or payable carries the invoice's amount"_s, doc, f, st.real(c), st.real(c + 1));
                c += 2;
            }
            for (const QString& f : texts) {
                if (st.text(c).trimmed() != st.text(c + 1).trimmed())
                    Add(u"receivable or payable carries the invoice's value"_s, doc, f, st.text(c).trimmed(),
                        st.text(c + 1).trimmed());
                c += 2;
            }
        });
    }
    Each(u"select [DoklSRada], [DoklSCislo], [Agenda] from {Cpz}"_s, {}, [&](db::Statement& st) {
        const QString agenda = st.text(2).trimmed();
        // Records of other agendas do not stem from the two invoice tables, so a missing invoice
        // is no finding for them.
        if ((agenda == u"VF"_s || agenda == u"PF"_s) && !invoices.contains(Key(st.text(0), st.text(1), 0)))
            Add(u"receivable or payable of an invoice has its invoice"_s, Designation(st.text(0), st.text(1)), {},
                u"faktura"_s, u"žádná"_s);
    });
}

// First gathers the payments from the cash, bank and internal documents under the document they
// name, then goes through the receivables and payables and compares their stored paid amounts and
// state with what the payments and totals give.
void TBooksAudit::CheckPaidAmounts()
{
    QMap<QString, std::vector<TPayment>> payments;
    for (const QString& table : {u"CPokl"_s, u"CPoklSD"_s, u"CBankap"_s, u"CIntdokl"_s, u"CIntDoklSD"_s}) {
        // Tells which of the tables have item numbers; the others select a literal 0 so that the
        // later columns keep their positions.
        const bool items = table.endsWith(u"SD"_s) || table == u"CBankap"_s;
        Each(u"select [DoklSRada], [DoklSCislo], [SmerPlatby], [Castka], [CastkaVlastni], [DoklRada], [DoklCislo], "_s +
                 (items ? u"[Klic]"_s : u"0"_s) + u", [ZpracovatDPH], [DPHz], [DPHs] from {"_s + table +
                 u"} where [DoklSRada] is not null"_s,
             {}, [&](db::Statement& st) {
                 // The query drops null series; blank ones are dropped here, since they would
                 // gather under the key of a document that does not exist.
                 if (st.text(0).trimmed().isEmpty())
                     return;
                 TPayment p;
                 p.Source = table + u' ' + Designation(st.text(5), st.text(6), st.integer(7));
                 p.Smer = st.text(2).trimmed();
                 p.Castka = st.real(3);
                 p.CastkaVlastni = st.real(4);
                 p.Vat = !st.isNull(8) && st.boolean(8);
                 p.VatAmount = st.real(9) + st.real(10);
                 payments[Key(st.text(0), st.text(1), 0)].push_back(p);
             });
    }
    Each(
        u"select [DoklSRada], [DoklSCislo], [SmerPlatby], [Uhrazeno], [UhrazVlastni], [TypDokladu], [Celkem], "
        "[Zalohy], [UhrazenoDrive], [UhrazenoVse], [StavUhrad] from {Cpz}"_s,
        {}, [&](db::Statement& st) {
            const QString doc = Designation(st.text(0), st.text(1));
            const QString smer = st.text(2).trimmed();
            const QString typ = st.text(5).trimmed();
            double castka = 0, vlastni = 0;
            for (const TPayment& p : payments.value(Key(st.text(0), st.text(1), 0))) {
                // A payment in the document's own direction counts towards it, one in the other
                // direction counts back: 500 paid and 100 returned make 400.
                const double sign = p.Smer == smer ? 1.0 : -1.0;
                castka += sign * p.Castka;
                vlastni += sign * p.CastkaVlastni;
                // The VAT of types "F" and "D" is expected on the invoice itself, so a payment
                // flagged for VAT must carry an amount of zero. Payments of other types, such as
                // advances, are not held to this.
                if ((typ == u"F"_s || typ == u"D"_s) && p.Vat)
                    Add(u"payment of an invoice carries no VAT of its own"_s, p.Source + u" → "_s + doc,
                        m_vatAccounts.join(u'/'), 0.0, p.VatAmount);
            }
            Add(u"paid amount of a receivable or payable is the sum of its payments"_s, doc, u"Uhrazeno"_s, castka,
                st.real(3));
            Add(u"paid amount of a receivable or payable is the sum of its payments"_s, doc, u"UhrazVlastni"_s, vlastni,
                st.real(4));
            // Adds the deducted advances, the payments and what was paid earlier: Zalohy 500 and
            // Uhrazeno 710 settle a total of 1210. The record's stored amounts are used and not
            // the sums from above, so the state is judged by the figures it stands beside.
            const double paid = st.real(7) + st.real(3) + st.real(8);
            const QString state = PaymentState(typ == u"D"_s, st.real(6), paid, !st.isNull(9) && st.boolean(9));
            if (st.text(10).trimmed() != state)
                Add(u"payment state of a receivable or payable"_s, doc, u"StavUhrad"_s, state, st.text(10).trimmed());
        });
}

// Rebuilds turnovers and opening amounts per account and per kind from the journal, then compares
// them with the chart of accounts and the register of kinds. Accounts and kinds the journal uses
// but the registers lack are reported too.
void TBooksAudit::CheckTurnovers()
{
    // The journal's amounts per account and side: the turnover of the
    // monitored period, the opening side before it or of the opening kind.
    QMap<QString, double> obratMD, obratD, psMD, psD;
    QMap<QString, double> kinds;
    QSet<QString> accounts;
    Each(
        u"select [UcetMD], [UcetD], [Druh], [KdyUcPripad], sum([Celkem]) from {Cdenik} "
        "group by [UcetMD], [UcetD], [Druh], [KdyUcPripad]"_s,
        {}, [&](db::Statement& st) {
            const QString md = st.text(0).trimmed(), d = st.text(1).trimmed(), druh = st.text(2).trimmed();
            const QDate date = st.date(3);
            const double celkem = st.real(4);
            // Opening is decided before the period, so a line of the opening kind is never
            // turnover, even when dated inside the period. With a period from 1 April to 30 June,
            // a March line is opening, a May line is turnover and a July line is neither. A bound
            // that is not valid does not limit anything.
            const bool opening =
                (!m_druhPS.isEmpty() && druh == m_druhPS) || (m_monitoredFrom.isValid() && date < m_monitoredFrom);
            const bool inPeriod = (!m_monitoredFrom.isValid() || date >= m_monitoredFrom) &&
                                  (!m_monitoredTo.isValid() || date <= m_monitoredTo);
            // Collected for lines outside the period as well, since the test against the chart
            // covers all accounts of the journal.
            accounts << md << d;
            if (opening) {
                psMD[md] += celkem;
                psD[d] += celkem;
            } else if (inPeriod) {
                obratMD[md] += celkem;
                obratD[d] += celkem;
                kinds[druh] += celkem;
            }
        });
    struct TAccount {
        QString Ucet, SU, AU;
        double ObratMD, ObratD, PSMD, PSD;
    };
    std::vector<TAccount> chart;
    QSet<QString> charted, withAnalytics;
    Each(u"select [Ucet], [SU], [AU], [ObratMD], [ObratD], [PSMD], [PSD] from {Lrozvrh}"_s, {}, [&](db::Statement& st) {
        TAccount a{st.text(0).trimmed(),
                   st.text(1).trimmed(),
                   st.text(2).trimmed(),
                   st.real(3),
                   st.real(4),
                   st.real(5),
                   st.real(6)};
        // Notes which SU values have accounts with an AU below them. Rows can come in any order,
        // so sumFor can be used only after the whole chart is read.
        if (!a.AU.isEmpty())
            withAnalytics << a.SU;
        charted << a.Ucet;
        chart.push_back(a);
    });
    // An account gets the amounts posted to it directly. One with an empty AU that has analytics
    // also gets those of longer account numbers with the same first three characters: if 321 has
    // 40 and 321100 has 60, then 321 is expected to show 100 and 321100 shows 60.
    const auto sumFor = [&](const QMap<QString, double>& sums, const TAccount& a) {
        double total = 0;
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            if (it.key() == a.Ucet ||
                (a.AU.isEmpty() && withAnalytics.contains(a.Ucet) && it.key().left(3) == a.Ucet && it.key().size() > 3))
                total += it.value();
        return total;
    };
    for (const TAccount& a : chart) {
        Add(u"debit turnover of an account is the journal's"_s, {}, a.Ucet, sumFor(obratMD, a), a.ObratMD);
        Add(u"credit turnover of an account is the journal's"_s, {}, a.Ucet, sumFor(obratD, a), a.ObratD);
        Add(u"opening debit of an account is the journal's"_s, {}, a.Ucet, sumFor(psMD, a), a.PSMD);
        Add(u"opening credit of an account is the journal's"_s, {}, a.Ucet, sumFor(psD, a), a.PSD);
    }
    // Iterates a hash set, so the order of these findings is not fixed and a test should not rely
    // on it.
    for (const QString& account : accounts)
        if (!charted.contains(account))
            Add(u"journal account is in the chart of accounts"_s, {}, account.isEmpty() ? u"(prázdný)"_s : account,
                u"účet v rozvrhu"_s, u"žádný"_s);
    QSet<QString> kindsSeen;
    Each(u"select [Druh], [Obrat] from {Ldruhy}"_s, {}, [&](db::Statement& st) {
        const QString druh = st.text(0).trimmed();
        kindsSeen << druh;
        // A kind without turnover in the journal is compared with 0, so an amount left in its
        // register row is reported.
        Add(u"turnover of a kind is the journal's"_s, {}, u"druh "_s + druh, kinds.value(druh), st.real(1));
    });
    // Journal lines without a kind gather under the empty key, which needs no row in the register.
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        if (!it.key().isEmpty() && !kindsSeen.contains(it.key()))
            Add(u"journal kind is in the kinds"_s, {}, u"druh "_s + it.key(), u"druh v seznamu"_s, u"žádný"_s);
}

// Tests which agendas may touch revenue, receivable and payable accounts, and collects on the way
// the balance each invoice leaves on its account. Once the journal is read, those balances are
// compared with the unpaid rests in {Cpz}.
void TBooksAudit::CheckAccountRules()
{
    // The accounts of receivables of issued invoices and of payables of
    // received ones, as their invoices name them.
    QSet<QString> receivable, payable;
    Each(u"select [UcetMD] from {Svfh} where [TypDokladu] in (?, ?)"_s, {u"F"_s, u"D"_s},
         [&](db::Statement& st) { receivable << st.text(0).trimmed(); });
    Each(u"select [UcetDal] from {Spfh} where [TypDokladu] in (?, ?)"_s, {u"F"_s, u"D"_s},
         [&](db::Statement& st) { payable << st.text(0).trimmed(); });
    // The account is part of the key, so amounts of one invoice on different receivable or payable
    // accounts stay apart.
    QMap<QString, double> payableOpen, receivableOpen;  // journal balance per invoice
    Each(
        u"select [DoklRada], [DoklCislo], [Klic], [Agenda], [DoklSRada], [DoklSCislo], [UcetMD], [UcetD], "
        "sum([Celkem]) from {Cdenik} group by [DoklRada], [DoklCislo], [Klic], [Agenda], [DoklSRada], [DoklSCislo], "
        "[UcetMD], [UcetD]"_s,
        {}, [&](db::Statement& st) {
            const QString doc = Designation(st.text(0), st.text(1), st.integer(2));
            const QString agenda = st.text(3).trimmed();
            const QString paidRada = st.text(4).trimmed(), paidCislo = st.text(5).trimmed();
            const QString md = st.text(6).trimmed(), d = st.text(7).trimmed();
            const double celkem = st.real(8);
            // The agenda alone is not enough: a cash, bank or internal line is a payment when it
            // also names the document it pays.
            const bool payment = (agenda == u"P"_s || agenda == u"B"_s || agenda == u"ID"_s) && !paidRada.isEmpty();
            // The VAT line of an advance paid with VAT runs from the account
            // for VAT on advances to the VAT account: where the company keeps
            // both on one account, the line names it twice.
            if (!md.isEmpty() && md == d && !(m_advanceVatAccounts.contains(md) && m_vatAccounts.contains(md)))
                Add(u"journal line debits and credits different accounts"_s, doc, md, u"dva různé účty"_s,
                    md + u'/' + d);
            // Both sides are tested, so a debit to a revenue account outside agenda "VF" is
            // reported just like a credit.
            for (const QString& account : {md, d})
                if (account.startsWith(u'6') && agenda != u"VF"_s)
                    Add(u"revenue is posted by issued invoices only"_s, doc, account, u"agenda VF"_s,
                        u"agenda "_s + agenda);
            if (receivable.contains(d) && !payment)
                Add(u"receivable account is credited by payments only"_s, doc, d, u"úhrada dokladu"_s,
                    u"agenda "_s + agenda);
            if (payable.contains(md) && !payment)
                Add(u"payable account is debited by payments only"_s, doc, md, u"úhrada dokladu"_s,
                    u"agenda "_s + agenda);
            // The balance each invoice leaves on its account.
            const QString invoice =
                agenda == u"VF"_s || agenda == u"PF"_s ? Key(st.text(0), st.text(1), 0) : Key(paidRada, paidCislo, 0);
            // A debit raises what the customer owes and a credit lowers it: an invoice of 1210 and
            // a payment of 500 leave 710. A payment line runs through this block and the next; the
            // account sets decide which balance it changes.
            if (agenda == u"VF"_s || payment) {
                if (receivable.contains(md))
                    receivableOpen[invoice + u'\x1f' + md] += celkem;
                if (receivable.contains(d))
                    receivableOpen[invoice + u'\x1f' + d] -= celkem;
            }
            // The mirror image for payables: here the credit raises the balance and the debit
            // lowers it, so an unpaid received invoice also comes out positive.
            if (agenda == u"PF"_s || payment) {
                if (payable.contains(d))
                    payableOpen[invoice + u'\x1f' + d] += celkem;
                if (payable.contains(md))
                    payableOpen[invoice + u'\x1f' + md] -= celkem;
            }
        });
    Each(
        u"select [DoklSRada], [DoklSCislo], [Agenda], [TypDokladu], [ZpusobUctovani], [UcetMD], [UcetD], "
        "[CelkemVlastni], [UhrazVlastni] from {Cpz}"_s,
        {}, [&](db::Statement& st) {
            const QString agenda = st.text(2).trimmed(), typ = st.text(3).trimmed();
            // Compares only records of type "F" or "D" that are posted automatically; the journal
            // is not expected to hold the balance of others.
            if ((agenda != u"VF"_s && agenda != u"PF"_s) || (typ != u"F"_s && typ != u"D"_s) ||
                st.text(4).trimmed() != u"A"_s)
                return;
            const bool issued = agenda == u"VF"_s;
            // The receivable stands on the debit side of an issued invoice and the payable on the
            // credit side of a received one, so the column to look up differs.
            const QString account = (issued ? st.text(5) : st.text(6)).trimmed();
            const QString key = Key(st.text(0), st.text(1), 0) + u'\x1f' + account;
            // When the journal has nothing on this account, the balance reads as 0, which agrees
            // with the record only if the invoice is fully paid.
            const double open = issued ? receivableOpen.value(key) : payableOpen.value(key);
            Add(issued ? u"balance of an issued invoice's receivable account is its unpaid rest"_s
                       : u"balance of a received invoice's payable account is its unpaid rest"_s,
                Designation(st.text(0), st.text(1)), account, st.real(7) - st.real(8), open);
        });
}

// Checks two things: that the revenue of each issued invoice matches the bases of its items, and
// that the advance payments agree in total with the VAT deducted for them and with the balance of
// the advance accounts. Throughout, index 0 is the side of issued invoices and received advances,
// index 1 that of received invoices and given advances.
void TBooksAudit::CheckAdvances()
{
    // Revenue of each issued invoice with items: the bases of its items, a
    // deducted advance's (negative) base included; settling the advance
    // later moves that base from the advance account to revenue.
    QMap<QString, double> supplies;
    QSet<QString> withItems;
    // The advances deducted on final invoices, per side: bases and VAT.
    double deductedBase[2] = {0, 0}, deductedVat[2] = {0, 0};  // negated: what is deducted
    for (const int side : {0, 1}) {
        Each(u"select [DoklSRada], [DoklSCislo], [Zaloha], [SazbaDPH], sum([ZakladDPH]), sum([CelkemDPH]) from {"_s +
                 (side == 0 ? u"Svfp"_s : u"Spfp"_s) + u"} group by [DoklSRada], [DoklSCislo], [Zaloha], [SazbaDPH]"_s,
             {}, [&](db::Statement& st) {
                 const bool advance = !st.isNull(2) && st.boolean(2);
                 const QString key = Key(st.text(0), st.text(1), 0);
                 if (side == 0) {
                     withItems << key;
                     supplies[key] += st.real(4);
                 }
                 // Deducted advances are negative items, so subtracting them gives positive sums:
                 // a base of -1000 with VAT of -210 adds 1000 and 210.
                 if (advance && !st.isNull(3)) {
                     deductedBase[side] -= st.real(4);
                     deductedVat[side] -= st.real(5);
                 }
             });
    }
    QMap<QString, double> revenue;
    Each(
        u"select [DoklRada], [DoklCislo], [UcetMD], [UcetD], sum([Celkem]) from {Cdenik} where [Agenda] = ? "
        "group by [DoklRada], [DoklCislo], [UcetMD], [UcetD]"_s,
        {u"VF"_s}, [&](db::Statement& st) {
            const QString key = Key(st.text(0), st.text(1), 0);
            // A credit to revenue adds and a debit takes away, so a line between two revenue
            // accounts leaves the sum unchanged.
            if (st.text(3).trimmed().startsWith(u'6'))
                revenue[key] += st.real(4);
            if (st.text(2).trimmed().startsWith(u'6'))
                revenue[key] -= st.real(4);
        });
    // The invoice's rounding may go to a revenue account with the supplies.
    Each(u"select [DoklSRada], [DoklSCislo], [TypDokladu], [Zaokrouhleni] from {Svfh} where [ZpusobUctovani] = ?"_s,
         {u"A"_s}, [&](db::Statement& st) {
             const QString key = Key(st.text(0), st.text(1), 0);
             const QString typ = st.text(2).trimmed();
             if (!withItems.contains(key) || (typ != u"F"_s && typ != u"D"_s))
                 return;
             const double found = revenue.value(key), bases = supplies.value(key);
             // Two results are accepted. With bases of 1000 and a rounding of 0.40, a found
             // 1000.40 passes here and a found 1000.00 passes inside Add, which compares with the
             // bases alone; 1000.20 is reported.
             if (!SameAmount(found, bases + st.real(3)))
                 Add(u"revenue of an issued invoice is the bases of its items"_s, Designation(st.text(0), st.text(1)),
                     u"6xx"_s, bases, found);
         });
    // The advances' payments: gross and the VAT processed on them, signed
    // against the direction of the advance invoice.
    double paid[2] = {0, 0}, paidVat[2] = {0, 0};
    // Keys of the advance invoices of each side with their payment direction. The map serves both
    // to pick out the payments of advances and to give them a sign.
    QMap<QString, QString> advanceSmer[2];
    Each(u"select [DoklSRada], [DoklSCislo], [Agenda], [SmerPlatby] from {Cpz} where [TypDokladu] = ?"_s, {u"Z"_s},
         [&](db::Statement& st) {
             const QString agenda = st.text(2).trimmed();
             if (agenda == u"VF"_s || agenda == u"PF"_s)
                 advanceSmer[agenda == u"VF"_s ? 0 : 1].insert(Key(st.text(0), st.text(1), 0), st.text(3).trimmed());
         });
    for (const QString& table : {u"CPokl"_s, u"CPoklSD"_s, u"CBankap"_s, u"CIntdokl"_s, u"CIntDoklSD"_s})
        Each(
            u"select [DoklSRada], [DoklSCislo], [SmerPlatby], [CastkaVlastni], [ZpracovatDPH], [DPHz], [DPHs] from {"_s +
                table + u"} where [DoklSRada] is not null"_s,
            {}, [&](db::Statement& st) {
                const QString key = Key(st.text(0), st.text(1), 0);
                for (const int side : {0, 1}) {
                    // Most documents that payments name can be ordinary invoices; a key found on
                    // neither side adds nothing.
                    if (!advanceSmer[side].contains(key))
                        continue;
                    const double sign = st.text(2).trimmed() == advanceSmer[side].value(key) ? 1.0 : -1.0;
                    // The gross amount counts for each payment, the VAT just for those flagged for
                    // it, so the two sums may come from different sets of payments.
                    paid[side] += sign * st.real(3);
                    if (!st.isNull(4) && st.boolean(4))
                        paidVat[side] += sign * (st.real(5) + st.real(6));
                }
            });
    const QString accounts[2] = {m_advancesReceived, m_advancesGiven};
    double balance[2] = {0, 0};
    Each(u"select [UcetMD], [UcetD], sum([Celkem]) from {Cdenik} group by [UcetMD], [UcetD]"_s, {},
         [&](db::Statement& st) {
             const QString md = st.text(0).trimmed(), d = st.text(1).trimmed();
             // Received advances are a liability (credit), given ones an asset (debit).
             if (!accounts[0].isEmpty()) {
                 if (d == accounts[0])
                     balance[0] += st.real(2);
                 if (md == accounts[0])
                     balance[0] -= st.real(2);
             }
             if (!accounts[1].isEmpty()) {
                 if (md == accounts[1])
                     balance[1] += st.real(2);
                 if (d == accounts[1])
                     balance[1] -= st.real(2);
             }
         });
    for (const int side : {0, 1}) {
        const QString what = side == 0 ? u"received advances"_s : u"given advances"_s;
        // Until a final invoice deducts them, the paid advances' VAT stands
        // on its own (the month deducts each of its advances in full).
        if (Round2(deductedBase[side]) != 0 || Round2(deductedVat[side]) != 0)
            Add(u"VAT deducted with paid advances was processed on their payments ("_s + what + u')', {},
                m_vatAccounts.join(u'/'), deductedVat[side], paidVat[side]);
        // The payment's VAT line leaves the advance account only where the
        // company keeps the VAT on advances on that account itself; the
        // deduction on the final invoice does not touch it (the advance's
        // settlement from the receivables does, which the month does not do).
        const QString vatAccount = m_advanceVatAccounts.value(side);
        // For a payment of 1210 with VAT of 210, the advance account is expected to hold 1000 when
        // the VAT account for advances is that same account, and 1210 when it is another one or is
        // not set.
        const double vatOff = !vatAccount.isEmpty() && vatAccount == accounts[side] ? paidVat[side] : 0;
        if (!accounts[side].isEmpty())
            Add(u"account of "_s + what + u" holds the payments less the VAT moved off it"_s, {}, accounts[side],
                paid[side] - vatOff, balance[side]);
    }
}

void TBooksAudit::CheckDates()
{
    // An invalid date passes, so a field left blank is not reported as lying outside the year.
    const auto inYear = [&](const QDate& d) { return !d.isValid() || (d >= m_yearStart && d <= m_yearEnd); };
    Each(u"select [DoklRada], [DoklCislo], [Klic], [Poradi], [KdyUcPripad] from {Cdenik}"_s, {},
         [&](db::Statement& st) {
             if (!inYear(st.date(4)))
                 Add(u"journal line lies in the year of the books"_s,
                     Designation(st.text(0), st.text(1), st.integer(2)) + u" řádek "_s + QString::number(st.integer(3)),
                     u"KdyUcPripad"_s, QString::number(m_yearStart.year()), st.date(4).toString(u"d.M.yyyy"_s));
         });
    // Describes a table by the names of its key columns and of its date columns, so one query
    // builder serves all of them.
    struct TDates {
        QString Table, Rada, Cislo;
        QStringList Dates;
    };
    for (const TDates& t :
         {TDates{u"CPokl"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumDPH"_s}},
          TDates{u"CBanka"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"KdyVystaveno"_s}},
          TDates{u"CBankap"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"KdyUcPripad"_s, u"DatumDPH"_s}},
          TDates{u"CIntdokl"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumDPH"_s}},
          TDates{u"Svfh"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"DatumDPH"_s}},
          TDates{u"Spfh"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"DatumDPH"_s}},
          TDates{u"Cpz"_s, u"DoklSRada"_s, u"DoklSCislo"_s, {u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumDPH"_s}}}) {
        // The two key columns come first, so date number i of the list is read from column 2 + i
        // below.
        QString select = u"select ["_s + t.Rada + u"], ["_s + t.Cislo + u"]"_s;
        for (const QString& f : t.Dates)
            select += u", ["_s + f + u"]"_s;
        Each(select + u" from {"_s + t.Table + u"}"_s, {}, [&](db::Statement& st) {
            for (int i = 0; i < t.Dates.size(); ++i)
                if (!inYear(st.date(2 + i)))
                    Add(u"document lies in the year of the books"_s,
                        t.Table + u' ' + Designation(st.text(0), st.text(1)), t.Dates[i],
                        QString::number(m_yearStart.year()), st.date(2 + i).toString(u"d.M.yyyy"_s));
        });
    }
}

// Looks for journal texts that were put together from missing parts: text that is punctuation
// alone, or text that ends with a comma.
void TBooksAudit::CheckTexts()
{
    // Counts a letter or digit of any script, so Czech letters with diacritics are enough to make
    // a text.
    static const QRegularExpression wordChar(u"[\\p{L}\\p{N}]"_s);
    Each(u"select [DoklRada], [DoklCislo], [Klic], [Poradi], [Text] from {Cdenik}"_s, {}, [&](db::Statement& st) {
        const QString text = st.text(4).trimmed();
        QString own = text;
        // The prefix is cut off so that what follows is judged by itself: "DPH" leaves nothing and
        // passes, while "DPH ," leaves a comma and is reported.
        if (own.startsWith(u"DPH"_s))
            own = own.mid(3);
        const QString line =
            Designation(st.text(0), st.text(1), st.integer(2)) + u" řádek "_s + QString::number(st.integer(3));
        // A document without a text of its own gives its lines none (and
        // its VAT lines "DPH" alone); punctuation alone is a text gone wrong.
        if (!own.trimmed().isEmpty() && !own.contains(wordChar))
            Add(u"journal line has a text of its own"_s, line, u"Text"_s, u"text dokladu"_s, u'"' + st.text(4) + u'"');
        else if (text.endsWith(u','))
            Add(u"journal line text ends without a dangling separator"_s, line, u"Text"_s, u"text bez čárky na konci"_s,
                u'"' + st.text(4) + u'"');
    });
}

}  // namespace pelorn::scenario::test
