/*
 * Turns the items and header values of an invoice into journal entries. GroupPostingItems folds
 * the items into sorted rows; BuildInvoicePosting then takes either the header-only path or the
 * item path over those rows. On both paths a main or row entry leaves two numbers free after its
 * own for VAT lines, and the rounding either gets its own entry or merges into one with the same
 * accounts. The calculation keeps no state between calls. The installed journal pointer is the one
 * shared value, and it has to be set before UnpostInvoiceFromJournal can work.
 */
#include "invoicing/data/QSInvoicePosting.h"

#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <cmath>

namespace pelorn::invoicing {

using data::SumOfFive;
using namespace Qt::Literals::StringLiterals;

namespace {

// Borrowed pointer: whoever installs the journal has to keep it alive until it is replaced or
// taken out with null.
TInvoiceJournal* s_journal = nullptr;

bool SameGroup(const TPostingRow& r, const TPostingItem& i)
{
    return r.UcetMD == i.UcetMD && r.UcetDal == i.UcetDal && r.Druh == i.Druh && r.TypPolozky == i.TypPolozky &&
           r.TypDPH == i.TypDPH;
}

// The first key that differs decides. SameGroup uses plain equality instead, so two groups that
// the collation ranks as equal still remain separate rows.
bool GroupLess(const TPostingRow& a, const TPostingRow& b)
{
    for (const auto& [x, y] :
         {std::pair{&a.UcetMD, &b.UcetMD}, std::pair{&a.UcetDal, &b.UcetDal}, std::pair{&a.Druh, &b.Druh},
          std::pair{&a.TypPolozky, &b.TypPolozky}, std::pair{&a.TypDPH, &b.TypDPH}})
        if (const int c = db::compareCzech(*x, *y); c != 0)
            return c < 0;
    return false;
}

// The first matching pair wins; an unknown type gives an empty text, and JoinedText then leaves
// the invoice's text alone on the line.
QString ItemTypeText(const TPostingHeader& h, const QString& typPolozky)
{
    for (const auto& [typ, text] : h.ItemTypeTexts)
        if (typ == typPolozky)
            return text;
    return {};
}

// The invoice's text and the line's own text joined by ", "; an empty part
// leaves no separator behind ("Materiál", "Text PF L", or nothing at all).
QString JoinedText(const QString& text, const QString& suffix)
{
    const QString first = text.trimmed();
    const QString second = suffix.trimmed();
    if (first.isEmpty() || second.isEmpty())
        return first.isEmpty() ? second : first;
    return first + u", "_s + second;
}

bool IsZero(double amount) { return RoundEx(-2, amount) == 0.0; }
// The limit sits just under one hundredth and ignores the sign: 0.01 and -0.01 pass, 0.009 itself
// does not. A hundredth that binary arithmetic left slightly too small still counts.
bool AboveThreshold(double amount) { return std::abs(amount) > 0.009; }

std::vector<TPostingEntry> HeaderOnlyPosting(const TPostingHeader& h)
{
    std::vector<TPostingEntry> out;
    // A rounding kind missing from the register falls back to the header's
    // own account on both sides, as the item path does, instead of posting
    // the rounding to an empty account.
    QString roundingAccount;
    // Rounding replaces the debit account of a received invoice and the credit account of an
    // issued one; the other side stays as in the header.
    if (h.Received) {
        if (!h.RoundingKind.isEmpty())
            roundingAccount = h.RoundingKindFound ? h.RoundingKindAccount : h.UcetMD;
        else
            roundingAccount = h.HeaderKindFound ? h.HeaderKindAccount : h.UcetMD;
    } else {
        roundingAccount = h.RoundingKindFound ? h.RoundingKindAccount : h.UcetDal;
    }
    const double rounding = h.RoundingOwn;
    const bool separate = h.Received ? roundingAccount != h.UcetMD && !IsZero(rounding)
                                     : roundingAccount != h.UcetDal && !IsZero(h.Zaokrouhleni);
    TPostingEntry main;
    main.Poradi = 0;
    main.Text = h.Text;
    main.Druh = h.Druh;
    main.UcetMD = h.UcetMD;
    main.UcetD = h.UcetDal;
    main.TypDPH = h.TypDPH;
    main.DPHz = h.DPHz;
    main.DPHs = h.DPHs;
    main.Amount = h.CelkemVlastni - (separate ? rounding : 0.0);
    // An intra-EU purchase posts its VAT table, which holds the
    // self-assessed VAT that the invoice total lacks.
    if (h.Received && h.TypDPHIsEU)
        main.Amount = SumOfFive(h.ZaklDPHz, h.ZaklDPHs, h.DPHz, h.DPHs, h.BezDane) - rounding;
    // ZpracovatDPH is enough by itself; without it, Slovak books still post VAT when both the VAT
    // type and the VAT date are set.
    main.WithVat = h.ZpracovatDPH || (h.Slovak && !h.TypDPH.isEmpty() && h.HasVatDate);
    out.push_back(main);
    if (separate) {
        TPostingEntry r;
        // The main entry may occupy 0 for its base and 1 and 2 for its VAT, so 3 is the first free
        // number.
        r.Poradi = 3;
        r.Text = JoinedText(h.Text, h.RoundingText);
        r.Druh = h.RoundingKind;
        r.Amount = rounding;
        r.UcetMD = h.Received ? roundingAccount : h.UcetMD;
        r.UcetD = h.Received ? h.UcetDal : roundingAccount;
        out.push_back(r);
    }
    return out;
}

std::vector<TPostingEntry> ItemPosting(const TPostingHeader& h, const std::vector<TPostingRow>& rows)
{
    std::vector<TPostingEntry> out;
    const QString roundingAccount = h.RoundingKindFound ? h.RoundingKindAccount : (h.Received ? h.UcetMD : h.UcetDal);
    // The accounts a separate rounding line would have. The first row with this same pair absorbs
    // the rounding, and roundingTaken keeps a second row from adding it again.
    const QString pairMD = h.Received ? roundingAccount : h.UcetMD;
    const QString pairD = h.Received ? h.UcetDal : roundingAccount;
    const double rounding = h.RoundingOwn;
    bool roundingTaken = false;
    bool firstOfHeaderType = true;
    int poradi = 0;
    double postedBases = 0;
    for (const TPostingRow& row : rows) {
        postedBases += SumOfFive(row.BezDane, row.ZaklDPHz, row.ZaklDPHs, 0, 0);
        double dphz = 0, dphs = 0;
        // A row of another VAT type carries its own VAT. DPHzJ and DPHsJ cover all rows of the
        // header's type together, so just the first of them takes these values: with DPHzJ 210 and
        // two such rows, the first gets 210 and the second 0.
        if (row.TypDPH != h.TypDPH) {
            dphz = row.DPHz;
            dphs = row.DPHs;
        } else if (firstOfHeaderType) {
            firstOfHeaderType = false;
            dphz = h.DPHzJ;
            dphs = h.DPHsJ;
            if (!h.Received && h.SouhrnyDoklad) {
                // On a summary document a rate class for which the header holds no VAT falls back
                // to the VAT of this row.
                if (dphz == 0 && row.DPHz != 0)
                    dphz = row.DPHz;
                if (dphs == 0 && row.DPHs != 0)
                    dphs = row.DPHs;
            }
        }
        const bool withVat = dphz != 0 || dphs != 0;
        TPostingEntry e;
        e.Poradi = poradi;
        // A base of 1000 with VAT of 210 gives 1210. The VAT is part of the amount even where the
        // WithVat flag set below stays false.
        e.Amount = SumOfFive(row.BezDane, row.ZaklDPHz, row.ZaklDPHs, withVat ? dphz : 0.0, withVat ? dphs : 0.0);
        const bool postable = !row.UcetMD.isEmpty() && !row.UcetDal.isEmpty();
        if (postable && !roundingTaken && !IsZero(rounding) && row.UcetMD == pairMD && row.UcetDal == pairD) {
            e.Amount += rounding;
            roundingTaken = true;
        }
        e.Text = JoinedText(h.Text, ItemTypeText(h, row.TypPolozky));
        e.Druh = row.Druh;
        e.UcetMD = row.UcetMD;
        e.UcetD = row.UcetDal;
        e.TypDPH = row.TypDPH;
        e.DPHz = dphz;
        e.DPHs = dphs;
        e.WithVat = withVat && (h.Slovak || h.ZpracovatDPH);
        if (postable)
            out.push_back(e);
        // Rows left out for a missing account advance the number too, so the numbers of later rows
        // do not depend on which accounts are filled in.
        poradi += 3;
    }
    if (!roundingTaken && h.Received) {
        if (const std::optional<TPostingEntry> r = ReceivedRoundingEntry(h, poradi))
            out.push_back(*r);
    } else if (!roundingTaken) {
        if (const std::optional<TPostingEntry> r = IssuedRoundingEntry(h, poradi))
            out.push_back(*r);
        // Moves on even if no rounding line arose. After two rows the rounding has number 6 and
        // the difference 7; if a row absorbed the rounding, the difference takes 6.
        ++poradi;
    }
    if (!h.Received && ((h.Cash.KdyVyhotUD >= kCashHalfRoundingFrom && VydaneFaktCashRoundingWithVat(h.Cash)) ||
                        VydaneFaktCashRoundsToUnits(h.Cash))) {
        // Header bases of 100.40 against rows summing to 100.00 leave a difference of 0.40. The
        // row sum includes rows that were not written for want of an account.
        const double difference =
            RoundEx(-2, SumOfFive(h.ZaklDPHz, h.ZaklDPHs, h.BezDane, h.CelkemBezOzn, 0) - RoundEx(-2, postedBases));
        if (const std::optional<TPostingEntry> d = IssuedDifferenceEntry(h, difference, poradi))
            out.push_back(*d);
    }
    return out;
}

}  // namespace

TPostingEntry RowEntry(const TPostingHeader& h, const TPostingEntry& row)
{
    TPostingEntry e = row;
    e.WithVat = row.WithVat && (h.Slovak || h.ZpracovatDPH);
    return e;
}

std::optional<TPostingEntry> IssuedRoundingEntry(const TPostingHeader& h, int poradi)
{
    // The limit is tested in the invoice's currency, while the amount posted is the one in the
    // company's currency.
    if (!AboveThreshold(h.Zaokrouhleni))
        return std::nullopt;
    TPostingEntry r;
    r.Poradi = poradi;
    r.Amount = h.RoundingOwn;
    r.Text = JoinedText(h.Text, h.RoundingText);
    r.Druh = h.RoundingKind;
    r.UcetMD = h.UcetMD;
    r.UcetD = h.RoundingKindFound ? h.RoundingKindAccount : h.UcetDal;
    return r;
}

std::optional<TPostingEntry> ReceivedRoundingEntry(const TPostingHeader& h, int poradi)
{
    const bool counts = SumOfFive(h.ZaklDPHz, h.ZaklDPHs, h.DPHz, h.DPHs, h.BezDane) != 0 || h.CelkemBezOzn != 0;
    if (!counts || !AboveThreshold(h.RoundingOwn))
        return std::nullopt;
    TPostingEntry r;
    r.Poradi = poradi;
    r.Amount = h.RoundingOwn;
    r.Text = h.RoundingText;
    r.Druh = h.RoundingKind;
    r.UcetMD = h.RoundingKindFound ? h.RoundingKindAccount : h.UcetMD;
    r.UcetD = h.UcetDal;
    return r;
}

std::optional<TPostingEntry> IssuedDifferenceEntry(const TPostingHeader& h, double amount, int poradi)
{
    if (!AboveThreshold(amount))
        return std::nullopt;
    TPostingEntry d;
    d.Poradi = poradi;
    d.Amount = amount;
    d.Text = JoinedText(h.Text, h.RoundingText);
    d.Druh = h.RoundingKind;
    d.UcetMD = h.UcetMD;
    d.UcetD = h.RoundingKindFound ? h.RoundingKindAccount : h.UcetDal;
    return d;
}

std::vector<TPostingRow> GroupPostingItems(const std::vector<TPostingItem>& items)
{
    std::vector<TPostingRow> rows;
    for (const TPostingItem& i : items) {
        if (i.ZakladDPH >= -0.001 && i.ZakladDPH <= 0.001)
            continue;
        if (i.Zaloha && !i.SazbaDPH)
            continue;
        // The row is found or created before the rate class is looked at, so an item of an
        // unlisted class still produces a row, with zero sums, that takes line numbers.
        auto row = std::find_if(rows.begin(), rows.end(), [&i](const TPostingRow& r) { return SameGroup(r, i); });
        if (row == rows.end()) {
            rows.push_back({i.UcetMD, i.UcetDal, i.Druh, i.TypPolozky, i.TypDPH});
            // push_back may have moved the storage, which makes the iterator found earlier
            // unusable.
            row = rows.end() - 1;
        }
        if (i.TypSazby == u"Z"_s) {
            row->ZaklDPHz += i.ZakladDPH;
            row->DPHz += i.CelkemDPH;
        } else if (i.TypSazby == u"S"_s) {
            row->ZaklDPHs += i.ZakladDPH;
            row->DPHs += i.CelkemDPH;
        } else if (i.TypSazby.isEmpty() || i.TypSazby == u"0"_s) {
            row->BezDane += i.ZakladDPH;
        }
    }
    // Sums of hundredths, free of the binary remainders of the additions.
    for (TPostingRow& r : rows)
        for (double* v : {&r.ZaklDPHz, &r.ZaklDPHs, &r.DPHz, &r.DPHs, &r.BezDane})
            *v = RoundEx(-2, *v);
    std::stable_sort(rows.begin(), rows.end(), GroupLess);
    if (rows.empty())
        rows.emplace_back();
    return rows;
}

std::vector<TPostingEntry> BuildInvoicePosting(const TPostingHeader& h, const std::vector<TPostingRow>& rows)
{
    if (h.PocetPolozek == 0)
        return HeaderOnlyPosting(h);
    return ItemPosting(h, rows.empty() ? std::vector<TPostingRow>(1) : rows);
}

TInvoiceJournal* InvoiceJournal() { return s_journal; }

TInvoiceJournal* SetInvoiceJournal(TInvoiceJournal* journal)
{
    TInvoiceJournal* previous = s_journal;
    s_journal = journal;
    return previous;
}

void UnpostInvoiceFromJournal(const QString& doklSRada, const QString& doklSCislo, bool batch)
{
    // Raising keeps the caller from going on as if the invoice were unposted while its lines still
    // stand in the journal.
    if (!s_journal)
        throw std::runtime_error("Deník není k dispozici, fakturu nelze odúčtovat.");
    if (batch)
        s_journal->RemoveBatch(doklSRada, doklSCislo);
    else
        s_journal->Remove(doklSRada, doklSCislo);
}

}  // namespace pelorn::invoicing
