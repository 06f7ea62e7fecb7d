/*
 * Feeds fuzzer bytes to the readers of FAND asset data. The first byte picks one of three inputs
 * and the rest is its content: memo text parsed in memory, or one of two data files, written to a
 * temporary folder, opened with a field layout built here and read record by record. What the
 * readers return is not checked; a refusal by Exception ends the run normally.
 */
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "assets/fand/QJFandRows.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace pelorn::fuzz {

int FuzzAssetsFand(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    // A first byte of 7 gives 7 % 3 = 1, the payment calendar; empty input takes the memo branch
    // with no bytes.
    const int kind = size > 0 ? data[0] % 3 : 0;
    const QByteArray rest(reinterpret_cast<const char*>(size > 0 ? data + 1 : data),
                          size > 0 ? static_cast<qsizetype>(size - 1) : 0);
    if (kind == 0) {
        // The appreciation memo's bytes as the reader turns them into text
        // (code page 852 at the boundary), then its lines and columns; each
        // line alone too, as a memo of one line without its CR LF.
        const QString text = exchange::FandBytesToText(rest);
        assets::ParseTechZhodMemo(text);
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            assets::ParseTechZhodLine(line);
        return 0;
    }
    // Outlives the file object in the try block; its destructor removes the folder with J.000 on
    // every way out.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pelorn-fuzz-XXXXXX"));
    {
        // The scope closes the file, so its bytes are flushed before TFandData opens it.
        QFile f(dir.filePath(QStringLiteral("J.000")));
        if (!f.open(QIODevice::WriteOnly) || f.write(rest) != rest.size())
            return 0;
    }
    try {
        using namespace exchange;
        TFandData file(dir.path(), QStringLiteral("J.000"), true);
        // Offsets run on from 1, so the order of the calls below is the record layout: in the
        // calendar Číslo takes 1 to 12, Datum 13 to 18, and Text starts at 19.
        int offset = 1;
        const auto text = [&](const char16_t* name, int width) {
            file.Fields().Add(std::make_unique<TFandFieldA>(&file, QString::fromUtf16(name), offset, width, false));
            offset += width;
        };
        const auto real = [&](const char16_t* name) {
            file.Fields().Add(std::make_unique<TFandFieldR>(&file, QString::fromUtf16(name), offset));
            offset += 6;
        };
        const auto date = [&](const char16_t* name) {
            file.Fields().Add(std::make_unique<TFandFieldD>(&file, QString::fromUtf16(name), offset, QString()));
            offset += 6;
        };
        if (kind == 1) {  // the payment calendar's lines
            text(u"Číslo", 12), date(u"Datum"), text(u"Text", 20), text(u"Doklad", 10), text(u"ÚčetMD", 6);
            text(u"ÚčetD", 6), real(u"ZáklDPH"), text(u"SazbaDPH", 2), real(u"DPH"), text(u"TypDPH", 5);
            real(u"Celkem");
        } else {  // the accounting depreciation
            text(u"Číslo", 12), date(u"Období"), real(u"UOdpis"), date(u"DatumUplat"), text(u"Doklad", 10);
            text(u"Poznámka", 20);
        }
        file.SetActive(true);
        if (!file.Active())
            return 0;
        int records = 0;
        if (kind == 1) {
            const assets::TJLeasKalReader reader(file);
            assets::TJSplatKalRow row;
            // The cap bounds the time spent on one input, however many records the file yields.
            for (file.First(); !file.Eof() && records < 4096; file.Next(), ++records)
                assets::AddLeasKalLine(row, reader.Read());
        } else {
            const assets::TJFandReader reader(file, assets::TJFandFile::Odplan, 13);
            for (file.First(); !file.Eof() && records < 4096; file.Next(), ++records)
                reader.Read();
        }
    } catch (const Exception&) {
        // A file the readers refuse: their answer, not a finding.
    }
    return 0;
}

}  // namespace pelorn::fuzz
