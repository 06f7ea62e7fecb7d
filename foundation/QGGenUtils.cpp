/*
 * Three groups of helpers sit here: VAT and percentage arithmetic, text building for addresses,
 * names and paths, and a free disk space check with its message boxes. The VAT functions form a
 * chain: PercentOf or VatFromGross gives the raw amount, and the rounding variants pass it on to
 * RoundVatAmount, which holds the rounding choice. The address and name texts are folded together
 * with JoinAddressParts, which adds a separator only between two non-empty texts. Apart from the
 * stateless timing object nothing is kept between calls, so the functions can be called in any
 * order.
 */
#include "foundation/QGGenUtils.h"

#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"

#include <QLocale>
#include <QStringList>

namespace pelorn {

double PercentOf(double rate, double amount) { return amount * (rate / 100.0); }

// The coefficient is rounded before it is multiplied, which shows in the result: for rate 21 and
// gross 121, 21/121 becomes 0.1736 and the VAT 21.0056, so 21.01 in hundredths and not 21.00.
double VatFromGross(double rate, double gross) { return gross * RoundEx(-4, rate / (rate + 100.0)); }

double PercentOfToHundredths(double rate, double amount) { return RoundEx(-2, PercentOf(rate, amount)); }

double VatFromGrossToHundredths(double rate, double gross) { return RoundEx(-2, VatFromGross(rate, gross)); }

// The settings have a fixed precedence: an order other than 0 and below 9 overrides all three
// flags, toTenths overrides toUnits, and toUnits overrides roundUp.
double RoundVatAmount(bool roundUp, bool toTenths, bool toUnits, double x, int order)
{
    if (order == 0)
        order = 9;
    if (order < 9)
        return RoundEx(order, x);
    if (toTenths)
        return RoundEx(-1, x);
    // Rounding to hundredths first keeps tiny remainders from triggering the rounding up: 12.001
    // becomes 12.00 before RoundUpEx sees it.
    const double r = RoundEx(-2, x);
    if (toUnits)
        return RoundUpEx(0, r);
    if (roundUp)
        return RoundUpEx(-1, r);
    return r;
}

// Here order comes before x, in RoundVatAmount after it. Both convert implicitly, so swapped
// arguments would still compile.
double RoundVatAmountUp(bool toTenths, bool toUnits, int order, double x)
{
    return RoundVatAmount(true, toTenths, toUnits, x, order);
}

double VatFromBaseRoundedUp(bool toTenths, bool toUnits, int order, double rate, double base)
{
    return RoundVatAmountUp(toTenths, toUnits, order, PercentOf(rate, base));
}

double VatFromGrossRoundedUp(bool toTenths, bool toUnits, int order, double rate, double gross)
{
    return RoundVatAmountUp(toTenths, toUnits, order, VatFromGross(rate, gross));
}

double VatFromBaseRounded(bool roundUp, bool toTenths, bool toUnits, double rate, double base, int order)
{
    return RoundVatAmount(roundUp, toTenths, toUnits, PercentOf(rate, base), order);
}

double VatFromGrossRounded(bool roundUp, bool toTenths, bool toUnits, double rate, double gross, int order)
{
    return RoundVatAmount(roundUp, toTenths, toUnits, VatFromGross(rate, gross), order);
}

QString JoinAddressParts(const QString& a, const QString& b, bool newLine)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + (newLine ? QStringLiteral("\r\n") : QStringLiteral(", ")) + b;
    return a.isEmpty() ? b : a;
}

