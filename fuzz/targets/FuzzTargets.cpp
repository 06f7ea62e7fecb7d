/*
 * Turns one byte string into the input of a reader: settings, reports, FAND and Paradox tables,
 * catalogues, archives, CSV or XML. Most targets call Prepare(), write the bytes under fixed names
 * in InputFolder(), open them through the program's own loaders and walk the result; the template,
 * conversion, CSV and DATEV targets work in memory. A reader's own refusal is caught, often by
 * Guarded, and counts as a normal end. A result that breaks a checked rule stops the process
 * through __builtin_trap(). Walks over table records are capped, so one input cannot hold a run
 * for long.
 */
#include "FuzzTargets.h"
#include "FuzzFiles.h"
#include "FuzzMeasurer.h"
#include "FuzzSupport.h"

#include "admin/data/QGObnova.h"
#include "admin/data/QGPxHeader.h"
#include "admin/update/QGUpdCatalog.h"
#include "admin/update/QGUpdTransport.h"
#include "data/QDbFirma.h"
#include "data/QGUpdateTables.h"
#include "exchange/csv/QCsvImportRun.h"
#include "exchange/csv/QCsvLines.h"
#include "exchange/csv/QCsvValues.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "exchange/conversion/modules/QCnvCDosJournal.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "exchange/conversion/modules/QCnvCVorm.h"
#include "exchange/conversion/modules/QCnvMImport.h"
#include "exchange/datev/QaCExpDatev.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/xml/QXmlValues.h"
#include "invoicing/xml/SInvoiceXML.h"
#include "invoicing/xml/SOrderXML.h"
#include "platform/archive/ZipArchive.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/paradox/ParadoxTable.h"
#include "platform/db/EngineError.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "warehouse/fand/QSFandRows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace pelorn::fuzz {

namespace {

// Runs one reader; its own refusals end the input quietly.
template <typename Work>
int Guarded(Work&& work)
{
    // Only these four exception families count as a refusal; a different one leaves Guarded and
    // reaches the caller. The result is 0 either way, so a target cannot tell a refusal from a
    // full read, and whatever follows the refused step inside the work is skipped.
    try {
        work();
    } catch (const Exception&) {
    } catch (const archive::ArchiveError&) {
    } catch (const db::EngineError&) {
    } catch (const dataset::EDatabaseError&) {
        // A value a table refuses (a number beyond its field): the loader's
        // refusal, reported at the program's one error boundary.
    }
    return 0;
}

}  // namespace

// Reads the input as an ini file, taking section and key names from the parser itself. Each key is
// read as text, number and flag whatever its value looks like, so the conversions also meet values
// that do not fit them.
int FuzzSettingsFile(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QString file = dir.filePath(QStringLiteral("Pelorn.ini"));
    WriteInputBytes(file, reinterpret_cast<const char*>(data), qsizetype(size));
    return Guarded([&] {
        TExIniFile ini(file);
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            QStringList keys;
            ini.ReadSection(section, keys);
            for (const QString& key : keys) {
                (void)ini.ReadString(section, key, QString());
                (void)ini.ReadInteger(section, key, 0);
                (void)ini.ReadBool(section, key, false);
            }
            // The section is read once more as a whole, a separate way through the parser from the
            // reads by key.
            QStringList values;
            ini.ReadSectionValues(section, values);
        }
    });
}

// Exercises two things with one input: the first line is parsed as a report file name, and the
// rest becomes the content of a report file with a fixed, well-formed name. The content is
// therefore read even when the first line is no usable name, unless parsing that name is refused,
// which ends the work.
int FuzzReportDescription(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first newline divides the input: "A.txt", newline, "[X]" gives the name "A.txt" and the
    // content "[X]". Without a newline the whole input is the name and the content is empty; later
    // newlines stay in the content.
    const qsizetype eol = bytes.indexOf('\n');
    const QString name = QString::fromUtf8(eol < 0 ? bytes : bytes.left(eol));
    const QByteArray content = eol < 0 ? QByteArray() : bytes.mid(eol + 1);
    return Guarded([&] {
        const reports::TReportRec parsed(name, nullptr);
        // The second record is made from the name the first one gives back, so a name the parser
        // produced has to go through the parser too.
        const reports::TReportRec again(parsed.FileName(), nullptr);
        (void)reports::DecodeDefaultFlags(reports::EncodeDefaultFlags(parsed.DefaultFlags()));
        (void)again.Title();
        // The root is set before the record below is made, because that record gets a bare file
        // name and no folder.
        reports::SetReportsRootDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("00010OS@Fuzz.txt"));
        WriteInputBytes(file, content.constData(), content.size());
        const reports::TReportRec report(QStringLiteral("00010OS@Fuzz.txt"), nullptr);
        (void)report.GetTypeNumber();
        (void)report.ReadTemplateFile();
        (void)report.HasPeriod();
        // The report file is opened a second time as an ini file; its sections drive both the raw
        // text reader and the range clause put into that text.
        TExIniFile ini(file);
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& section : sections) {
            const QString raw = reports::ReadIniSectionText(file, section);
            (void)reports::ApplyRangeToSql(raw, db::SqlBuilder(QStringLiteral("(\"A\" = ?)")));
        }
        (void)reports::ReadAutoTemplateSettings(ini);
        (void)reports::ReadPeriodCondition(ini, nullptr, QDate(2008, 1, 1), QDate(2008, 12, 31), true, true);
    });
}

