#include "admin/data/QGUdrzbaItem.h"
#include "admin/data/QGUdrzbaProtocol.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

struct ClassifyCase {
    int state, table, data, warnings, errors, critical;
    int icon;
    const char* shortText;
    const char* description;
    const char* hint;
    bool bad;
};

TEST(UdrzbaProtocol, ClassifiesEveryResult)
{
    const char* fix = "Opravte záznamy s chybou, zkontrolujte záznamy s varováním.";
    const char* failed = "Údržba skončila s chybou.";
    const ClassifyCase cases[] = {
        {0, 0, 0, 0, 0, 0, -1, "", "Údržba nebyla zahájena.", "", true},
        {1, 0, 0, 0, 0, 0, 4, " ...", "Údržba nebyla dokončena.", "", true},
        {2, 0, 0, 0, 0, 0, 1, "OK", "Údržba byla dokončena bez chyb.", "", false},
        {2, 0, 1, 3, 0, 0, 6, "Varování: 3", "Údržba byla dokončena, ale záznamy obsahují varování: 3.", fix, false},
        {2, 0, 3, 1, 2, 4, 0, "Kritické chyby: 4, chyby: 2, varování: 1",
         "Údržba byla dokončena, ale záznamy obsahují kritické chyby: 4, chyby: 2, varování: 1.", fix, true},
        {2, 1, 0, 0, 0, 0, 5, "Tabulky byly opraveny", "Údržba byla dokončena.", "Tabulky byly opraveny.", false},
        {2, 1, 2, 0, 2, 0, 0, "Tabulky byly opraveny, chyby: 2",
         "Údržba opravila tabulky, ale záznamy obsahují chyby: 2.", fix, true},
        {2, 0, 4, 0, 0, 0, 0, "Systémová chyba", failed, "Nastala systémová chyba v provádění programu.", true},
        {2, 1, 5, 0, 0, 0, 2, "Data nejsou dostupná", failed,
         "Data nejsou dostupná nebo jsou používána jiným programem.", true},
        {2, 2, 0, 0, 0, 0, 0, "Neopravitelné chyby", failed,
         "Tabulky obsahují neopravitelné chyby, použijte program Opravář dat nebo obnovte data ze zálohy.", true},
        {2, 3, 0, 0, 0, 0, 0, "Systémová chyba", failed, "Nastala systémová chyba v provádění programu.", true},
        {2, 4, 0, 0, 0, 0, 2, "Data nejsou dostupná", failed,
         "Data nejsou dostupná nebo jsou používána jiným programem.", true},
        {3, 0, 0, 0, 0, 0, 3, "Údržba byla přerušena", "Údržba byla přerušena.", "", true},
    };
    for (const ClassifyCase& c : cases) {
        const TUdrzbaResult r = ClassifyResult(c.state, c.table, c.data, c.warnings, c.errors, c.critical, true);
        const std::string where =
            std::to_string(c.state) + "/" + std::to_string(c.table) + "/" + std::to_string(c.data);
        EXPECT_EQ(r.Icon, c.icon) << where;
        EXPECT_EQ(r.ShortText, QString::fromUtf8(c.shortText)) << where;
        EXPECT_EQ(r.Description, QString::fromUtf8(c.description)) << where;
        EXPECT_EQ(r.Hint, QString::fromUtf8(c.hint)) << where;
        EXPECT_EQ(r.Bad, c.bad) << where;
    }
}

TEST(UdrzbaProtocol, WarningsLeaveTheCountsWhenNotReported)
{
    const TUdrzbaResult r = ClassifyResult(2, 0, 2, 5, 1, 0, false);
    EXPECT_EQ(r.ShortText, QStringLiteral("Chyby: 1"));
}

TEST(UdrzbaProtocol, OptionLinesArePaddedTo45Characters)
{
    EXPECT_EQ(ProtocolOptionLine(QStringLiteral("&komprimovat"), false),
              QStringLiteral("  komprimovat") + QString(34, u' ') + QStringLiteral(" ne"));
    EXPECT_EQ(ProtocolSeparator(), QString(41, u'-'));
}

TEST(UdrzbaProtocol, RtfKeepsTextColoursAndWeight)
{
    TUdrzbaProtocol p;
    p.Add(QStringLiteral("Protokol o údržbě dat"), TProtocolColor::Text, true);
    p.Add(QStringLiteral("    Chybí index {ixNazev} \\ Č"), TProtocolColor::Red);
    p.Add(QStringLiteral(" varování: 2"), TProtocolColor::Blue);
    p.Add(QStringLiteral("Údržba byla dokončena bez chyb."), TProtocolColor::Green, true);
    const QByteArray rtf = p.Rtf();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    for (char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_TRUE(rtf.contains("\\u250?"));  // "ú"
    const std::optional<TUdrzbaProtocol> back = TUdrzbaProtocol::FromRtf(rtf);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Lines(), p.Lines());
    EXPECT_FALSE(TUdrzbaProtocol::FromRtf("plain text").has_value());
}

