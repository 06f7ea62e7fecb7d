/*
 * Checks how an invoice's header and items become journal entries, using plain structures and no
 * database. The first three tests send the items through GroupPostingItems and pass the resulting
 * rows, together with the header, to BuildInvoicePosting; the entries are then compared as text
 * lines, which also fixes their order and count. The last two tests call ReceivedRoundingEntry and
 * RowEntry directly and look at single fields. The table-driven cases each start from a fresh or
 * copied header, so they are independent of one another, whereas IssuedEntries changes one header
 * step by step and its three checks depend on their order.
 */
#include "invoicing/data/QSInvoicePosting.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

using namespace pelorn::invoicing;
using namespace Qt::Literals::StringLiterals;

namespace {

// An entry as one line: line number, accounts, amount, VAT flag with both
// VAT amounts, kind and text.
QString Show(const TPostingEntry& e)
{
    // Each arg call fills the lowest placeholder numbers still open, so the calls must stay in the
    // order of the line's fields. Kind and text go in last and in one call, so a percent sign
    // followed by a digit in them is not taken for a placeholder. TypDPH is not shown, so a wrong
    // VAT type goes unnoticed in these comparisons.
    return u"%1 %2/%3 %4 %5%6/%7 %8 %9"_s.arg(e.Poradi)
        .arg(e.UcetMD, e.UcetD)
        .arg(e.Amount, 0, 'f', 2)
        .arg(e.WithVat ? u"V"_s : u"-"_s)
        .arg(e.DPHz, 0, 'f', 2)
        .arg(e.DPHs, 0, 'f', 2)
        .arg(e.Druh, e.Text);
}

// Runs the grouping and the building in one go. The lines are joined without a trailing newline,
// so a posting with no entries gives an empty string.
std::string Entries(const TPostingHeader& h, const std::vector<TPostingItem>& items)
{
    QStringList out;
    for (const TPostingEntry& e : BuildInvoicePosting(h, GroupPostingItems(items)))
        out << Show(e);
    return out.join(u'\n').toStdString();
}

// A received invoice with items on the accounts 501/321, VAT type T, text
// "Nákup", rounding kind R on 548, item-type texts "L text" and "Z text".
TPostingHeader Received()
{
    TPostingHeader h;
    h.Received = true;
    // What counts here is zero or not zero: cases with two or three lines keep this 1, and the
    // cases without lines set it to 0 to be posted from the header.
    h.PocetPolozek = 1;
    h.Text = u"Nákup"_s;
    h.Druh = u"NK"_s;
    h.UcetMD = u"501"_s;
    h.UcetDal = u"321"_s;
    h.TypDPH = u"T"_s;
    // The recapitulation and the J field are set separately because they are used separately: item
    // rows take their VAT from DPHzJ and DPHsJ, while the base and VAT here decide whether the
    // invoice has an amount to round.
    h.ZaklDPHz = 100;
    h.DPHz = 19;
    h.DPHzJ = 19;
    h.ZpracovatDPH = true;
    h.HasVatDate = true;
    h.RoundingKind = u"R"_s;
    h.RoundingText = u"Zaokr"_s;
    h.RoundingKindAccount = u"548"_s;
    h.RoundingKindFound = true;
    // Looked up by the TypPolozky of the row. Line makes only items of type L, so "Z text" in a
    // result would mean a wrong lookup.
    h.ItemTypeTexts = {{u"L"_s, u"L text"_s}, {u"Z"_s, u"Z text"_s}};
    return h;
}

// Builds an item credited to 321 with kind K. Items that differ only in the rate class fall into
// one row, while another debit account or VAT type opens a new one.
TPostingItem Line(const QString& md, const QString& cls, double base, double vat, const QString& typDPH = u"T"_s)
{
    TPostingItem i;
    i.UcetMD = md;
    i.UcetDal = u"321"_s;
    i.Druh = u"K"_s;
    i.TypPolozky = u"L"_s;
    i.TypDPH = typDPH;
    i.TypSazby = cls;
    i.ZakladDPH = base;
    i.CelkemDPH = vat;
    // A class other than Z or S, an empty one included, gets the rate 0.0, which is still a rate.
    // An item with no rate at all has to reset the field afterwards.
    i.SazbaDPH = cls == u"Z"_s ? 19.0 : cls == u"S"_s ? 9.0 : 0.0;
    return i;
}

// The rules of the posting definition that do not depend on the database.
TEST(InvoicePostingRules, Entries)
{
    // The header function changes a fresh Received() header, and expected holds the lines of Show
    // separated by newlines.
    struct Case {
        const char* name;
        std::function<void(TPostingHeader&)> header;
        std::vector<TPostingItem> items;
        const char* expected;
    };
    // A case without changes needs a callable that does nothing, because calling an empty
    // std::function throws.
    const auto none = [](TPostingHeader&) {};
    TPostingItem advanceWithoutRate = Line(u"504"_s, QString(), -50, 0);
    advanceWithoutRate.Zaloha = true;
    // The missing rate is what keeps this advance out. With the 0.0 that Line sets, it would be an
    // advance at a zero rate, which is a different case.
    advanceWithoutRate.SazbaDPH.reset();
    TPostingItem emptyAccounts = Line(QString(), u"Z"_s, 100, 19);
    // Line fills in the credit account itself, so it is cleared here to leave both sides empty.
    emptyAccounts.UcetDal.clear();
    // Rows are numbered 0, 3, 6 and so on, leaving two numbers free after each for the VAT lines
    // of the journal. A row whose base is within 0.001 takes no number, so the 0.002 row gets 0,
    // but a row with empty accounts does take its numbers, so the next row starts at 3. The first
    // row of the header's VAT type carries the header's VAT: 100 + 19 gives 119.00, and a later
    // row of 50 stays 50.00 without the flag.
    const Case cases[] = {
        {"two rates of one group in one row",
         [](TPostingHeader& h) { h.DPHsJ = 9; },
         {Line(u"501"_s, u"Z"_s, 100, 19), Line(u"501"_s, u"S"_s, 100, 9)},
         "0 501/321 228.00 V19.00/9.00 K Nákup, L text"},
        {"bases within 0.001 stay out, 0.002 counts",
         none,
         {Line(u"501"_s, u"0"_s, 0.001, 0), Line(u"502"_s, u"0"_s, -0.001, 0), Line(u"503"_s, u"0"_s, 0.002, 0)},
         "0 503/321 19.00 V19.00/0.00 K Nákup, L text"},
        {"the header's VAT once, on the first row of its type; another type its own",
         none,
         {Line(u"501"_s, u"Z"_s, 100, 19), Line(u"502"_s, u"Z"_s, 50, 9.5), Line(u"503"_s, u"Z"_s, 10, 1.9, u"X"_s)},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text\n3 502/321 50.00 -0.00/0.00 K Nákup, L text\n"
         "6 503/321 11.90 V1.90/0.00 K Nákup, L text"},
        {"an advance without rate stays out",
         none,
         {Line(u"501"_s, u"Z"_s, 100, 19), advanceWithoutRate},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text"},
        {"a row with an empty account writes nothing but takes its numbers",
         none,
         {emptyAccounts, Line(u"501"_s, u"Z"_s, 100, 19)},
         "3 501/321 100.00 -0.00/0.00 K Nákup, L text"},
        {"a rounding matching no row goes after the rows",
         [](TPostingHeader& h) { h.Zaokrouhleni = h.RoundingOwn = -0.4; },
         {Line(u"501"_s, u"Z"_s, 100, 19), Line(u"502"_s, u"0"_s, 10, 0)},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text\n3 502/321 10.00 -0.00/0.00 K Nákup, L text\n"
         "6 548/321 -0.40 -0.00/0.00 R Zaokr"},
        {"a rounding into the row of the rounding accounts",
         [](TPostingHeader& h) { h.Zaokrouhleni = h.RoundingOwn = -0.4; },
         {Line(u"501"_s, u"Z"_s, 100, 19), Line(u"548"_s, u"0"_s, 10, 0)},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text\n3 548/321 9.60 -0.00/0.00 K Nákup, L text"},
        {"a rounding of 0.009 writes nothing",
         [](TPostingHeader& h) { h.Zaokrouhleni = h.RoundingOwn = 0.009; },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text"},
        {"a received invoice whose totals are 0 writes no rounding",
         [](TPostingHeader& h) {
             // DPHzJ keeps its 19, so the row is still 100 + 19 = 119.00. Only the rounding of
             // -0.4 is dropped, because the check for an amount reads these two fields.
             h.ZaklDPHz = h.DPHz = 0;
             h.Zaokrouhleni = h.RoundingOwn = -0.4;
         },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 V19.00/0.00 K Nákup, L text"},
        {"empty texts leave no separator",
         [](TPostingHeader& h) {
             // With both texts gone the expected line ends in a space, which is the one Show puts
             // before the text and not a leftover of the joined texts.
             h.Text.clear();
             h.ItemTypeTexts.clear();
         },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 V19.00/0.00 K "},
        {"an invoice without text takes the item-type text alone",
         [](TPostingHeader& h) { h.Text = u"  "_s; },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 V19.00/0.00 K L text"},
        {"an item type without text leaves the invoice's text alone",
         [](TPostingHeader& h) { h.ItemTypeTexts.clear(); },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 V19.00/0.00 K Nákup"},
        {"the rounding of an invoice without text is the rounding text",
         [](TPostingHeader& h) {
             h.Text.clear();
             h.PocetPolozek = 0;
             // The main entry is the total less the rounding in own currency: 2600 - 5.2 =
             // 2594.80. Subtracting Zaokrouhleni instead would give 2599.80.
             h.CelkemVlastni = 2600;
             h.Zaokrouhleni = 0.2;
             h.RoundingOwn = 5.2;
         },
         {},
         "0 501/321 2594.80 V19.00/0.00 NK \n3 548/321 5.20 -0.00/0.00 R Zaokr"},
        {"a rounding kind missing from the register falls back to the header's account",
         [](TPostingHeader& h) {
             h.PocetPolozek = 0;
             h.CelkemVlastni = 118.6;
             h.Zaokrouhleni = h.RoundingOwn = -0.4;
             // Without the kind the rounding falls on 501/321, the accounts of the main entry, so
             // no second line is written and the amount stays at 118.60 instead of being split
             // into 119.00 and -0.40.
             h.RoundingKindFound = false;
             h.RoundingKindAccount.clear();
         },
         {},
         "0 501/321 118.60 V19.00/0.00 NK Nákup"},
        {"a foreign header-only invoice posts the converted rounding",
         [](TPostingHeader& h) {
             // Same amounts as in the case of the invoice without text, but here the rounding line
             // joins both texts. On an invoice with items it carries the rounding text alone.
             h.PocetPolozek = 0;
             h.CelkemVlastni = 2600;
             h.Zaokrouhleni = 0.2;
             h.RoundingOwn = 5.2;
         },
         {},
         "0 501/321 2594.80 V19.00/0.00 NK Nákup\n3 548/321 5.20 -0.00/0.00 R Nákup, Zaokr"},
        {"an intra-EU purchase posts its VAT table",
         [](TPostingHeader& h) {
             h.PocetPolozek = 0;
             h.TypDPHIsEU = true;
             // Differs from the VAT table on purpose: the entry must come out as 100 + 19 = 119.00
             // and not as this total of 100.
             h.CelkemVlastni = 100;
         },
         {},
         "0 501/321 119.00 V19.00/0.00 NK Nákup"},
        {"without VAT processing one line with the whole amount",
         [](TPostingHeader& h) { h.ZpracovatDPH = false; },
         {Line(u"501"_s, u"Z"_s, 100, 19)},
         "0 501/321 119.00 -19.00/0.00 K Nákup, L text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every case, so that one case's changes do not reach the next.
        TPostingHeader h = Received();
        c.header(h);
        EXPECT_EQ(Entries(h, c.items), c.expected);
    }
}

// Issued invoices: the rounding on the header's debit against the rounding
// credit account, the summary document's VAT from its row, and the
// difference of the cash-rounded bases after the rounding line.
TEST(InvoicePostingRules, IssuedEntries)
{
    TPostingHeader h;
    h.Received = false;
    h.PocetPolozek = 1;
    h.Text = u"Prodej"_s;
    h.UcetMD = u"311"_s;
    h.UcetDal = u"601"_s;
    h.TypDPH = u"U"_s;
    h.ZpracovatDPH = true;
    // The base is 0.15 above that of the item at the same rate, 1000.16, and this gap is what the
    // difference line posts.
    h.ZaklDPHz = 1000.31;
    h.ZaklDPHs = 100;
    h.DPHz = 190;
    h.DPHs = 9.04;
    h.DPHzJ = 190;
    h.DPHsJ = 9.04;
    h.RoundingKind = u"ZV"_s;
    h.RoundingText = u"Vyrovnání"_s;
    h.RoundingKindAccount = u"648"_s;
    h.RoundingKindFound = true;
    // The amount is the header's whole sum before rounding: 1000.31 + 100 + 190 + 9.04 = 1299.35.
    // The values are assigned by position, so their order must follow the structure.
    h.Cash = {u"H"_s, QDate(2008, 9, 15), false, 1299.35, false};
    TPostingItem a;
    a.UcetMD = u"311"_s;
    a.UcetDal = u"601"_s;
    a.Druh = u"PR"_s;
    a.TypPolozky = u"L"_s;
    a.TypDPH = u"U"_s;
    a.TypSazby = u"Z"_s;
    a.ZakladDPH = 1000.16;
    a.CelkemDPH = 190;
    a.SazbaDPH = 19;
    // Accounts, kind and types are copied from the first item, so both rates land in one row.
    TPostingItem b = a;
    b.TypSazby = u"S"_s;
    b.ZakladDPH = 100;
    b.CelkemDPH = 9.04;
    b.SazbaDPH = 9;
    h.Zaokrouhleni = h.RoundingOwn = -0.35;
    // The row is 1000.16 + 100 + 190 + 9.04 = 1299.20. The rounding of -0.35 and the difference of
    // 0.15 then bring the customer's total to 1299.00. One row uses up the numbers 0 to 2, so
    // these two lines get 3 and 4.
    EXPECT_EQ(Entries(h, {a, b}),
              "0 311/601 1299.20 V190.00/9.04 PR Prodej\n"
              "3 311/648 -0.35 -0.00/0.00 ZV Prodej, Vyrovnání\n"
              "4 311/648 0.15 -0.00/0.00 ZV Prodej, Vyrovnání");
    // Paid by transfer: no difference line.
    h.Cash.ZpusobUhrady = u"B"_s;
    EXPECT_EQ(Entries(h, {a, b}),
              "0 311/601 1299.20 V190.00/9.04 PR Prodej\n"
              "3 311/648 -0.35 -0.00/0.00 ZV Prodej, Vyrovnání");
    // A summary document whose header VAT is 0 posts its row's VAT.
    h.SouhrnyDoklad = true;
    // The expected 190.00 can now come only from the item. The payment is still by transfer and
    // the rounding is set to 0 below, so the row is the only entry left.
    h.DPHzJ = 0;
    h.Zaokrouhleni = h.RoundingOwn = 0;
    EXPECT_EQ(Entries(h, {a, b}), "0 311/601 1299.20 V190.00/9.04 PR Prodej");
}

// The cash invoices of the recapitulation table, issued in own currency in
// 2008 with one accumulation row (items 1000.00 at 19 % with 190.00 and
// 100.31 at 9 % with 9.03): the row posts the items' bases with the
// header's VAT, and the header's cash-rounded bases reach the customer's
// total through the difference line; paid by transfer there is none.
TEST(InvoicePostingRules, CashInvoicesOfTheRecapitulationTable)
{
    struct Case {
        const char* name;
        QDate issued;
        const char* payment;
        bool spread;
        double zaklZ, dphZ, zaklS, dphS;
        double total;  // the customer's total: the sum of the entries
        const char* expected;
    };
    // In the first case the items' bases of 1100.31 and the header's VAT of 199.04 give 1299.35,
    // and the header's bases of 1100.46 add 0.15, so the total is 1299.50. In the second, 1100.31
    // + 198.98 = 1299.29 and 1100.02 - 1100.31 = -0.29 lead to 1299.00. The difference line has
    // number 4 even without a rounding, as 3 stays reserved for it.
    const Case cases[] = {
        {"cash on 15.3.2008 spread into the VAT",
         {2008, 3, 15},
         "H",
         true,
         1000.00,
         190.00,
         100.46,
         9.04,
         1299.50,
         "0 311/601 1299.35 V190.00/9.04 PR Prodej\n"
         "4 311/648 0.15 -0.00/0.00 ZV Prodej, Vyrovnání"},
        {"cash on 15.9.2008 in whole crowns",
         {2008, 9, 15},
         "H",
         false,
         999.74,
         189.95,
         100.28,
         9.03,
         1299.00,
         "0 311/601 1299.29 V189.95/9.03 PR Prodej\n"
         "4 311/648 -0.29 -0.00/0.00 ZV Prodej, Vyrovnání"},
        {"bank transfer",
         {2008, 9, 15},
         "B",
         false,
         1000.00,
         190.00,
         100.31,
         9.03,
         1299.34,
         "0 311/601 1299.34 V190.00/9.03 PR Prodej"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPostingHeader h;
        h.Received = false;
        h.PocetPolozek = 2;
        h.Text = u"Prodej"_s;
        h.UcetMD = u"311"_s;
        h.UcetDal = u"601"_s;
        h.TypDPH = u"U"_s;
        h.ZpracovatDPH = true;
        h.HasVatDate = true;
        h.ZaklDPHz = c.zaklZ;
        h.DPHz = h.DPHzJ = c.dphZ;
        h.ZaklDPHs = c.zaklS;
        h.DPHs = h.DPHsJ = c.dphS;
        h.CelkemVlastni = c.total;
        h.RoundingKind = u"ZV"_s;
        h.RoundingText = u"Vyrovnání"_s;
        h.RoundingKindAccount = u"648"_s;
        h.RoundingKindFound = true;
        h.Cash = {QString::fromLatin1(c.payment), c.issued, c.spread, c.zaklZ + c.dphZ + c.zaklS + c.dphS, false};
        TPostingItem a;
        a.UcetMD = u"311"_s;
        a.UcetDal = u"601"_s;
        a.Druh = u"PR"_s;
        a.TypPolozky = u"L"_s;
        a.TypDPH = u"U"_s;
        a.TypSazby = u"Z"_s;
        a.ZakladDPH = 1000.00;
        a.CelkemDPH = 190.00;
        a.SazbaDPH = 19;
        TPostingItem b = a;
        b.TypSazby = u"S"_s;
        b.ZakladDPH = 100.31;
        b.CelkemDPH = 9.03;
        b.SazbaDPH = 9;
        EXPECT_EQ(Entries(h, {a, b}), c.expected);
        double sum = 0;
        // Entries returns only text, so the posting is built once more to add up the unrounded
        // amounts.
        for (const TPostingEntry& e : BuildInvoicePosting(h, GroupPostingItems({a, b})))
            sum += e.Amount;
        // The amounts are binary fractions, so the sum is compared with a tolerance far below one
        // hundredth.
        EXPECT_NEAR(sum, c.total, 0.0001);
    }
}

}  // namespace

// The rounding line of a received invoice: posted only above 0.009 in the
// company's currency and only when the invoice has any amount; from the
// rounding kind's debit account, or the invoice's own when the kind is
// missing, to the invoice's credit account.
TEST(ReceivedInvoicePosting, RoundingLine)
{
    // The invoice's own text and the VAT processing flag are left unset, so the rounding line is
    // expected to carry the rounding text alone and no VAT.
    TPostingHeader base;
    base.Received = true;
    base.UcetMD = u"504"_s;
    base.UcetDal = u"321"_s;
    base.ZaklDPHz = 100;
    base.DPHz = 19;
    base.RoundingKind = u"ZP"_s;
    base.RoundingText = u"Zaokrouhlení"_s;
    base.RoundingKindAccount = u"548"_s;
    base.RoundingKindFound = true;
    struct Case {
        const char* name;
        double rounding;
        bool amounts, celkemBezOzn, kindFound;
        std::optional<QString> debit;  // none: nothing posted
    } cases[] = {
        {"posted", 0.4, true, false, true, u"548"_s},
        {"negative", -0.3, true, false, true, u"548"_s},
        {"at most 0.009", 0.005, true, false, true, std::nullopt},
        {"no amounts", 0.4, false, false, true, std::nullopt},
        {"only the total outside VAT", 0.4, false, true, true, u"548"_s},
        {"kind missing", 0.4, true, false, false, u"504"_s},
    };
    for (const Case& c : cases) {
        TPostingHeader h = base;
        h.Zaokrouhleni = c.rounding;
        h.RoundingOwn = c.rounding;
        if (!c.amounts)
            h.ZaklDPHz = h.DPHz = 0;
        // An amount of 10 held only here, with base and VAT at 0, is enough for the rounding to be
        // posted.
        h.CelkemBezOzn = c.celkemBezOzn ? 10 : 0;
        // RoundingKindAccount keeps its 548 even when the kind is missing, so the expected 504
        // shows that this flag decides and not an empty account.
        h.RoundingKindFound = c.kindFound;
        const std::optional<TPostingEntry> r = ReceivedRoundingEntry(h, 7);
        // Has to be an ASSERT: the checks below dereference both optionals, which is undefined
        // when one of them is empty.
        ASSERT_EQ(r.has_value(), c.debit.has_value()) << c.name;
        if (!r)
            continue;
        EXPECT_EQ(r->Poradi, 7) << c.name;
        // A negative rounding keeps its sign on the same debit and credit accounts; -0.3 is not
        // turned into 0.3 with the accounts swapped.
        EXPECT_DOUBLE_EQ(r->Amount, c.rounding) << c.name;
        EXPECT_EQ(r->Text, u"Zaokrouhlení"_s) << c.name;
        EXPECT_EQ(r->Druh, u"ZP"_s) << c.name;
        EXPECT_EQ(r->UcetMD, *c.debit) << c.name;
        EXPECT_EQ(r->UcetD, u"321"_s) << c.name;
        EXPECT_FALSE(r->WithVat) << c.name;
        EXPECT_EQ(r->TypDPH, QString()) << c.name;
        EXPECT_DOUBLE_EQ(r->DPHz + r->DPHs, 0.0) << c.name;
    }
}

// An accumulated line keeps its VAT flag only when the invoice's VAT is
// processed or the company follows the Slovak VAT rules.
TEST(ReceivedInvoicePosting, LineVatFlag)
{
    TPostingEntry row;
    row.Poradi = 3;
    row.Text = u"Nákup"_s;
    row.Druh = u"NZ"_s;
    row.Amount = 119;
    row.WithVat = true;
    row.UcetMD = u"504"_s;
    row.UcetD = u"321"_s;
    row.TypDPH = u"PT"_s;
    row.DPHz = 19;
    // Covers all four combinations of the two settings; the flag is lost only when both are false.
    for (const auto& [zpracovat, slovak, kept] : {std::tuple{true, false, true}, std::tuple{false, false, false},
                                                  std::tuple{false, true, true}, std::tuple{true, true, true}}) {
        TPostingHeader h;
        h.Received = true;
        h.ZpracovatDPH = zpracovat;
        h.Slovak = slovak;
        // The whole entry is compared, so clearing the flag must leave the amount of 119 and the
        // VAT of 19 as they were.
        TPostingEntry expected = row;
        expected.WithVat = kept;
        EXPECT_EQ(RowEntry(h, row), expected) << zpracovat << slovak;
    }
}
