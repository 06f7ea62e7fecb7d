/*
 * Builds the lines of a VAT return for one version, fills them with sums from the work table and
 * writes them out as form data text. CreateReturnLines decides which codes exist, ComputeLineSums
 * adds the grouped sums to those lines and sets aside non-zero sums on other codes, and
 * BuildReturnFormData writes each line as a name and a value. They must run in that order on the
 * same TReturnLines. Amounts stay whole hundredths in 64-bit integers until text is made, so
 * adding them brings in no binary fractions.
 */
#include "forms-official/data/QDphRadky.h"

#include "forms-official/data/QDphVersion.h"
#include "forms-official/data/QDphZaznamy.h"
#include "data/QBoFirma.h"
#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// The one ordering of codes: AddLine and FindLine must both use it, or the binary search misses
// lines.
int CompareCodes(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

// The product with 100 can miss the integer by a tiny binary fraction, so llround settles it
// instead of a cast that would cut 28504.999... to 28504.
std::int64_t Hundredths(double amount) { return std::llround(RoundEx(-2, amount) * 100.0); }

// Codes From to To in steps of Step.
QStringList Steps(int from, int to, int step)
{
    // To is included when a step lands on it: 210 to 275 by 5 gives 14 codes.
    QStringList codes;
    for (int c = from; c <= to; c += step)
        codes << QString::number(c);
    return codes;
}

void AddLines(TRadkyPriznani& list, const QStringList& codes, const QString& prefix, const QString& suffix)
{
    for (const QString& code : codes)
        list.AddLine(code, prefix + code + suffix);
}

// A text value on one line of the form data text.
QString OneLine(const QString& text)
{
    QString crlf = text;
    // Pairs are reduced first, or the CR of a CRLF would become a break of its own. "a\r\nb\rc"
    // turns into "a\nb\nc" and then has CRLF at both places.
    crlf.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
    return ledger::EscapeLineBreaks(crlf);
}

}  // namespace

// Going through an integer means a small negative sum such as -0.40 gives "0", not "-0".
QString TRadekPriznani::RoundedText() const { return QString::number(std::llround(RoundEx(0, Suma()))); }

void TRadkyPriznani::AddLine(const QString& code, const QString& valueName)
{
    // Inserting at the lower bound keeps the list sorted whatever the order of calls. The order is
    // that of text: "11" comes before "2", and "32" before "32a" before "33".
    const auto at =
        std::lower_bound(m_lines.begin(), m_lines.end(), code,
                         [](const TRadekPriznani& l, const QString& c) { return CompareCodes(l.KodRadku, c) < 0; });
    if (at != m_lines.end() && CompareCodes(at->KodRadku, code) == 0)
        throw std::logic_error("TRadkyPriznani: line code added twice: " + code.toStdString());
    // The insertion may move the other lines, so pointers from an earlier FindLine no longer hold.
    m_lines.insert(at, TRadekPriznani{code, valueName, 0});
}

const TRadekPriznani* TRadkyPriznani::FindLine(const QString& code) const
{
    // The search gives the first line not below the code, which may be another code or the end;
    // hence the test for equality.
    const auto at =
        std::lower_bound(m_lines.begin(), m_lines.end(), code,
                         [](const TRadekPriznani& l, const QString& c) { return CompareCodes(l.KodRadku, c) < 0; });
    return at != m_lines.end() && CompareCodes(at->KodRadku, code) == 0 ? &*at : nullptr;
}

bool TRadkyPriznani::AddAmount(const QString& code, double amount) { return AddHundredths(code, Hundredths(amount)); }

bool TRadkyPriznani::AddHundredths(const QString& code, std::int64_t halere)
{
    // The cast only lifts the const that FindLine adds, as the list itself is not const here. The
    // code stays untouched, so the order holds.
    auto* line = const_cast<TRadekPriznani*>(FindLine(code));
    if (!line)
        return false;
    line->Halere += halere;
    return true;
}