TEST(UdrzbaProtocol, SavedUnderAFreeNameInTheWorkFolder)
{
    QTemporaryDir dir;
    TUdrzbaProtocol p;
    p.Add(QStringLiteral("řádek"));
    TUdrzbaFirmaItem item(1, QStringLiteral("Firma s.r.o. / pobočka"), QString(), QString());
    ASSERT_TRUE(SaveProtocol(item, p, dir.path()));
    const QString first = item.ProtocolFileName;
    EXPECT_TRUE(first.startsWith(dir.path() + QStringLiteral("/Protokol o udrzbe dat Firma s.r.o. ")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".RTF")));
    ASSERT_TRUE(SaveProtocol(item, p, dir.path()));
    EXPECT_NE(item.ProtocolFileName, first);
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), p.Rtf());
    EXPECT_FALSE(SaveProtocol(item, p, QStringLiteral("/proc/nelze")));
    EXPECT_TRUE(item.ProtocolFileName.isEmpty());
}

// A company item whose data phase runs three steps with warnings, errors
// and critical errors.
class StepsItem : public TUdrzbaFirmaItem {
public:
    StepsItem() : TUdrzbaFirmaItem(3, QStringLiteral("Pokusná firma"), QString(), QString()) {}

protected:
    void RunDataSteps() override
    {
        QStringList *w = nullptr, *e = nullptr, *c = nullptr;
        BeginStep(QStringLiteral("Kontrola dokladů"), w, e, c);
        w->append(QStringLiteral("Doklad 1 nemá text"));
        e->append(QStringLiteral("Doklad 2 nemá datum"));
        e->append(QStringLiteral("Doklad 3 nemá částku"));
        EndStep();
        BeginStep(QStringLiteral("Přepočet"), w, e, c);
        c->append(QStringLiteral("Tabulka nelze otevřít"));
        EndStep();
        BeginStep(QStringLiteral("Bez nálezu"), w, e, c);
        EndStep();
    }
};

TEST(UdrzbaProtocol, ProtocolOfARunWithWarningsErrorsAndCriticalErrors)
{
    UdrzbaEnvironment() = TUdrzbaEnvironment();
    UdrzbaEnvironment().OpenFirmaById = [](int, QString&) { return true; };
    StepsItem item;
    TUdrzbaProtocol protocol;
    TUdrzbaProtocolWriter writer(protocol);
    writer.Bind(item);
    TUdrzbaOptions o;
    o.RepairTables = true;
    o.CheckRecords = true;
    o.RemoveOrphans = true;
    item.Run(o);
    UdrzbaEnvironment() = TUdrzbaEnvironment();

    EXPECT_EQ(item.DataLevel, 3);
    EXPECT_EQ(item.WarningCount, 1);
    EXPECT_EQ(item.ErrorCount, 2);
    EXPECT_EQ(item.CriticalCount, 1);
    QStringList lines;
    for (const TProtocolLine& l : protocol.Lines())
        lines.append(l.Text);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Protokol o údržbě dat, ")));
    lines.removeFirst();
    const QString sep = ProtocolSeparator();
    const QStringList expected{
        QStringLiteral("Pokusná firma"),
        sep,
        QStringLiteral("Kontrola a oprava tabulek"),
        sep,
        QStringLiteral("Výpočty"),
        QStringLiteral("Kontrola dokladů"),
        QStringLiteral(" chyby: 2"),
        QStringLiteral("  1) Doklad 2 nemá datum"),
        QStringLiteral("  2) Doklad 3 nemá částku"),
        QStringLiteral(" varování: 1"),
        QStringLiteral("  1) Doklad 1 nemá text"),
        QStringLiteral("Přepočet"),
        QStringLiteral(" kritické chyby: 1"),
        QStringLiteral("  1) Tabulka nelze otevřít"),
        QStringLiteral("Bez nálezu"),
        sep,
        QStringLiteral("Konec protokolu"),
        QStringLiteral("Údržba byla dokončena, ale záznamy obsahují kritické chyby: 1, chyby: 2, varování: 1."),
        QStringLiteral("Opravte záznamy s chybou, zkontrolujte záznamy s varováním."),
        QStringLiteral("Nastavení"),
        ProtocolOptionLine(QStringLiteral("rekonstruovat poškozené"), true),
        ProtocolOptionLine(QStringLiteral("odstranit záznamy bez nadřízeného záznamu"), true),
        ProtocolOptionLine(QStringLiteral("komprimovat"), false),
        ProtocolOptionLine(QStringLiteral("zkontrolovat záznamy na chyby a varování"), true),
        ProtocolOptionLine(QStringLiteral("znovu zaúčtovat"), false),
        ProtocolOptionLine(QStringLiteral("zkrácený protokol"), false),
        QStringLiteral("Doba provádění: 00:00:00"),
        sep,
    };
    EXPECT_EQ(lines, expected);
    // Errors red, warnings blue, the bad result red and bold.
    const auto& l = protocol.Lines();
    EXPECT_EQ(l[7].Color, TProtocolColor::Red);
    EXPECT_EQ(l[10].Color, TProtocolColor::Blue);
    EXPECT_EQ(l[18].Color, TProtocolColor::Red);
    EXPECT_TRUE(l[18].Bold);
}

}  // namespace
}  // namespace pelorn::admin