// Reads a template, writes it and reads it again, then lays the report out. The template stays in
// memory; "Fuzz.qr2" is just the name handed to the reader.
int FuzzReportTemplate(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    return Guarded([&] {
        reports::qr::TQrReport report = reports::qr::ReadTemplateXml(bytes, QStringLiteral("Fuzz.qr2"));
        const QByteArray written = reports::qr::WriteTemplateXml(report);
        // What was written must read back as an equal report. The trap is no C++ exception, so
        // Guarded cannot take a difference for a refusal.
        if (!(reports::qr::ReadTemplateXml(written, QStringLiteral("Fuzz.qr2")) == report))
            __builtin_trap();
        // The measurer and the empty set of sources are declared before the layout that is given
        // them, so they are destroyed after it. Keep that order.
        TFixedMeasurer measurer;
        reports::qr::TQrDataSources sources;
        reports::qr::TQrLayout layout(report, measurer, sources);
        layout.SetIncompleteText(QStringLiteral("Sestava není úplná."));
        // A template may make many pages; a few show that the walk holds.
        for (int i = 0; i < 50 && layout.Step(); ++i) {
        }
    });
}

// Reads the input as a FAND data file with a fixed layout of seven field kinds, and with a memo
// file if the input carries one. FuzzFandLayout is the counterpart whose layout comes from the
// input.
int FuzzFandFile(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The marker is six bytes: FF, FE and the letters MEMO. The second escape ends at M because M
    // is no hex digit. With the marker at byte 34 of a 50-byte input, the data file gets 34 bytes
    // and the memo file the last 10.
    const qsizetype split = input.indexOf(QByteArray("\xFF\xFEMEMO", 6));
    const QByteArray dataFile = split < 0 ? input : input.left(split);
    const QByteArray memoFile = split < 0 ? QByteArray() : input.mid(split + 6);
    WriteInputBytes(dir.filePath(QStringLiteral("X.DAT")), dataFile.constData(), dataFile.size());
    // The memo file is written when the marker is there, even with nothing after it, so an empty
    // memo and no memo are different inputs. Its name is asked of TFandData, which keeps it the
    // one the reader looks for.
    if (split >= 0) {
        const QString memo = exchange::TFandData::MemoFileNameOf(dir.filePath(QStringLiteral("X.DAT")));
        WriteInputBytes(memo, memoFile.constData(), memoFile.size());
    }
    return Guarded([&] {
        using namespace exchange;
        TFandData file(dir.path(), QStringLiteral("X.DAT"), true);
        // Every kind once: the record is the delete flag and 33 bytes.
        const auto add = [&file](std::unique_ptr<TFandField> field) { file.Fields().Add(std::move(field)); };
        // The offsets join without gaps: 8 bytes of text from 1, 5 for the fixed number from 9, 6
        // for the real from 14, 3 for the digits from 20, 6 for the date from 23, 1 flag at 29 and
        // 4 for the memo from 30. That makes 33, so changing one width moves every field after it.
        add(std::make_unique<TFandFieldA>(&file, QStringLiteral("Text"), 1, 8, true));
        add(std::make_unique<TFandFieldF>(&file, QStringLiteral("Pevne"), 9, 7, 2));
        add(std::make_unique<TFandFieldR>(&file, QStringLiteral("Realne"), 14));
        add(std::make_unique<TFandFieldN>(&file, QStringLiteral("Cislice"), 20, 5));
        add(std::make_unique<TFandFieldD>(&file, QStringLiteral("Datum"), 23, QString()));
        add(std::make_unique<TFandFieldB>(&file, QStringLiteral("Znak"), 29));
        add(std::make_unique<TFandFieldT>(&file, QStringLiteral("Poznamka"), 30, false));
        // The fields are added before the file is activated. Opening can also fail without an
        // exception, which is why Active() is asked before the walk.
        file.SetActive(true);
        if (!file.Active())
            return;
        int records = 0;
        for (file.First(); !file.Eof() && records < 4096; file.Next(), ++records) {
            for (int i = 0; i < file.Fields().Count(); ++i) {
                const TFandField* field = file.Fields().Items(i);
                (void)field->AsBoolean();
                (void)field->AsFloat();
                (void)field->AsString();
                // A whole number the field refuses is passed over here and the walk goes on. The
                // three reads above have no such catch, so a refusal there ends the walk.
                try {
                    (void)field->AsInteger();
                } catch (const EFileError&) {
                }
            }
            // Only the date class offers AsDateTime, hence the cast; a null result skips the read.
            if (auto* d = dynamic_cast<const TFandFieldD*>(file.Fields().FindField(QStringLiteral("Datum"))))
                (void)d->AsDateTime();
        }
    });
}

