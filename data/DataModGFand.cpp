// The general data module's openers of the data files of older editions and
// of the other older product: catalog entry, import layout, reader.

#include "data/DataModG.h"

#include "data/QGConversionRun.h"
#include "data/QGImportLayouts.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::data {

using namespace exchange;
using namespace Qt::Literals::StringLiterals;

namespace {

// The catalog does not name the table: the old data do not hold it.
bool EntryMissing(TFandCatalog& catalog, const QString& tableName)
{
    if (catalog.LocateFile(tableName))
        return false;
    TransferFileMissing(tableName, EFandDataError(u"Chybí záznam o %1 v katalogu."_s.arg(tableName)));
    return true;
}

// Opens the reader with its layout: errors of the catalog and the metadata
// are raised, a file that does not open gives null.
std::unique_ptr<TFandData> OpenWithLayout(TdmG& g, const QString& dir, const QString& file, const QString& program,
                                          const QString& tableName)
{
    auto data = std::make_unique<TFandData>(dir, file, g.IsFandTableIndexed(program, tableName));
    if (!g.BuildFandLayout(*data, program, tableName))
        throw EFandDataError(u"Chybí popis struktury v metadatech."_s);
    data->SetActive(true);
    if (data->Active())
        return data;
    // In a conversion a file that exists and does not open fails the
    // company; one that does not exist is skipped.
    if (ActiveConversionRun()) {
        const QString path = ResolveFandPath(QDir(dir).filePath(file));
        if (QFileInfo::exists(path))
            throw EFandDataError(u"Soubor nelze otevřít nebo je poškozen."_s);
        TransferFileMissing(path, EFileError(u"Soubor nenalezen\n"_s + path));
    }
    return nullptr;
}

}  // namespace

bool TdmG::IsFandTableIndexed(const QString& program, const QString& lTable)
{
    return data::IsFandTableIndexed(program, lTable);
}

bool TdmG::BuildFandLayout(TFandData& data, const QString& program, const QString& lTable)
{
    return BuildFandLayoutOf(data, program, lTable);
}

bool BuildFandLayoutOf(TFandData& data, const QString& program, const QString& lTable)
{
    std::vector<TFandFieldLayout> layout;
    if (!ReadFandLayout(program, lTable, layout))
        return false;
    for (const auto& row : layout) {
        std::unique_ptr<TFandField> field;
        switch (row.Kind) {
            case TFandFieldKind::Date:
                field = std::make_unique<TFandFieldD>(&data, row.Field, row.Offset, row.Mask);
                break;
            case TFandFieldKind::Text:
                field = std::make_unique<TFandFieldA>(&data, row.Field, row.Offset, row.Size, row.Coded);
                break;
            case TFandFieldKind::Boolean:
                field = std::make_unique<TFandFieldB>(&data, row.Field, row.Offset);
                break;
            case TFandFieldKind::Fixed:
                field = std::make_unique<TFandFieldF>(&data, row.Field, row.Offset, row.L1, row.L2);
                break;
            case TFandFieldKind::Memo:
                field = std::make_unique<TFandFieldT>(&data, row.Field, row.Offset, row.Coded);
                break;
            case TFandFieldKind::Numeric:
                field = std::make_unique<TFandFieldN>(&data, row.Field, row.Offset, row.L1);
                break;
            case TFandFieldKind::Real:
                field = std::make_unique<TFandFieldR>(&data, row.Field, row.Offset);
                break;
            case TFandFieldKind::Unknown:
                // A field the reader cannot decode would shift nothing but would
                // leave its value unread; the table is refused as a whole.
                throw EFandDataError(u"Neznámý typ položky %1 v popisu struktury %2."_s.arg(row.Field, lTable));
        }
        data.Fields().Add(std::move(field));
    }
    return true;
}

std::unique_ptr<TFandData> TdmG::OpenFandFile(TPelorn5xCatalog& catalog, int version, const QString& programRoot,
                                              const QString& companyDir, const QString& dataDir,
                                              const QString& tableName, const QString& fileName)
{
    if (EntryMissing(catalog, tableName))
        return nullptr;
    QString shown = fileName;
    try {
        if (shown.isEmpty())
            shown = catalog.EntryFileName();
        const QString program = PelornProgramKey(version);
        return OpenWithLayout(*this, catalog.EntryDataDir(programRoot, companyDir, dataDir), shown, program, tableName);
    } catch (const std::exception& e) {
        TransferError(shown.isEmpty() ? tableName : shown, e);
        return nullptr;
    }
}

std::unique_ptr<TFandData> TdmG::OpenVormFandFile(TVormCatalog& catalog, int year, const QString& root,
                                                  const QString& addressDir, const QString& key,
                                                  const QString& tableName)
{
    if (EntryMissing(catalog, tableName))
        return nullptr;
    QString path;
    try {
        path = catalog.VormEntryPath(root, addressDir, key);
        if (path.isEmpty())
            throw EFandDataError(u"Neplatná cesta k souboru %1 v katalogu."_s.arg(tableName));
        const QFileInfo info(path);
        return OpenWithLayout(*this, info.path(), info.fileName(), VormProgramKey(year), tableName);
    } catch (const std::exception& e) {
        TransferError(path.isEmpty() ? tableName : path, e);
        return nullptr;
    }
}

// --- the opener of the catalog imports ---------------------------------------------------

TdmGFandOpener::TdmGFandOpener(TdmG& g) : m_g(g), m_previous(SetFandFileOpener(this)) {}

TdmGFandOpener::~TdmGFandOpener()
{
    // Only the opener still installed is taken out; one installed after
    // this stays.
    TFandFileOpener* current = SetFandFileOpener(m_previous);
    if (current != this)
        SetFandFileOpener(current);
}

std::unique_ptr<TFandData> TdmGFandOpener::OpenVormFandFile(TVormCatalog& catalog, const QVariantList& fileKey)
{
    if (fileKey.size() < 4)
        return nullptr;
    return m_g.OpenVormFandFile(catalog, catalog.Version(), fileKey.at(0).toString(), fileKey.at(1).toString(),
                                fileKey.at(2).toString(), fileKey.at(3).toString());
}

std::unique_ptr<TFandData> TdmGFandOpener::OpenFandFile(TPelorn5xCatalog& catalog, const QVariantList& fileKey)
{
    if (fileKey.size() < 4)
        return nullptr;
    return m_g.OpenFandFile(catalog, catalog.Version(), fileKey.at(0).toString(), fileKey.at(1).toString(),
                            fileKey.at(2).toString(), fileKey.at(3).toString(), fileKey.value(4).toString());
}

}  // namespace pelorn::data
