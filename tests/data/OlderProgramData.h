#pragma once

// The program-wide data that a conversion of an older company reads, as the
// conversion's tests and benchmarks lay it: the general database in the old
// installation's folder with its tables (the layouts of the old files are
// rows of its import metadata), the VAT rates of 2008 when asked, the
// general data module, and the caller's handler of message boxes. Also the
// price list of a warehouse of the DOS edition, whose layout has
// fixed-point fields. Header only: the benchmarks use it without the tests'
// libraries.
#include "data/DataModG.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/fand/FandTestFiles.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QDate>
#include <QString>

#include <memory>

namespace pelorn::data::test {

class TOlderProgramData {
public:
    struct TOptions {
        // The general registers' tables (the VAT rates among them) besides
        // the import metadata.
        bool registers = true;
        // The VAT rates by date: only 19 and 9 from 2008.
        bool vatRates2008 = true;
        // The database file; empty: the program's local part in Folder.
        QString file;
        db::DatabaseOptions databaseOptions = db::Database::defaultOptions();
    };

    TOlderProgramData() = default;
    TOlderProgramData(const TOlderProgramData&) = delete;
    TOlderProgramData& operator=(const TOlderProgramData&) = delete;
    ~TOlderProgramData() { Close(); }

    // Opens the general database in Folder, makes its tables and the general
    // data module; Boxes (when given) answers the message boxes until Close.
    // False when a table could not be made.
    bool Open(const QString& folder, TMsgBoxHandler* boxes, const TOptions& options)
    {
        db::DatabaseOptions dbOptions = options.databaseOptions;
        dbOptions.create = true;
        m_general = std::make_unique<db::Database>(QStringLiteral("PelornGL"));
        m_general->setOptions(dbOptions);
        m_general->setPath(!options.file.isEmpty()
                               ? options.file
                               : db::storageFile(db::StoragePart::ProgramLocal, folder + QStringLiteral("/program")));
        m_general->open();
        if (!tables::MakeTablesG1(*m_general) || (options.registers && !tables::MakeTablesG2(*m_general)))
            return false;
        if (options.registers && options.vatRates2008) {
            const QString gdph = m_general->requireTable(QStringLiteral("GDPH.DB"));
            m_general->exec(db::SqlBuilder::remove(gdph));
            m_general->exec(db::SqlBuilder::insert(
                gdph,
                {QStringLiteral("DatumOd"), QStringLiteral("SazbaDPHz"), QStringLiteral("SazbaDPHs"),
                 QStringLiteral("ZkrDPHz"), QStringLiteral("ZkrDPHs"), QStringLiteral("ZkrDPH0")},
                {QDate(2008, 1, 1), 19.0, 9.0, QStringLiteral("19"), QStringLiteral("9"), QStringLiteral("0")}));
        }
        SetGeneralDatabases(m_general.get(), m_general.get());
        m_dmG = std::make_unique<TdmG>();
        if (boxes) {
            m_previousBoxes = SetMsgBoxHandler(boxes);
            m_boxesSet = true;
        }
        return true;
    }
    void Close()
    {
        if (m_boxesSet)
            SetMsgBoxHandler(m_previousBoxes);
        m_boxesSet = false;
        m_previousBoxes = nullptr;
        m_dmG.reset();
        if (m_general)
            SetGeneralDatabases(nullptr, nullptr);
        m_general.reset();
    }
    db::Database* General() const { return m_general.get(); }

    // One table of an old program's layouts ("Pelorn13", "Vorm2005" …) and
    // one field of it: offset from 1, kind, name, width of a text and
    // decimals of a fixed-point number.
    void DeclareTable(const QString& program, const QString& table)
    {
        m_general->exec(db::SqlBuilder::insert(
            m_general->requireTable(QStringLiteral("GZIETBLS.DB")),
            {QStringLiteral("Program"), QStringLiteral("LTable"), QStringLiteral("Indexed")}, {program, table, true}));
    }
    void DeclareField(const QString& program, const QString& table, int offset, const QString& typ, const QString& name,
                      int size, int l1 = 0)
    {
        m_general->exec(
            db::SqlBuilder::insert(m_general->requireTable(QStringLiteral("GZIEFLDS.DB")),
                                   {QStringLiteral("Program"), QStringLiteral("LTable"), QStringLiteral("Offset"),
                                    QStringLiteral("Typ"), QStringLiteral("Field"), QStringLiteral("Size"),
                                    QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("Coded")},
                                   {program, table, offset, typ, name, size, l1, 0, false}));
    }
    // The layout of a warehouse's price list of the DOS edition ("SCENIK",
    // read as version 13).
    void DeclareDosPriceList()
    {
        const struct {
            int offset;
            const char16_t *typ, *name;
            int size, l1;
        } fields[] = {
            {1, u"A", u"Číslo", 15, 0},       {16, u"A", u"Název", 30, 0},      {46, u"A", u"Jednotka", 3, 0},
            {49, u"A", u"SazbaDPH", 2, 0},    {51, u"A", u"Typ_Zásoby", 1, 0},  {52, u"A", u"Dodavatel", 8, 0},
            {60, u"R", u"Množství", 0, 0},    {66, u"A", u"ČárovýKód", 13, 0},  {79, u"A", u"Klasif", 5, 0},
            {84, u"R", u"NákupCena", 0, 0},   {90, u"R", u"ProCena", 0, 0},     {96, u"R", u"SkladCena", 0, 0},
            {102, u"R", u"CenaNa_Pok", 0, 0}, {108, u"F", u"ZaoCenPokl", 0, 2}, {109, u"B", u"ZaoUp_Pokl", 0, 0},
            {110, u"F", u"ZaoCenProd", 0, 2}, {111, u"R", u"MinimMnož", 0, 0},  {117, u"B", u"ZaoUp_Prod", 0, 0},
            {118, u"F", u"ZárukaMěs", 0, 3},  {120, u"A", u"Dod_Číslo", 10, 0}, {130, u"R", u"JednHmot", 0, 0},
        };
        const QString program = QStringLiteral("Pelorn13"), table = QStringLiteral("SCENIK");
        DeclareTable(program, table);
        for (const auto& f : fields)
            DeclareField(program, table, f.offset, QString::fromUtf16(f.typ), QString::fromUtf16(f.name), f.size, f.l1);
    }

private:
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<TdmG> m_dmG;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    bool m_boxesSet = false;
};

// One item of a DOS price list (the layout above): number, name, VAT rate
// code, quantity and stock price; the other fields as a small shop keeps
// them (unit "ks", goods, supplier "DOD1", purchase 10, sale 20, till 25,
// minimum 1, a warranty of 24 months, 0.5 kg).
inline QByteArray DosPriceListItem(const QByteArray& cislo, const QByteArray& nazev, const QByteArray& sazba,
                                   double mnozstvi, double skladCena)
{
    using namespace exchange::test;
    return QByteArray(1, '\0') + Text(cislo, 15) + Text(nazev, 30) + Text("ks", 3) + Text(sazba, 2) + Text("Z", 1) +
           Text("DOD1", 8) + Real48(mnozstvi) + Text("8590001", 13) + Text("K1", 5) + Real48(10) + Real48(20) +
           Real48(skladCena) + Real48(25) + Bytes({2}) + Bytes({1}) + Bytes({1}) + Real48(1) + Bytes({0}) +
           Bytes({0x00, 0x18}) + Text("X-1", 10) + Real48(0.5);
}

}  // namespace pelorn::data::test