// Reads the input as a Paradox table, with a memo file after the same six-byte marker as in
// FuzzFandFile. It catches the two readers' own exceptions itself instead of using Guarded, so
// other kinds leave the target.
int FuzzParadoxTable(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QByteArray("\xFF\xFEMEMO", 6));
    const QByteArray table = split < 0 ? input : input.left(split);
    WriteInputBytes(dir.filePath(QStringLiteral("X.DB")), table.constData(), table.size());
    if (split >= 0) {
        const QByteArray memo = input.mid(split + 6);
        WriteInputBytes(dir.filePath(QStringLiteral("X.MB")), memo.constData(), memo.size());
    }
    // The maintenance's header check, then the reader, which checks every
    // length and offset itself whatever the header check said.
    try {
        // The header check gets the bytes in memory and not the file. Its refusal is caught on its
        // own, so the table reader below still runs on a header that was turned down.
        const admin::T_PxHeader header(table);
        (void)header.RecordCount();
    } catch (const admin::EInvalidHeader&) {
    }
    try {
        paradox::TParadoxTable reader(dir.filePath(QStringLiteral("X.DB")));
        // Next() is called before the first value is read, so the reader starts ahead of its first
        // record. The cap is tested first, so no record is fetched once 4096 have been read.
        for (int records = 0; records < 4096 && reader.Next(); ++records)
            for (int i = 0; i < int(reader.Fields().size()); ++i)
                (void)reader.Value(i);
    } catch (const paradox::EParadoxError&) {
    }
    return 0;
}

