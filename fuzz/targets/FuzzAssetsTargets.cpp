#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include "assets/data/QJFandRows.h"
#include "exchange/fand/QGFandData.h"

#include <QByteArray>

namespace pelorn::fuzz {

int FuzzAssetsTechZhodMemo(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    // The memo's bytes as the reader turns them into text (code page 852
    // at the boundary), then its lines and columns; each line alone too, as
    // a memo of one line without its CR LF.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = exchange::FandBytesToText(bytes);
    assets::ParseTechZhodMemo(text);
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        assets::ParseTechZhodLine(line);
    return 0;
}

}  // namespace pelorn::fuzz
