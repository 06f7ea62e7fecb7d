#pragma once

#include "warehouse/data/QSRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace pelorn::invoicing {
class TdmS;
}  // namespace pelorn::invoicing

namespace pelorn::warehouse {

// A price-list row by its key (Sklad, PolozkaSkladu).
using TCenikKey = std::pair<QString, QString>;

// Progress of a bulk command: the rows done and their number; false stops
// the command (all of it is then rolled back).
using TCenikBulkProgress = std::function<bool(int position, int total)>;

// The price-list commands that change many rows at once. Each runs in one
// unit of work over the rows it concerns, with the record locks of those
// rows taken first (a row another station holds refuses the command with
// the holder's name) and the module's price-list checks switched off while
// it writes and on again on every path. A failure or a stop by the user
// rolls the whole command back, so that a repeated command never adds a
// margin twice. The marks of the rows are kept by key and are not touched.
// The logged-on user needs the rights of the price list (entity 4000) to
// change every row concerned: the right to edit all records, or for rows he
// created himself the right to edit his own; the copy needs the right to
// append. A refusal changes nothing.
class TCenikBulk {
public:
    explicit TCenikBulk(invoicing::TdmS& module);

    void SetProgress(TCenikBulkProgress progress) { m_progress = std::move(progress); }

    // The rows of the current view (filter and master link of the price
    // list), or the current row only.
    std::vector<TCenikKey> ViewRows(bool wholeView);
    // The keys of the rows marked in the price list (F8), in mark order.
    std::vector<TCenikKey> MarkedRows();

    // Sale and dealer prices from the margins (base, D1 to D4; 0 leaves one
    // alone; Add adds to the row's margin).
    bool RecalcPrices(const std::vector<TCenikKey>& rows, bool add, const double margins[5], QString& error);
    // The average stock price (and the stock, the last prices and the
    // movements' stock prices) from the movements.
    bool RecalcAverageStockPrice(const std::vector<TCenikKey>& rows, QString& error);
    // Stock price := purchase price.
    bool FillStockPrice(const std::vector<TCenikKey>& rows, QString& error);
    // The stock quantity from the movements: of the price list's current
    // item, or of every item of its warehouse.
    bool RecalcStockQuantity(bool wholeWarehouse, QString& error);
    // Appends to the target warehouse every item of the source it does not
    // have: all fields of the source row, but zero stock, stock price,
    // blocked, reserved and ordered quantities and last prices, and no last
    // dates. Items the target has are left untouched. Added: rows appended.
    bool CopyCenik(const QString& source, const QString& target, int& added, QString& error);
    // The VAT rate of purchase and sale.
    bool ChangeVatRate(const std::vector<TCenikKey>& rows, int rate, QString& error);
    // A non-empty account must be in the chart of accounts without analytic
    // sub-accounts; false with "Na zadaný účet(%s) nelze účtovat. Změňte účet."
    bool CheckAccount(const QString& ucet, QString& error);
    // The posting account (empty empties it).
    bool FillAccount(const std::vector<TCenikKey>& rows, const QString& ucet, QString& error);

    // The texts the window reports with.
    static QString SuccessText() { return QStringLiteral("Změna ceníku proběhla úspěšně"); }
    static QString FailureText()
    {
        return QStringLiteral("Nastala chyba při změnách v ceníku. Opakujte přepočet později.");
    }
    static QString StoppedText() { return QStringLiteral("Operace byla přerušena uživatelem"); }

    // Empty when the logged-on user may change all these rows (or append
    // rows for the copy), otherwise the refusal's text.
    QString EditRefusal(const std::vector<TCenikKey>& rows);
    QString AppendRefusal();

private:
    // Reads each row, writes what Change answers, under the locks of all
    // rows and in one unit of work.
    bool ChangeRows(const std::vector<TCenikKey>& rows, const QStringList& fields,
                    const std::function<TSFieldValues(const TSRecord&)>& change, QString& error);
    bool Step(int position, int total);
    void Refresh();

    invoicing::TdmS& m_s;
    TCenikBulkProgress m_progress;
};

}  // namespace pelorn::warehouse