// Reads a FAND file whose field layout is part of the input: up to eight three-byte rows, an FF
// byte, the data and, after the marker, the memo. Fields may therefore overlap or lie beyond the
// record, which the fixed layout of FuzzFandFile cannot show.
int FuzzFandLayout(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype at = 0;
    struct TLayoutRow {
        quint8 kind, offset, size;
    };
    std::vector<TLayoutRow> rows;
    // Each row is kind, offset and size. The bytes 00 01 08 02 09 00 FF give a text field of 8 at
    // offset 1, a real at offset 9, and then the data. The length test comes first, so all three
    // bytes exist; one or two left over at the end become data.
    while (at + 3 <= input.size() && quint8(input.at(at)) != 0xFF && rows.size() < 8) {
        rows.push_back({quint8(input.at(at)), quint8(input.at(at + 1)), quint8(input.at(at + 2))});
        at += 3;
    }
    // FF ends the rows and so can never be a kind. After eight rows it may be missing: it is
    // skipped if present, otherwise the data starts at once.
    if (at < input.size() && quint8(input.at(at)) == 0xFF)
        ++at;
    const QByteArray rest = input.mid(at);
    const qsizetype split = rest.indexOf(QByteArray("\xFF\xFEMEMO", 6));
    const QByteArray dataFile = split < 0 ? rest : rest.left(split);
    WriteInputBytes(dir.filePath(QStringLiteral("L.DAT")), dataFile.constData(), dataFile.size());
    const QString memo = exchange::TFandData::MemoFileNameOf(dir.filePath(QStringLiteral("L.DAT")));
    // An input without the marker must be read with no memo file beside it, so one that may still
    // lie there is removed before the choice below.
    QFile::remove(memo);
    if (split >= 0) {
        const QByteArray memoFile = rest.mid(split + 6);
        WriteInputBytes(memo, memoFile.constData(), memoFile.size());
    }
    return Guarded([&] {
        using namespace exchange;
        // The last argument comes from the first row's kind, which also picks that field's class:
        // kind 1 gives true and a fixed number, kind 2 gives false and a real. With no rows it is
        // false.
        TFandData file(dir.path(), QStringLiteral("L.DAT"), !rows.empty() && rows.front().kind % 2 == 1);
        int n = 0;
        for (const TLayoutRow& r : rows) {
            const QString name = QStringLiteral("F%1").arg(++n);
            std::unique_ptr<TFandField> field;
            // The remainder maps every kind byte to one of seven classes, and default takes
            // remainder 6. New cases change the meaning of inputs already collected.
            switch (r.kind % 7) {
                case 0:
                    // Bit 8 of the kind is the text field's flag, independent of the remainder: 7
                    // and 14 both choose this class, but only 14 sets the flag. The memo field
                    // uses the bit the same way, with 6 clear and 13 set.
                    field = std::make_unique<TFandFieldA>(&file, name, r.offset, r.size, r.kind & 8);
                    break;
                case 1:
                    // Digits are kept to 0 to 18 and decimals to 0 to 4. The decimals follow from
                    // the kind, so kind 8 with size 19 gives 0 digits and 3 decimals: more
                    // decimals than digits can occur.
                    field = std::make_unique<TFandFieldF>(&file, name, r.offset, r.size % 19, r.kind % 5);
                    break;
                case 2:
                    field = std::make_unique<TFandFieldR>(&file, name, r.offset);
                    break;
                case 3:
                    field = std::make_unique<TFandFieldN>(&file, name, r.offset, r.size);
                    break;
                case 4:
                    field = std::make_unique<TFandFieldD>(&file, name, r.offset, QString());
                    break;
                case 5:
                    field = std::make_unique<TFandFieldB>(&file, name, r.offset);
                    break;
                default:
                    field = std::make_unique<TFandFieldT>(&file, name, r.offset, r.kind & 8);
                    break;
            }
            file.Fields().Add(std::move(field));
        }
        file.SetActive(true);
        if (!file.Active())
            return;
        int records = 0;
        for (file.First(); !file.Eof() && records < 4096; file.Next(), ++records)
            for (int i = 0; i < file.Fields().Count(); ++i) {
                const TFandField* field = file.Fields().Items(i);
                // The four reads share one try, so the first refusal skips the others for this
                // field, and the walk goes on with the next field.
                try {
                    (void)field->AsBoolean();
                    (void)field->AsFloat();
                    (void)field->AsString();
                    (void)field->AsInteger();
                } catch (const Exception&) {
                    // A value the reader refuses (a damaged field or memo).
                }
            }
    });
}

// Puts the same bytes in each place where a catalogue is written here, then opens them as both
// catalogue classes and through both company list readers. Each attempt has its own Guarded call
// whose result is dropped, so a refusal in one does not stop the rest.
int FuzzFandCatalog(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QDir root(dir.path());
    root.mkpath(QStringLiteral("DATAPRG"));
    root.mkpath(QStringLiteral("{GLOB}"));
    root.mkpath(QStringLiteral("{DATA}"));
    const char* bytes = reinterpret_cast<const char*>(data);
    const qsizetype length = qsizetype(size);
    WriteInputBytes(root.filePath(QStringLiteral("S.CAT")), bytes, length);
    WriteInputBytes(root.filePath(QStringLiteral("DATAPRG/FIRMY.000")), bytes, length);
    WriteInputBytes(root.filePath(QStringLiteral("FIRMY.000")), bytes, length);
    WriteInputBytes(root.filePath(QStringLiteral("{GLOB}/FIRMY.000")), bytes, length);
    // Both end years count, so ten years are written. The loops that open the catalogues below
    // cover the same range and must change with it.
    for (int year = 1998; year <= 2007; ++year)
        WriteInputBytes(root.filePath(exchange::TVormCatalog::CatalogFileOfYear(year)), bytes, length);
    // One walk serves both catalogue classes through their common base. A catalogue that does not
    // become active is left without a record being read.
    const auto walk = [&](exchange::TFandCatalog& catalog) {
        catalog.SetActive(true);
        if (!catalog.Active())
            return;
        int records = 0;
        for (catalog.First(); !catalog.Eof() && records < 4096; catalog.Next(), ++records) {
            // The entry's own table name is looked up again through LocateFile, so the search is
            // given a name the catalogue really holds.
            const QString table = catalog.EntryTable();
            (void)catalog.EntryDataDir(dir.path(), dir.path(), dir.path());
            (void)catalog.VormEntryPath(dir.path(), dir.path(), QStringLiteral("FIRMA"));
            (void)catalog.LocateFile(table);
        }
        (void)catalog.AddressDataPath();
    };
    Guarded([&] {
        exchange::TPelorn5xCatalog catalog(dir.path(), 13);
        walk(catalog);
    });
    for (int year = 1998; year <= 2007; ++year)
        Guarded([&] {
            exchange::TVormCatalog catalog(dir.path(), year);
            walk(catalog);
        });
    Guarded([&] {
        exchange::TOldCompanyList list;
        QString path;
        (void)exchange::ReadPelornCompanyList(dir.path(), list, path);
    });
    for (int year = 1998; year <= 2007; ++year)
        Guarded([&] {
            exchange::TOldCompanyList list;
            QString path;
            (void)exchange::ReadVormCompanyList(dir.path(), year, list, path);
        });
    return 0;
}