TReturnLines CreateReturnLines(const QString& version)
{
    TReturnLines l;
    l.Version = version;
    // The last branch takes every version that is neither an E version nor "11", so an unfamiliar
    // version text gets that layout without an error.
    if (IsEVersion(version)) {
        const QStringList output = Steps(210, 275, 5);
        const QStringList input = Steps(310, 370, 5);
        // A code can stand in several lists, and the suffix keeps its form values apart: the base
        // of 310 goes to R310z, its tax to R310inP or, when reduced, R310inK. Bases stop at 365
        // while taxes go on to 370, so a base on 370 counts as unknown.
        AddLines(l.RadkyZaklad, output + Steps(310, 365, 5), u"R"_s, u"z"_s);
        AddLines(l.RadkyZaklad,
                 {u"410"_s, u"420"_s, u"425"_s, u"430"_s, u"440"_s, u"520"_s, u"530"_s, u"540"_s, u"600"_s, u"710"_s,
                  u"810"_s, u"815"_s},
                 u"R"_s, {});
        l.RadkyZaklad.AddLine(u"510"_s, u"R510upr"_s);
        AddLines(l.RadkyDan, output, u"R"_s, u"out"_s);
        AddLines(l.RadkyDan, input, u"R"_s, u"inP"_s);
        AddLines(l.RadkyDanKraceni, input, u"R"_s, u"inK"_s);
    } else if (version == u"11"_s) {
        AddLines(l.RadkyZaklad, {u"201"_s, u"202"_s, u"203"_s, u"302"_s, u"303"_s, u"304"_s, u"305"_s, u"322"_s,
                                 u"323"_s, u"324"_s, u"325"_s, u"332"_s, u"333"_s, u"334"_s, u"335"_s, u"400"_s,
                                 u"410"_s, u"411"_s, u"420"_s, u"430"_s, u"444"_s, u"445"_s, u"534"_s, u"535"_s},
                 u"R"_s, u"z"_s);
        AddLines(l.RadkyZaklad, {u"301"_s, u"321"_s, u"331"_s, u"450"_s}, u"R"_s, u"in"_s);
        l.RadkyZaklad.AddLine(u"451"_s, u"R451out"_s);
        AddLines(l.RadkyDan,
                 {u"201"_s, u"202"_s, u"203"_s, u"204"_s, u"302"_s, u"303"_s, u"304"_s, u"305"_s, u"322"_s, u"323"_s,
                  u"324"_s, u"325"_s, u"332"_s, u"333"_s, u"334"_s, u"335"_s},
                 u"R"_s, u"in"_s);
        AddLines(l.RadkyDan, {u"444"_s, u"445"_s, u"534"_s, u"535"_s}, u"R"_s, u"out"_s);
    } else {
        // Here no code is in both lists, so the names need no suffix to stay distinct.
        AddLines(l.RadkyZaklad,
                 {u"2"_s, u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s, u"31"_s, u"32"_s, u"32a"_s, u"33"_s, u"34"_s,
                  u"35"_s, u"35a"_s, u"36"_s, u"36a"_s, u"41"_s, u"42"_s},
                 u"R"_s, {});
        AddLines(l.RadkyDan, {u"16"_s, u"17"_s, u"18"_s, u"19"_s, u"37"_s, u"37a"_s, u"38"_s, u"38a"_s}, u"R"_s, {});
    }
    return l;
}

