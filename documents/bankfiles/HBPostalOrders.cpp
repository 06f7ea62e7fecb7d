// The reader of realised postal orders.
#include "documents/bankfiles/HBPostalOrders.h"
#include "documents/bankfiles/HBReaderSupport.h"

#include <QRegularExpression>

namespace pelorn::documents::bankfiles {

using namespace Qt::Literals::StringLiterals;
using namespace detail;

namespace {

// Crowns and hellers of fixed fields as one amount; anything but digits
// (blanks around allowed) is a bad line.
double CrownsAndHellers(const QString& crowns, const QString& hellers, int line)
{
    static const QRegularExpression digits(u"^[0-9]*$"_s);
    const QString c = crowns.trimmed(), h = hellers.trimmed();
    // One of the two parts may be blank and counts as 0, so blank crowns with "50" give 0.50. Both
    // blank is no amount and is refused.
    if (!digits.match(c).hasMatch() || !digits.match(h).hasMatch() || (c.isEmpty() && h.isEmpty()))
        BadLine(line, u"Chybná částka „%1,%2“"_s.arg(crowns, hellers));
    // The sum is made in whole hellers and divided once: "12" and "05" give 1205 and then 12.05.
    return double(c.toLongLong() * 100 + h.toLongLong()) / 100.0;
}

}  // namespace

// The first character of a line decides: "1" opens a batch, "2" adds an order to the last batch
// opened, and other lines are passed over. Any THBLineError on the way drops all batches.
THBPostalFile ParseHBPostalOrders(const QByteArray& bytes)
{
    THBPostalFile file;
    try {
        const QStringList lines = DecodedLines(bytes);
        if (lines.isEmpty())
            BadLine(0, u"Soubor neobsahuje data"_s);
        // This test also makes sure that a batch exists before the first "2" record reaches
        // Batches.back().
        if (!lines.first().startsWith(u'1'))
            BadLine(0,
                    u"Importovaný soubor nemá požadovanou strukturu, patrně se nejedná o soubor realizovaných "
                    "poštovních poukázek A-V"_s);
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            const int lineNo = i + 1;
            if (line.startsWith(u'1')) {
                THBPostalBatch batch;
                batch.Line = lineNo;
                batch.VarSym = Mid(line, 16, 25);
                batch.Poplatek = CrownsAndHellers(Mid(line, 64, 68), Mid(line, 70, 71), lineNo);
                file.Batches.push_back(std::move(batch));
            } else if (line.startsWith(u'2')) {
                THBPostalOrder order;
                order.Line = lineNo;
                order.Datum = DateByMask(u"DD.MM.YYYY"_s, Mid(line, 8, 17), lineNo, false);
                order.PodaciCislo = StripZeros(Mid(line, 18, 22)).trimmed();
                order.Castka = CrownsAndHellers(Mid(line, 23, 29), Mid(line, 31, 32), lineNo);
                order.KS = Mid(line, 33, 36);
                order.VS = StripZeros(Mid(line, 37, 46)).trimmed();
                order.SS = StripZeros(Mid(line, 47, 56)).trimmed();
                // The symbols as a statement item takes them.
                THBParseResult check;
                // AddItem is run on a result that is thrown away, only for its check that each
                // symbol has digits only and at most 10 of them. It trims its own copy of the row,
                // so the trimmed KS is taken back from there; VS and SS were trimmed above.
                THBRow row;
                row.VS = order.VS;
                row.KS = order.KS;
                row.SS = order.SS;
                AddItem(check, row, lineNo);
                order.KS = check.Rows.front().KS;
                file.Batches.back().Orders.push_back(std::move(order));
            }
        }
        file.Ok = true;
    } catch (const THBLineError& e) {
        file.Ok = false;
        file.Message = e.Reason;
        file.Line = e.Line;
        file.Batches.clear();
    }
    return file;
}

}  // namespace pelorn::documents::bankfiles