// Runs the conversion helpers on plain text, line by line, with the first lines doubling as
// prefixes, markers and series. There is no file, no Prepare() and no catch, so an exception from
// a helper leaves the target.
int FuzzConversionText(const std::uint8_t* data, std::size_t size)
{
    using namespace exchange::conversion;
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Even an empty input gives one empty line. Further down, value() returns an empty string and
    // mid() a shorter list when lines are missing, so no count has to be checked.
    const QStringList lines = input.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        (void)SplitPersonName(line);
        (void)AccountNumberPart(line);
        (void)BankCodePart(line);
        (void)IsReceiptColumn(line);
        (void)IsExpenseColumn(line);
        // The copy is made once per line and not once per prefix, so whatever one call leaves in
        // it is what the next call gets. Each line meets at most four prefixes, each with and
        // without a slash: at most eight calls.
        QString text = line;
        for (const QString& prefix : lines.mid(0, 4)) {
            (void)ExtractPrefixedValue(prefix, text);
            (void)ExtractPrefixedValue(prefix + QLatin1Char('/'), text);
        }
        // The money journal's designations against the first lines as series.
        (void)SplitVormJournalDesignation(line, VormJournalAgenda(line), lines.mid(0, 4), lines.mid(1, 4),
                                          lines.mid(0, 4), {}, line.size() % 2 == 0);
        (void)MaritalStatusCode(line, lines.value(0));
        // The DOS edition's symbols and designations, split by markers and
        // series taken from the first lines.
        TConversionPrefixes prefixes;
        // The two markers are the first two lines, so those lines are also split by themselves.
        prefixes.PrefVS = lines.value(0);
        prefixes.PrefKS = lines.value(1);
        (void)SplitDosSymbols(line, prefixes);
        (void)PadDocumentNumber(line);
        for (const bool slash : {false, true})
            (void)SplitDosDesignation(line, slash, lines.mid(0, 4));
    }
    // The payroll cards' memos: the children's columns and the surnames.
    QString memo = input;
    // The memo helpers see the text with both kinds of line end. A CR LF already in the input
    // becomes CR CR LF in the second form.
    memo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    for (const QString& text : {input, memo}) {
        (void)ChildrenOfMemo(text);
        (void)SurnamesOfMemo(text);
    }
    return 0;
}

// Reads one archive twice: entry by entry through the archive functions, then as a backup. The
// first part's result is dropped, so the backup check runs even for a file the archive functions
// refused.
int FuzzBackupArchive(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QString zip = dir.filePath(QStringLiteral("zaloha.zip"));
    WriteInputBytes(zip, reinterpret_cast<const char*>(data), qsizetype(size));
    Guarded([&] {
        for (const archive::ZipEntryInfo& entry : archive::ZipEntries(zip)) {
            // Caught for each entry, so one damaged entry does not hide those after it or the
            // comment read at the end.
            try {
                (void)archive::ReadZipEntry(zip, entry.name, 1024 * 1024);
            } catch (const archive::ArchiveError&) {
            }
        }
        (void)archive::ZipComment(zip);
    });
    return Guarded([&] {
        // Load() comes first because the two questions after it are about the loaded content; both
        // are asked whatever the first answers.
        admin::TZalohaObsah obsah;
        obsah.Load(zip);
        (void)obsah.CanRestore();
        (void)obsah.RefusalText();
    });
}