bool ComputeLineSums(db::Database& work, TReturnLines& lines,
                     const std::function<bool(std::int64_t position, std::int64_t count)>& progress)
{
    // Only the flag and the unknown sums are reset. The line sums are added to what the lines
    // already hold, so a second run needs fresh lines from CreateReturnLines.
    lines.BezCastek = true;
    lines.Unknown.clear();
    const bool eVersion = IsEVersion(lines.Version);
    const QString table = QString::fromLatin1(kZazPvDphTable);
    // Each record's amount in whole hundredths, halves away from zero, the
    // same integer on both engines; summed per line code by the engine. The
    // work database of a server is its session's temporary tables, so the
    // connection tells the engine.
    const bool server = work.connection().isServer();
    const auto hundredths = [server](const QString& column) {
        const QString c = db::quoteIdentifier(column);
        // Adding half with the amount's own sign before trunc rounds away from zero: -0.125 gives
        // -12.5 - 0.5 = -13. Rounding comes before the sum, so two records of 0.125 give 26
        // hundredths, not 25. The outer cast brings the server's sum back to a 64-bit integer.
        return server ? u"cast(sum(cast(trunc(%1 * 100 + sign(%1) * 0.5) as bigint)) as bigint)"_s.arg(c)
                      : u"sum(cast(round(%1 * 100) as integer))"_s.arg(c);
    };
    struct TGroup {
        QString Kod;
        bool Kraceni = false;
        std::int64_t Halere = 0;
    };
    std::vector<TGroup> bases, taxes;
    {
        db::SqlBuilder q(u"select "_s);
        q.ident(u"RadekZaklad"_s).raw(u", "_s + hundredths(u"Zaklad"_s) + u" from "_s).ident(table);
        q.raw(u" group by "_s).ident(u"RadekZaklad"_s);
        db::Statement st = work.prepare(q);
        // Trimming lets codes padded with blanks match the list. Groups that become equal this way
        // are simply added to the same line.
        while (st.next())
            bases.push_back({st.text(0).trimmed(), false, st.int64(1)});
    }
    {
        // Taxes are also grouped by Kraceni because it decides the list; one code can thus give
        // two groups.
        db::SqlBuilder q(u"select "_s);
        q.ident(u"RadekDan"_s).raw(u", "_s).ident(u"Kraceni"_s).raw(u", "_s + hundredths(u"DPH"_s) + u" from "_s);
        q.ident(table).raw(u" group by "_s).identList({u"RadekDan"_s, u"Kraceni"_s});
        db::Statement st = work.prepare(q);
        while (st.next())
            taxes.push_back({st.text(0).trimmed(), st.boolean(1), st.int64(2)});
    }
    // This counts groups, not records. Both queries are read to their end before the first
    // question, so a stop here leaves the line sums as they were.
    const std::int64_t count = std::int64_t(bases.size() + taxes.size());
    if (progress && !progress(0, count))
        return false;
    // Sums on codes the version does not hold, by kind and code.
    std::map<std::pair<bool, QString>, std::int64_t> unknown;
    // A group on a known line clears BezCastek even when its sum is 0, as with 100 and -100. A
    // group with an empty code is dropped and not reported as unknown.
    const auto add = [&](TRadkyPriznani& list, const TGroup& g, bool dan) {
        if (list.AddHundredths(g.Kod, g.Halere))
            lines.BezCastek = false;
        else if (!g.Kod.isEmpty())
            unknown[{dan, g.Kod}] += g.Halere;
    };
    for (const TGroup& g : bases)
        add(lines.RadkyZaklad, g, false);
    for (const TGroup& g : taxes) {
        // The codes compare as text, which agrees with their numbers while they have three digits.
        // A marked 315 goes to the reduced list, a marked 210 stays with the other taxes, and
        // outside the E versions the mark changes nothing.
        const bool reduced = eVersion && g.Kraceni && g.Kod.compare(u"310"_s) >= 0 && g.Kod.compare(u"370"_s) <= 0;
        add(reduced ? lines.RadkyDanKraceni : lines.RadkyDan, g, true);
    }
    // The key starts with the kind and false sorts before true, so bases come before taxes, each
    // in code order. Sums that cancel out to zero are left out.
    for (const auto& [key, halere] : unknown)
        if (halere != 0)
            lines.Unknown.push_back({key.second, key.first, halere});
    // A false answer here comes after the sums were added, so the lines are filled although the
    // caller is told to stop.
    return !progress || progress(count, count);
}

QStringList DescribeUnknownLines(const TReturnLines& lines)
{
    QStringList text;
    // The hundredths become a double only for display: 28505 is formatted as 285.05.
    for (const TUnknownLine& u : lines.Unknown)
        text << u"řádek %1, %2: %3"_s.arg(u.Kod, u.Dan ? u"daň"_s : u"základ"_s,
                                          dataset::FormatFloat(u"#,##0.00"_s, double(u.Halere) / 100.0));
    return text;
}

TVatReturnCompany ReadVatReturnCompany(const data::TBoFirma& firma, const ledger::TdmL& ledger)
{
    TVatReturnCompany c;
    c.DIC = firma.DIC();
    c.Prijmeni = firma.Prijmeni();
    c.Jmeno = firma.Jmeno();
    c.Titul = firma.Titul();
    c.PravnickaOsoba = firma.PravnickaOsoba();
    c.ObchJmeno = firma.ObchJmeno();
    c.DodatekObJmena = firma.DodatekObJmena();
    c.Misto = firma.Misto();
    c.PSC = firma.PSC();
    c.Ulice = firma.Ulice();
    c.CisloPopisne = firma.CisloPopisne();
    c.CisloOrientacni = firma.CisloOrientacni();
    c.Telefon = firma.Telefon();
    c.Fax = firma.Fax();
    // The one settings key that differs from the name of its field.
    c.FU = ledger.FirmaString(u"TskpFU"_s);
    c.ZastupceJmeno = ledger.FirmaString(u"ZastupceJmeno"_s);
    c.ZastupcePrijmeni = ledger.FirmaString(u"ZastupcePrijmeni"_s);
    c.ZastupcePostaveni = ledger.FirmaString(u"ZastupcePostaveni"_s);
    c.OKEC = ledger.FirmaString(u"OKEC"_s);
    c.OKEC1 = ledger.FirmaString(u"OKEC1"_s);
    c.PredmetPodnikaniHlavni = ledger.FirmaString(u"PredmetPodnikaniHlavni"_s);
    c.PredmetPodnikaniDalsi = ledger.FirmaString(u"PredmetPodnikaniDalsi"_s);
    return c;
}

