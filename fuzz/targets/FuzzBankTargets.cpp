// The fuzz targets of the home-banking readers: statement files and the
// post office's postal-order file. They need only the bank-file library,
// so "make fuzz" builds them without the rest of the program.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "documents/bankfiles/HBPostalOrders.h"
#include "documents/bankfiles/HBStatementRows.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pelorn::fuzz {

namespace {

// Runs a statement reader over the input; a refusal is an answer, and the
// rows of an accepted file keep the widths and symbols the contract gives.
int RunStatementReader(const std::uint8_t* data, std::size_t size,
                       const std::function<documents::bankfiles::THBParseResult(const QByteArray&)>& reader)
{
    Prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const documents::bankfiles::THBParseResult result = reader(bytes);
    if (!result.Ok)
        return 0;
    for (const documents::bankfiles::THBRow& row : result.Rows)
        if (row.VS.size() > 10 || row.KS.size() > 10 || row.SS.size() > 10 || row.Text.size() > 40 ||
            row.AV.size() > 30 || row.BaUcet.size() > 20 || row.KodBanky.size() > 4 || row.MenaPlatby.size() > 3 ||
            row.MenaCastky.size() > 3 || row.CisloVypisu.size() > 7 || row.BaUcetFirmy.size() > 20 ||
            row.Castka < 0.0 ||
            (!row.Hlavicka && row.SmerPlatby != QStringLiteral("P") && row.SmerPlatby != QStringLiteral("V") &&
             !row.SmerPlatby.isEmpty()))
            __builtin_trap();
    // A discrepancy names a statement of the rows, and the text the user
    // reads is built for each.
    for (const documents::bankfiles::THBDiscrepancy& d : result.Discrepancies) {
        if (d.Header >= result.Rows.size() || !result.Rows[d.Header].Hlavicka)
            __builtin_trap();
        if (documents::bankfiles::HBDiscrepancyText(result, d).isEmpty())
            __builtin_trap();
    }
    return 0;
}

const QString kFuzzAccount = QStringLiteral("1234567890");

}  // namespace

int FuzzHBAbo(const std::uint8_t* data, std::size_t size)
{
    // The first byte chooses the internal order, the length the bank
    // whose layout is read (a valid file starts with "074" either way).
    static const char* const banks[] = {"0100", "0300", "0800", "2010"};
    const bool internal = size > 0 && (data[0] & 1);
    const QString bank = QString::fromLatin1(banks[size % 4]);
    return RunStatementReader(data, size, [internal, &bank](const QByteArray& b) {
        return documents::bankfiles::ParseHBAbo(b, kFuzzAccount, internal, bank);
    });
}

int FuzzHBMbest(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(data, size,
                              [](const QByteArray& b) { return documents::bankfiles::ParseHBMbest(b, kFuzzAccount); });
}

int FuzzHBCitibank(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(
        data, size, [](const QByteArray& b) { return documents::bankfiles::ParseHBCitibank(b, kFuzzAccount); });
}

int FuzzHBXmlCsob(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(
        data, size, [](const QByteArray& b) { return documents::bankfiles::ParseHBXmlCsob(b, kFuzzAccount); });
}

int FuzzHBTxtCsob(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(
        data, size, [](const QByteArray& b) { return documents::bankfiles::ParseHBTxtCsob(b, kFuzzAccount); });
}

int FuzzHBXmlGeMb(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(
        data, size, [](const QByteArray& b) { return documents::bankfiles::ParseHBXmlGeMb(b, kFuzzAccount); });
}

int FuzzHBGemini(const std::uint8_t* data, std::size_t size)
{
    return RunStatementReader(data, size,
                              [](const QByteArray& b) { return documents::bankfiles::ParseHBGemini(b, kFuzzAccount); });
}

int FuzzHBMt940(const std::uint8_t* data, std::size_t size)
{
    static const char* const banks[] = {"2700", "0300", "0800", "6200", "0100"};
    const QString bank = QString::fromLatin1(banks[size > 0 ? data[0] % 5 : 4]);
    return RunStatementReader(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0, [&bank](const QByteArray& b) {
        return documents::bankfiles::ParseHBMT940(b, kFuzzAccount, bank);
    });
}

int FuzzHBPostalOrders(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const documents::bankfiles::THBPostalFile file =
        documents::bankfiles::ParseHBPostalOrders(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const documents::bankfiles::THBPostalBatch& b : file.Batches)
        for (const documents::bankfiles::THBPostalOrder& o : b.Orders)
            if (o.VS.size() > 10 || o.SS.size() > 10 || o.KS.size() > 10 || o.Castka < 0.0)
                __builtin_trap();
    return 0;
}

}  // namespace pelorn::fuzz
