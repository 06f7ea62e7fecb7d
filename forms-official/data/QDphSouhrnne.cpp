/*
 * Builds the EC sales list from the VAT records: it sums them per partner and kind, then writes
 * the sums as one form data text. Build fills mtSHdet with the sums, walks that table in index
 * order to spread the rows over a main form and its annexes, and stores the finished text in mtSH.
 * A row in mtSH is the sign that a list exists, which Data and OpenEcSalesList both test. Build
 * has to run before them, and each run replaces the earlier result.
 */
#include "forms-official/data/QDphSouhrnne.h"

#include "data/QBoFirma.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QMap>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace pelorn::forms_official {

using dataset::TFieldType;

namespace {

constexpr int kRowsPerPage = 20;
constexpr int kRowsPerSheet = 40;  // the main form and each annex: two pages

QString number(double whole) { return QString::number(static_cast<qint64>(whole)); }

// Lines of a form data text, each ended by CR LF.
class TLines {
public:
    TLines& line(const QString& text)
    {
        m_text += text + u"\r\n"_s;
        return *this;
    }
    TLines& value(const QString& name, const QString& v) { return line(name + u'=' + v); }
    const QString& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    QString m_text;
};

// Leaves the [Values] section open at the end, so the values added next belong to it; it has to
// come first in a text.
void head(TLines& lines, const QString& defId)
{
    lines.line(u"[FormHead]"_s)
        .value(u"DefID"_s, defId)
        .value(u"Group"_s, u"Základní"_s)
        .value(u"SubGroup"_s, u"DPH"_s)
        .line(u"[Values]"_s);
}

}  // namespace

TEcSalesListCompany EcSalesListCompany(const data::TBoFirma& firma, dataset::TDataSet& lfirma,
                                       const QString& dkPrijmeni)
{
    TEcSalesListCompany c;
    c.DIC = firma.DIC();
    c.Prijmeni = firma.Prijmeni();
    c.Jmeno = firma.Jmeno();
    c.ObchJmeno = firma.ObchJmeno();
    c.DodatekObJmena = firma.DodatekObJmena();
    c.Misto = firma.Misto();
    c.PSC = firma.PSC();
    c.Ulice = firma.Ulice();
    c.CisloPopisne = firma.CisloPopisne();
    c.CisloOrientacni = firma.CisloOrientacni();
    c.Stat = firma.Stat();
    c.Telefon = firma.Telefon();
    c.PravnickaOsoba = firma.PravnickaOsoba();
    const auto s = [&](const QString& name) { return lfirma.FieldByName(name)->AsString(); };
    c.TskpFU = s(u"TskpFU"_s);
    c.ZastupceJmeno = s(u"ZastupceJmeno"_s);
    c.ZastupcePrijmeni = s(u"ZastupcePrijmeni"_s);
    c.ZastupcePostaveni = s(u"ZastupcePostaveni"_s);
    c.DKPrijmeni = dkPrijmeni;
    return c;
}

// mtSH is opened here, so it can be asked for its rows before the first Build; mtSHdet waits until
// Build opens it.
TEcSalesList::TEcSalesList()
{
    mtSHdet.AddFieldDef(u"Kod"_s, TFieldType::ftString, 2);
    mtSHdet.AddFieldDef(u"DIC"_s, TFieldType::ftString, 14);
    mtSHdet.AddFieldDef(u"KodPln"_s, TFieldType::ftString, 1);
    mtSHdet.AddFieldDef(u"Pocet"_s, TFieldType::ftInteger);
    // Whole units; wider than an integer, as a partner's yearly sum may be.
    mtSHdet.AddFieldDef(u"Castka"_s, TFieldType::ftLargeint);
    mtSHdet.SetIndexFieldNames(u"Kod;DIC"_s);
    mtSH.AddFieldDef(u"Text"_s, TFieldType::ftString, 80);
    mtSH.AddFieldDef(u"Data"_s, TFieldType::ftMemo);
    mtSH.Open();
}