// Unpacks the input as an update archive, with the data and program roots both placed under the
// input folder.
int FuzzUpdateArchive(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QString zip = dir.filePath(QStringLiteral("aktualizace.zip"));
    WriteInputBytes(zip, reinterpret_cast<const char*>(data), qsizetype(size));
    data::TGUpdateTables tables;
    admin::TUpdateContext ctx(tables, admin::TUpdateFolders::UnderRoot(dir.filePath(QStringLiteral("data")),
                                                                       dir.filePath(QStringLiteral("prog"))));
    // Messages are switched off in the context before unpacking starts.
    ctx.ShowMessages = false;
    return Guarded([&] { (void)admin::UnpackUpdateZip(ctx, zip); });
}

// Uses the same bytes as the forms, lists and program catalogues and runs each through loading and
// comparing. The three parts share one set of tables but are guarded apart, so a refusal in one
// leaves the others to run.
int FuzzUpdateCatalogue(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    // The closing slash is needed, because the catalogue names are appended to this string
    // directly.
    const QString source = dir.filePath(QStringLiteral("zdroj/"));
    for (const char* name : {admin::kFormsCatalogue, admin::kListsCatalogue, admin::kProgramCatalogue})
        WriteInputBytes(source + QString::fromLatin1(name), reinterpret_cast<const char*>(data), qsizetype(size));
    data::TGUpdateTables tables;
    const admin::TUpdateFolders folders =
        admin::TUpdateFolders::UnderRoot(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("prog")));
    // The comparisons take a stop flag; here it is constant and false, so nothing asks them to end
    // early.
    const bool stop = false;
    // Order matters: the server side is loaded, then the local side, and the comparison works on
    // what both left in the tables. The program catalogue below has no local load; its comparison
    // is given the folders instead.
    Guarded([&] {
        admin::LoadServerFormCatalogue(tables, source);
        admin::ReloadLocalFormCatalogue(tables, folders);
        admin::CompareFormCatalogues(tables, 2008, stop, true, true);
    });
    Guarded([&] {
        admin::LoadServerListCatalogue(tables, source);
        admin::ReloadLocalListCatalogue(tables, folders);
        admin::CompareListCatalogues(tables, stop);
    });
    return Guarded([&] {
        admin::LoadServerProgramCatalogue(tables, source);
        admin::CompareProgramCatalogue(tables, folders, stop);
    });
}

// Splits the input as CSV, maps its header to a table with one column of each listed type, and
// stores every value as text. Nothing is written to disk.
int FuzzCsvFile(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const QString text =
        exchange::csv::DecodeCsvBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // A table of every field type the import writes; the header maps
    // columns to it by label and every value is stored as the run would.
    dataset::TMemTable table;
    const std::pair<const char*, dataset::TFieldType> defs[] = {
        {"Text", dataset::TFieldType::ftString},  {"Cislo", dataset::TFieldType::ftInteger},
        {"Castka", dataset::TFieldType::ftFloat}, {"Ano", dataset::TFieldType::ftBoolean},
        {"Datum", dataset::TFieldType::ftDate},   {"Kdy", dataset::TFieldType::ftDateTime},
        {"Cas", dataset::TFieldType::ftTime},     {"Pozn", dataset::TFieldType::ftMemo}};
    // Only the string column gets a length, 20; the other types are defined with 0.
    for (const auto& [name, type] : defs)
        table.AddFieldDef(QString::fromLatin1(name), type, type == dataset::TFieldType::ftString ? 20 : 0);
    table.Open();
    // The text is split under two dialects, semicolon with double quotes and tab with apostrophes.
    // The header is split anew for each, so the mapping has to be built inside this loop.
    for (const auto& [separator, delimiter] : {std::pair{u';', u'"'}, std::pair{u'\t', u'\''}}) {
        const QStringList records = exchange::csv::SplitCsvRecords(text, separator, delimiter);
        QStringList values;
        exchange::csv::SplitCsvLine(separator, delimiter, records.value(0), values);
        std::vector<exchange::csv::TImportPair> columns = exchange::csv::BuildImportMapping(table, values);
        // Record 0 is the header, so data starts at 1 and at most 255 records are stored. With no
        // records at all, value(0) above supplies an empty header.
        for (qsizetype r = 1; r < records.size() && r < 256; ++r) {
            exchange::csv::SplitCsvLine(separator, delimiter, records[r], values);
            table.Append();
            // Both bounds are needed because a record may have fewer or more values than the
            // header: missing values leave their fields unset, surplus ones are ignored.
            for (size_t c = 0; c < columns.size() && qsizetype(c) < values.size(); ++c) {
                // A null Field marks a header column without a matching table column.
                if (!columns[c].Field)
                    continue;
                // A value the field refuses does not end the record: the field is still read back
                // as export text, and the next column follows.
                try {
                    exchange::csv::SetFieldFromText(columns[c].Field, values[qsizetype(c)]);
                } catch (const dataset::EDatabaseError&) {
                }
                (void)exchange::csv::FieldExportText(columns[c].Field);
            }
            // The record is dropped instead of posted, so the rows of one input do not pile up in
            // the table.
            table.Cancel();
        }
    }
    return 0;
}

