#include "reports/engine/QqrExpr.h"
#include "reports/functions/QRepFunctions.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace pelorn::reports::functions {
namespace {

using namespace Qt::StringLiterals;
using qr::TQrFunctionLibrary;

const QString kEngineVendor = u"Pelorn"_s;
const QString kProgramVendor = u"Trelvik software"_s;

TEST(ReportFunctionRegistry, SecondRegistrationAddsNothingAndEngineNamesStay)
{
    auto& library = TQrFunctionLibrary::Instance();
    const qr::TQrFunctionEntry* engineIf = library.Find(QStringLiteral("IF"));
    ASSERT_NE(engineIf, nullptr);
    const QString engineVendor = engineIf->Vendor;

    RegisterProgramReportFunctions();
    const size_t afterFirst = library.Entries().size();
    RegisterProgramReportFunctions();
    EXPECT_EQ(library.Entries().size(), afterFirst);
    EXPECT_EQ(library.Find(QStringLiteral("if"))->Vendor, engineVendor);
}

// Every entry, the engine's and the program's: one per name, a category
// digit the function list knows and its category text, and the counts of
// arguments it takes matching the letters of its signature (a function
// taking two counts has the letters of one of them).
TEST(ReportFunctionRegistry, EveryEntryHasOneNameACategoryAndCountsMatchingItsSignature)
{
    RegisterProgramReportFunctions();
    QSet<QString> names;
    for (const qr::TQrFunctionEntry& e : TQrFunctionLibrary::Instance().Entries()) {
        if (e.Vendor != kEngineVendor && e.Vendor != kProgramVendor)
            continue;  // functions other tests of this program register
        SCOPED_TRACE(e.Name.toStdString());
        EXPECT_FALSE(names.contains(e.Name.toUpper()));
        names.insert(e.Name.toUpper());
        ASSERT_FALSE(e.Signature.isEmpty());
        const int digit = e.Signature.at(0).digitValue();
        EXPECT_TRUE(digit >= 1 && digit <= 7) << e.Signature.toStdString();
        EXPECT_FALSE(e.CategoryText.isEmpty());
        const int letters = int(e.Signature.size()) - 1;
        for (QChar letter : e.Signature.mid(1))
            EXPECT_TRUE(u"NSBVD"_s.contains(letter)) << e.Signature.toStdString();
        if (e.ArgumentCounts.empty())
            EXPECT_EQ(letters, 0) << "takes any count but declares arguments";
        else
            EXPECT_NE(std::find(e.ArgumentCounts.begin(), e.ArgumentCounts.end(), letters), e.ArgumentCounts.end())
                << e.Signature.toStdString();
        // A syntax line before the "|" and an explanation after it (a few
        // syntax lines name the function otherwise, as they always did).
        const qsizetype bar = e.Description.indexOf(u'|');
        EXPECT_GT(bar, 0) << e.Description.toStdString();
        EXPECT_FALSE(e.Description.mid(bar + 1).trimmed().isEmpty()) << e.Description.toStdString();
        EXPECT_TRUE(e.Create != nullptr);
    }
}

// The engine's own functions keep the engine's entry, with the category of
// their digit; those that ask the user, read the system or change a
// template at print time are not offered, whatever the program registers.
TEST(ReportFunctionRegistry, EngineFunctionsAreTheEnginesAndTheRefusedOnesAbsent)
{
    RegisterProgramReportFunctions();
    const auto& library = TQrFunctionLibrary::Instance();
    const struct {
        const char* names;
        const char16_t* category;
    } built[] = {
        {"IF TRUE FALSE ISNULL", u"Logické"},
        {"SUM COUNT MIN MAX AVERAGE", u"Statistické"},
        {"INT FRAC ABS SQRT DIV", u"Mat & trig"},
        {"DATE TIME DATEDIFF EXTRACTDAY EXTRACTMONTH EXTRACTYEAR DAYOFWEEK WEEKOFYEAR DAYSTRING MONTHSTRING CALCDATE "
         "REFORMATDATE PRINTDATE",
         u"Datum & čas"},
        {"RECORDCOUNT EOF FIELDLEN QUERYPARAM", u"Databáze"},
        {"PAGENUMBER PAGECOUNT COUNTER TYPEOF", u"Informační"},
        {"STR UPPER LOWER PRETTY COPY TRIM STRLEN PADLEFT PADRIGHT PADLEFTZERO INSERTSTR CHR MEMOLINE FORMATNUMERIC "
         "CURRENCY STRTOINT STRTONUM SETVAR GETVAR VAREXISTS DELETEVAR READINI",
         u"Jiné"},
    };
    for (const auto& group : built) {
        for (const QString& name : QString::fromLatin1(group.names).split(u' ')) {
            SCOPED_TRACE(name.toStdString());
            const qr::TQrFunctionEntry* e = library.Find(name.toLower());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Vendor, kEngineVendor);
            EXPECT_EQ(e->CategoryText, QString::fromUtf16(group.category));
        }
    }
    // The program's own functions that the engine registers carry the
    // program's category.
    for (const QString& name : {u"RepDatum"_s, u"IsEmpty"_s, u"IsNotEmpty"_s, u"NastavenaFirma"_s})
        EXPECT_EQ(library.Find(name)->CategoryText, u"Společné funkce programu"_s) << name.toStdString();
    const QStringList refused =
        u"OKBOX OKCANCELBOX YESNOBOX INPUTBOX READREGISTRY SETBOOLPROP SETINTPROP SETFLOATPROP "
        u"SETSTRPROP GETBOOLPROP GETINTPROP GETFLOATPROP GETSTRPROP SETCOLOR SETFONTCOLOR "
        u"SETFONTSIZE SETFONT SETFONTSTYLE BLACK RED YELLOW RGBCOLOR PIXELS NEWPAGE VERTPRINTPOS "
        u"ELEMENTEXISTS PROPEXISTS PAGEPRINTS GETCAPTION GROUPPRINTED"_s.split(u' ');
    for (const QString& name : refused)
        EXPECT_EQ(library.Find(name), nullptr) << name.toStdString();
}

}  // namespace
}  // namespace pelorn::reports::functions