QString FormatAddress(const QString& street, const QString& houseNumber, const QString& orientationNumber,
                      const QString& poBox, const QString& zip, const QString& city, const QString& furtherLine,
                      const QString& country, bool newLine)
{
    QString result = street.trimmed();
    if (!houseNumber.isEmpty()) {
        result += QLatin1Char(' ') + houseNumber;
        // The slash needs a house number before it; an orientation number alone follows the street
        // after a blank, as a house number would.
        if (!orientationNumber.isEmpty())
            result += QLatin1Char('/') + orientationNumber;
    } else if (!orientationNumber.isEmpty()) {
        result += QLatin1Char(' ') + orientationNumber;
    }
    if (!poBox.isEmpty())
        result = JoinAddressParts(result, QStringLiteral("P.O.Box") + QLatin1Char(' ') + poBox, false);
    result = JoinAddressParts(result, furtherLine, newLine);
    // Trimming removes the blank left when the ZIP code or the city is missing; with both missing
    // the text is empty and adds no separator.
    result = JoinAddressParts(result, (zip + QLatin1Char(' ') + city).trimmed(), newLine);
    // The country stays on the city's line even when newLine is set.
    result = JoinAddressParts(result, country, false);
    return result;
}

QString FormatPersonName(const QString& title, const QString& firstName, const QString& surname,
                         const QString& maidenName, const QString& titleAfter)
{
    QStringList parts;
    // Parts that are empty after trimming are dropped, so the join never doubles a blank.
    for (const QString& part : {title.trimmed(), firstName.trimmed(), surname.trimmed()})
        if (!part.isEmpty())
            parts << part;
    QString result = parts.join(QLatin1Char(' '));
    if (!maidenName.isEmpty())
        result = JoinAddressParts(result, QStringLiteral("roz.") + QLatin1Char(' ') + maidenName, false);
    if (!titleAfter.isEmpty())
        result = JoinAddressParts(result, titleAfter, false);
    return result;
}

QString AccountWithBankCode(const QString& account, const QString& bankCode)
{
    return bankCode.isEmpty() ? account : account + QLatin1Char('/') + bankCode;
}

QString ShortenPath(const QString& path, const QString& separator, const QString& ellipsis, int maxLen)
{
    auto tooLong = [maxLen](const QString& s) { return maxLen < 0 || s.size() > maxLen; };
    if (!tooLong(path) || separator.isEmpty())
        return path;
    QStringList parts = path.split(separator);
    if (parts.size() <= 2)
        return path;
    // A leading separator makes parts[0] empty, so parts[1] is the first folder. With maxLen 12,
    // /a/b/c/d/file (13 characters) becomes /.../b/c/d/file, then /.../c/d/file, then /.../d/file
    // with 11.
    parts[1] = ellipsis;
    QString result = parts.join(separator);
    // At three parts the loop stops, so the result can still be longer than maxLen.
    while (tooLong(result) && parts.size() > 3) {
        parts.removeAt(2);
        result = parts.join(separator);
    }
    return result;
}

bool CheckFreeDiskSpace(const QString& path, qint64 minMB, bool warn, bool ask)
{
    return CheckFreeDiskSpaceOf(DiskFreeMegabytes(path), path, minMB, warn, ask);
}

bool CheckFreeDiskSpaceOf(qint64 freeMB, const QString& path, qint64 minMB, bool warn, bool ask)
{
    // Only unknown free space skips the check: a full disk (0 MB) warns.
    if (freeMB < 0 || freeMB >= minMB)
        return true;
    if (!warn)
        return false;
    QString text = QStringLiteral(
                       "Volné místo na disku s daty %1 je již pouze %2 MB.\n"
                       "Minimální doporučovaná velikost je %3 MB.\n"
                       "Doporučuje se nejprve uvolnit příslušný prostor.")
                       .arg(path, QLocale().toString(static_cast<double>(freeMB), 'f', 2))
                       .arg(minMB);
    if (!ask) {
        MsgBoxWarning(QString(), text, MB_OK);
        return false;
    }
    text += QStringLiteral("\nChcete přesto pokračovat?");
    // Any answer other than Yes counts as a refusal.
    return MsgBoxWarning(QString(), text, MB_YESNO) == IDYES;
}

void TTimeMeasure::Start(const QString& label) { Q_UNUSED(label); }

void TTimeMeasure::Stop(const QString& label) { Q_UNUSED(label); }

TTimeMeasure& TimeMeasure()
{
    // Created on the first call, so it can be used regardless of the order in which other static
    // objects are initialised.
    static TTimeMeasure instance;
    return instance;
}

}  // namespace pelorn