// Merges two fixed keys into the input taken as an existing ini file, working on bytes in memory.
// Nothing is caught here, so an exception from the merge leaves the target.
int FuzzDatevIni(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    const QByteArray existing(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray merged = exchange::datev::MergeDatevIniKeys(
        existing, {{QStringLiteral("INFO"), QStringLiteral("Name"), QStringLiteral("Účetní kancelář")},
                   {QStringLiteral("FB-BW"), QStringLiteral("Delimiter"), QStringLiteral("59")}});
    // The merged file merged again changes nothing.
    (void)exchange::datev::MergeDatevIniKeys(merged, {});
    return 0;
}

// Opens one XML file as both an invoice and an order document and reads each listed document
// through both. A file refused on opening ends the input; a value that does not convert costs only
// the read it occurs in.
int FuzzInvoiceXml(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    const QString path = dir.filePath(QStringLiteral("Faktura.xml"));
    // If the file could not be written there is nothing to read, so the input ends here.
    if (!WriteInputBytes(path, reinterpret_cast<const char*>(data), qsizetype(size)))
        return 0;
    using namespace invoicing::xml;
    std::unique_ptr<TInvoiceXMLWriter> invoices;
    std::unique_ptr<TOrderXMLWriter> orders;
    try {
        invoices = TInvoiceXMLWriter::CreateFromFile(path);
        orders = TOrderXMLWriter::CreateFromFile(path);
    } catch (const EXmlDocumentError&) {
        return 0;  // refused with its message
    }
    QString vendor, product, version;
    // This read and the two listings stand outside any try, so once a file has been opened they
    // are expected to finish without an exception.
    invoices->ReadSourceInfo(vendor, product, version);
    QList<TDocumentEntry> list;
    invoices->ListDocuments(list);
    QList<TDocumentEntry> orderList;
    orders->ListDocuments(orderList);
    // Both readers must find the same number of documents in the same file. The loop below relies
    // on it, as it indexes the order list with positions counted from the invoice list.
    if (orderList.size() != list.size())
        __builtin_trap();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A value that does not convert fails that document only.
        try {
            (void)invoices->ReadInvoiceHeader(list[i].Document);
        } catch (const EXmlValueError&) {
        }
        // Each read has its own try, so an invoice header that fails still leaves the order header
        // and the rows of the same document to be read.
        try {
            (void)orders->ReadOrderHeader(orderList[i].Document);
        } catch (const EXmlValueError&) {
        }
        try {
            std::vector<TDocumentRow> rows;
            invoices->ReadRows(list[i].Document, rows);
        } catch (const EXmlValueError&) {
        }
    }
    return 0;
}