void TEcSalesList::Build(db::Database& work, const QString& table, const TEcSalesListCompany& company,
                         const QDate& periodStart, const QDate& today, const std::function<QString()>& newKey)
{
    if (!mtSHdet.Active())
        mtSHdet.Open();
    // Both tables are emptied before the query, so a period without matching records does not keep
    // the list of the one before.
    mtSHdet.EmptyTable();
    mtSH.EmptyTable();

    // The rows, summed per VAT number and kind.
    struct Sum {
        int pocet = 0;
        double castka = 0;
    };
    QMap<std::tuple<QString, QString, QString>, Sum> sums;
    db::SqlBuilder q(u"select "_s);
    q.identList({u"FirmaDIC"_s, u"RadekZaklad"_s, u"Zaklad"_s}).raw(u" from "_s).ident(table);
    q.raw(u" where "_s).ident(u"RadekZaklad"_s).raw(u" in ("_s).valueList({u"410"_s, u"815"_s}).raw(u")"_s);
    db::Statement st = work.prepare(q);
    while (st.next()) {
        const QString dic = st.text(0);
        const QString kodPln = st.text(1) == u"815"_s ? u"2"_s : u"0"_s;
        // DE123456789 becomes Kod DE and DIC 123456789. A partner with both goods and services
        // gets two rows, since the kind is part of the key.
        Sum& sum = sums[{dic.left(2), dic.mid(2, 12), kodPln}];
        sum.pocet += 1;
        // Each record is rounded before it is added: 10.5 and 10.5 give 10 + 10 = 20, where
        // rounding the sum would give 21. A null base adds 0 but is still counted in pocet.
        sum.castka += RoundToWholeEven(st.isNull(2) ? 0.0 : st.real(2));
    }
    if (sums.isEmpty())
        return;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        mtSHdet.Append();
        mtSHdet.FieldByName(u"Kod"_s)->SetAsString(std::get<0>(it.key()));
        mtSHdet.FieldByName(u"DIC"_s)->SetAsString(std::get<1>(it.key()));
        mtSHdet.FieldByName(u"KodPln"_s)->SetAsString(std::get<2>(it.key()));
        mtSHdet.FieldByName(u"Pocet"_s)->SetAsInteger(it->pocet);
        // The sum is made of whole numbers, so the cast cuts off no fraction.
        mtSHdet.FieldByName(u"Castka"_s)->SetAsLargeInt(static_cast<qint64>(it->castka));
        mtSHdet.Post();
    }

    const int rows = mtSHdet.StoredRecordCount();
    // Rounds up: 45 rows give (45 + 19) / 20 = 3 pages.
    const int totalPages = (rows + kRowsPerPage - 1) / kRowsPerPage;
    const QString rok = QString::number(periodStart.year());
    // May gives (5 - 1) / 3 + 1 = 2.
    const QString ctvrtleti = QString::number((periodStart.month() - 1) / 3 + 1);
    const QString total = QString::number(totalPages);

    // The annexes: every 40 rows after the first 40 make one, its pages
    // numbered on from the main form's two.
    TLines main, annex;
    QString prData, pr, key;
    int annexNo = 0, annexPages = 0, inAnnex = 0;
    // Puts away the finished annex: its text as a section under key in prData, its title in pr.
    // The same key in both ties them together. Clearing annex and inAnnex lets the next row start
    // a new one.
    const auto closeAnnex = [&] {
        // All annexes go into one container; its line breaks are escaped
        // once, when the value is written.
        prData = ledger::AddNestedSection(prData, key, annex.text());
        // The title is padded or cut to exactly 128 characters, so the key begins at the same
        // place in each line of pr.
        const QString title =
            (QString::number(annexNo) + u". příloha s údaji B. Oddílu"_s).leftJustified(128, u' ', true) + key;
        pr = pr.isEmpty() ? title : pr + u"\r\n"_s + title;
        annex.clear();
        inAnnex = 0;
    };
    // Writes the current row of mtSHdet with n as the suffix of the names, so n is the place on
    // the sheet and starts again at 1 in an annex.
    const auto rowValues = [&](TLines& lines, int n) {
        const QString i = QString::number(n);
        lines.value(u"Kod"_s + i, mtSHdet.FieldByName(u"Kod"_s)->AsString())
            .value(u"DIC"_s + i, mtSHdet.FieldByName(u"DIC"_s)->AsString())
            .value(u"KodPln"_s + i, mtSHdet.FieldByName(u"KodPln"_s)->AsString())
            .value(u"PocPln"_s + i, QString::number(mtSHdet.FieldByName(u"Pocet"_s)->AsInteger()))
            .value(u"Hodnota"_s + i, number(RoundUpEx(0, double(mtSHdet.FieldByName(u"Castka"_s)->AsLargeInt()))));
    };

    // The main form's heading.
    head(main, u"dz_05DPH5521_2"_s);
    main.value(u"DIC"_s, company.DIC).value(u"Rok"_s, rok).value(u"Ctvrtleti"_s, ctvrtleti);
    main.value(u"Souhrnne"_s, u"TRUE"_s);
    if (company.PravnickaOsoba)
        main.value(u"ckPo"_s, u"TRUE"_s);
    main.value(u"FU"_s, company.TskpFU)
        .value(u"FOPrijmeni"_s, company.Prijmeni)
        .value(u"FOJmeno"_s, company.Jmeno)
        .value(u"POObchJm1"_s, company.ObchJmeno)
        .value(u"POObchJm3"_s, company.DodatekObJmena)
        .value(u"FOObec"_s, company.Misto)
        .value(u"FOPSC"_s, company.PSC)
        .value(u"POUlice"_s, company.Ulice)
        .value(u"CisloPop"_s, company.CisloPopisne)
        .value(u"CisloOrient"_s, company.CisloOrientacni)
        .value(u"POStat"_s, company.Stat);
    // Without a representative's surname the company's own name is used, and no OprOsPostaveni is
    // written.
    if (!company.ZastupcePrijmeni.isEmpty())
        main.value(u"OprOsJmeno"_s, company.ZastupceJmeno)
            .value(u"OprOsPrijmeni"_s, company.ZastupcePrijmeni)
            .value(u"OprOsPostaveni"_s, company.ZastupcePostaveni);
    else
        main.value(u"OprOsJmeno"_s, company.Jmeno).value(u"OprOsPrijmeni"_s, company.Prijmeni);
    main.value(u"OprOsDatum"_s, today.toString(u"d.M.yyyy"_s))
        .value(u"OprOsSestavil"_s, company.DKPrijmeni.isEmpty() ? company.Prijmeni : company.DKPrijmeni)
        .value(u"OprOsTelefon"_s, company.Telefon);

    int n = 0;
    for (mtSHdet.First(); !mtSHdet.Eof(); mtSHdet.Next()) {
        ++n;
        // With 85 rows, 1 to 40 go to the main form, 41 to 80 to annex 1 and 81 to 85 to annex 2.
        if (n <= kRowsPerSheet) {
            rowValues(main, n);
            continue;
        }
        // An annex counts one page when it opens and a second at its 21st row. The first annex has
        // pages 3 and 4, the next 5 and 6.
        if (inAnnex == 0) {
            ++annexNo;
            ++annexPages;
            key = newKey ? newKey() : ledger::NewGuidString();
            head(annex, u"dz_05DPH5521_2_NST_PR"_s);
            annex.value(u"DIC"_s, company.DIC)
                .value(u"Rok"_s, rok)
                .value(u"Ctvrtleti"_s, ctvrtleti)
                .value(u"PorCStr1"_s, QString::number(2 * annexNo + 1))
                .value(u"PocetStran1"_s, total);
        }
        ++inAnnex;
        if (inAnnex == kRowsPerPage + 1) {
            ++annexPages;
            annex.value(u"PorCStr2"_s, QString::number(2 * annexNo + 2)).value(u"PocetStran2"_s, total);
        }
        rowValues(annex, inAnnex);
        // The last row also closes an annex that is not full; otherwise its text would never reach
        // prData.
        if (inAnnex == kRowsPerSheet || n == rows)
            closeAnnex();
    }

    // These values are known only after the loop. Line breaks in pr and prData are escaped because
    // a value must stay on one line of the text.
    main.value(u"PR"_s, ledger::EscapeLineBreaks(pr))
        .value(u"PRData"_s, ledger::EscapeLineBreaks(prData))
        .value(u"PrPocListu"_s, QString::number(annexPages))
        .value(u"PorCStr1"_s, u"1"_s)
        .value(u"PocetStran1"_s, total);
    if (rows >= kRowsPerPage)
        main.value(u"PorCStr2"_s, u"2"_s).value(u"PocetStran2"_s, total);

    mtSH.Append();
    mtSH.FieldByName(u"Text"_s)->SetAsString(QString::fromUtf16(kEcSalesListCaption));
    mtSH.FieldByName(u"Data"_s)->SetAsString(main.text());
    mtSH.Post();
}

QString TEcSalesList::Data()
{
    if (IsEmpty())
        return {};
    mtSH.First();
    return mtSH.FieldByName(u"Data"_s)->AsString();
}

bool OpenEcSalesList(TEcSalesList& list, const QString& caption, const std::function<void(const QString&)>& open)
{
    if (list.IsEmpty()) {
        MsgBoxInfo(caption, QString::fromUtf16(kNoEcSalesList));
        return false;
    }
    open(list.Data());
    return true;
}

}  // namespace pelorn::forms_official