QString ReturnCompiledBy(const QString& adviserSurname, const QString& userDisplayName)
{
    // Trimming serves the test only: a surname of blanks falls back to the user, while any other
    // is returned with its blanks.
    return adviserSurname.trimmed().isEmpty() ? userDisplayName : adviserSurname;
}

QStringList BuildReturnFormData(const TVatReturnHead& head, const TReturnLines& lines)
{
    const TVatReturnCompany& f = head.Firma;
    QStringList t;
    // Each entry must stay one line of "name=value", so the text goes through OneLine; a raw break
    // would split the value.
    const auto value = [&t](const QString& name, const QString& text) { t << name + u'=' + OneLine(text); };
    const auto flag = [](bool on) { return on ? u"TRUE"_s : u"FALSE"_s; };
    t << u"[FormHead]"_s << u"DefID="_s + ReturnDefinitionId(lines.Version) << u"[Values]"_s;
    value(u"feRok"_s, QString::number(head.From.year()));
    value(u"PlatceDane"_s, u"TRUE"_s);
    value(u"ckRadne"_s, u"TRUE"_s);
    value(u"FU"_s, f.FU);
    value(u"DIC"_s, f.DIC);
    // Both names are written and one is left empty: April to June gives Ctvrtleti=2 and an empty
    // Mesic, May alone an empty Ctvrtleti and Mesic=5. For any other range the month is that of
    // From.
    const bool quarter = IsCalendarQuarter(head.From, head.To);
    value(u"Ctvrtleti"_s, quarter ? QString::number(QuarterOfDate(head.From)) : QString());
    value(u"Mesic"_s, quarter ? QString() : QString::number(head.From.month()));
    value(u"FOPrijmeni"_s, f.Prijmeni);
    value(u"FOJmeno"_s, f.Jmeno);
    value(u"FOTitul"_s, f.Titul);
    value(u"ckPo"_s, flag(f.PravnickaOsoba));
    value(u"POObchJmeno"_s, f.ObchJmeno);
    value(u"PODodatek"_s, f.DodatekObJmena);
    value(u"Obec"_s, f.Misto);
    value(u"PSC"_s, f.PSC);
    value(u"Ulice"_s, f.Ulice);
    value(u"CisloPop"_s, f.CisloPopisne);
    value(u"CisloOrient"_s, f.CisloOrientacni);
    // The surname alone decides, and both names switch together, so a first name without a surname
    // is ignored and the company's own names are used.
    const bool representative = !f.ZastupcePrijmeni.isEmpty();
    value(u"POJmeno"_s, representative ? f.ZastupceJmeno : f.Jmeno);
    value(u"POPrijmeni"_s, representative ? f.ZastupcePrijmeni : f.Prijmeni);
    value(u"POPostaveni"_s, f.ZastupcePostaveni);
    value(u"Datum"_s, head.Datum.toString(u"d.M.yyyy"_s));
    value(u"OKEC"_s, f.OKEC);
    value(u"OKEC1"_s, f.OKEC1);
    value(u"HlavniCinnost"_s, f.PredmetPodnikaniHlavni);
    value(u"HlavniCinnost1"_s, f.PredmetPodnikaniDalsi);
    value(u"fldSestavil"_s, head.Sestavil);
    value(u"fldTelefon"_s, f.Telefon);
    value(u"Telefon"_s, f.Telefon);
    value(u"Fax"_s, f.Fax);
    // BezCastek starts as true, so lines that never went through ComputeLineSums would be written
    // as a return without amounts.
    value(u"R1"_s, flag(lines.BezCastek));
    // Lines with a zero sum are written too, as "=0". Each line is rounded on its own, so written
    // values need not add up to a rounded total.
    for (const TRadkyPriznani* list : {&lines.RadkyZaklad, &lines.RadkyDan, &lines.RadkyDanKraceni})
        for (int i = 0; i < list->Count(); ++i)
            t << list->GetLine(i).NazevHodnoty + u'=' + list->GetLine(i).RoundedText();
    return t;
}

}  // namespace pelorn::forms_official