// Reads the input as one of four warehouse files. The first byte picks the layout and the record
// reader that belongs to it; the bytes after it are the file.
int FuzzWarehouseFand(const std::uint8_t* data, std::size_t size)
{
    Prepare();
    QTemporaryDir& dir = InputFolder();
    // A first byte of 6 gives kind 2, the movement types. An empty input takes kind 0 with an
    // empty file, and data[0] is not touched.
    const int kind = size > 0 ? data[0] % 4 : 0;
    const char* rest = reinterpret_cast<const char*>(size > 0 ? data + 1 : data);
    const qsizetype restSize = size > 0 ? qsizetype(size - 1) : 0;
    WriteInputBytes(dir.filePath(QStringLiteral("S.000")), rest, restSize);
    return Guarded([&] {
        using namespace exchange;
        TFandData file(dir.path(), QStringLiteral("S.000"), true);
        // These four helpers only shorten the layouts below; each adds one field to the file, and
        // the fixed numbers have no decimals.
        const auto text = [&file](const char16_t* name, int offset, int width) {
            file.Fields().Add(std::make_unique<TFandFieldA>(&file, QString::fromUtf16(name), offset, width, false));
        };
        const auto real = [&file](const char16_t* name, int offset) {
            file.Fields().Add(std::make_unique<TFandFieldR>(&file, QString::fromUtf16(name), offset));
        };
        const auto fixed = [&file](const char16_t* name, int offset, int digits) {
            file.Fields().Add(std::make_unique<TFandFieldF>(&file, QString::fromUtf16(name), offset, digits, 0));
        };
        const auto flag = [&file](const char16_t* name, int offset) {
            file.Fields().Add(std::make_unique<TFandFieldB>(&file, QString::fromUtf16(name), offset));
        };
        // The layouts of the four warehouse files, each after the delete flag.
        switch (kind) {
            case 0:  // the older version's price list
                // Each offset is the previous one plus the field's width: a real takes 6 bytes, a
                // flag 1, a fixed number of 2 digits 1 byte and one of 3 digits 2. So 118 is
                // followed by 120, and the last real fills 130 to 135.
                text(u"Číslo", 1, 15), text(u"Název", 16, 30), text(u"Jednotka", 46, 3), text(u"SazbaDPH", 49, 2);
                text(u"Typ_Zásoby", 51, 1), text(u"Dodavatel", 52, 8), real(u"Množství", 60),
                    text(u"ČárovýKód", 66, 13);
                text(u"Klasif", 79, 5), real(u"NákupCena", 84), real(u"ProCena", 90), real(u"SkladCena", 96);
                real(u"CenaNa_Pok", 102), fixed(u"ZaoCenPokl", 108, 2), flag(u"ZaoUp_Pokl", 109);
                fixed(u"ZaoCenProd", 110, 2), real(u"MinimMnož", 111), flag(u"ZaoUp_Prod", 117);
                fixed(u"ZárukaMěs", 118, 3), text(u"Dod_Číslo", 120, 10), real(u"JednHmot", 130);
                break;
            case 1:  // a stock file of the other product
                text(u"Cislo", 1, 10), text(u"Nazev", 11, 30), text(u"Klasifikace", 41, 5), real(u"NakCena", 46);
                real(u"ProdCena", 52), real(u"MinMnoz", 58), text(u"Jednotka", 64, 3), real(u"Mnozstvi", 67);
                real(u"JednCena", 73), real(u"SazbaDPH", 79), text(u"KodDPH", 85, 1);
                break;
            case 2:  // the older version's movement types
                text(u"Pohyb", 1, 5), text(u"Název", 6, 30), flag(u"Příjem", 36), flag(u"Převod", 37);
                text(u"ÚčetMD", 38, 6), text(u"ÚčetD", 44, 6), flag(u"Poč_Stav", 50);
                break;
            default:  // the older version's warehouses
                text(u"Sklad", 1, 5), text(u"Název", 6, 30);
                break;
        }
        file.SetActive(true);
        if (!file.Active())
            return;
        // Exactly one of the four readers is made, after the file has opened and its fields are
        // known. The walk tells the kind by which pointer is set. They are declared after the
        // file, so they are destroyed before it.
        std::unique_ptr<warehouse::TSVormStockReader> vorm;
        std::unique_ptr<warehouse::TSDosPriceListReader> dos;
        std::unique_ptr<warehouse::TSDosTypyPohybuReader> types;
        std::unique_ptr<warehouse::TSDosSkladyReader> sklady;
        if (kind == 0)
            dos = std::make_unique<warehouse::TSDosPriceListReader>(file);
        else if (kind == 1)
            vorm = std::make_unique<warehouse::TSVormStockReader>(file);
        else if (kind == 2)
            types = std::make_unique<warehouse::TSDosTypyPohybuReader>(file);
        else
            sklady = std::make_unique<warehouse::TSDosSkladyReader>(file);
        int records = 0;
        for (file.First(); !file.Eof() && records < 4096; file.Next(), ++records) {
            if (dos) {
                const warehouse::TSCenikImport r = dos->Read(QStringLiteral("00001"));
                // Two rules of the price list reader: the quantity is not negative, and a zero
                // quantity carries no stock price. A quantity of 0 with a price of 5 stops the
                // process.
                if (r.Mnozstvi < 0 || (r.Mnozstvi == 0 && r.SkladovaCena != 0))
                    __builtin_trap();
            } else if (vorm) {
                const warehouse::TSCenikImport r = vorm->Read(QStringLiteral("00001"), QStringLiteral("Z"));
                // For the other product the item code must not begin with 0, besides the quantity
                // not being negative.
                if (r.Mnozstvi < 0 || r.PolozkaSkladu.startsWith(QLatin1Char('0')))
                    __builtin_trap();
            } else if (types) {
                (void)types->Read();
            } else {
                // The warehouse code comes straight from the input, so the folder check meets
                // whatever text the field can hold.
                const warehouse::TSSkladImport s = sklady->Read();
                (void)warehouse::IsSafeFolderCode(s.Sklad);
            }
        }
    });
}

}  // namespace pelorn::fuzz
