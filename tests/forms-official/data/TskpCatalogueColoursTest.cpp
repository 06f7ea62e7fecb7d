// The colours of the forms manager's rows from the local forms catalogue.
#include "data/QGUpdateTables.h"
#include "forms-official/data/QTskpManager.h"
#include "platform/dataset/TField.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;

// Numbers (decimal and hexadecimal) and colour names give the colour;
// anything else, zero and negative numbers give none; a catalogue row
// without a usable colour is left out.
TEST(TskpCatalogueColours, NamesNumbersAndTheCatalogue)
{
    struct Case {
        const char* text;
        int colour;
    };
    const Case cases[] = {
        {"255", 0x0000FF},
        {"$00FF00", 0x00FF00},
        {"0xC0C0C0", 0xC0C0C0},
        {"clRed", 0x0000FF},
        {" CLAQUA ", 0xFFFF00},
        {"clBlack", 0},
        {"0", 0},
        {"-5", 0},
        {"modrá", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TskpColourValue(QString::fromUtf8(c.text)), c.colour);
    }

    data::TGUpdateTables tables;
    dataset::TMemTable& defs = tables.mtLocalDefs;
    for (const auto& [defId, barva] : {std::pair{u"dz_07DPH5401_14"_s, u"clYellow"_s},
                                       std::pair{u"ni_05IntrastatOdesl"_s, u"x"_s}, std::pair{u"7"_s, u"12632256"_s}}) {
        defs.Append();
        defs.FieldByName(u"DefID"_s)->SetValue(defId);
        defs.FieldByName(u"Barva"_s)->SetValue(barva);
        defs.Post();
    }
    const QHash<QString, int> colours = TskpCatalogueColours(defs);
    EXPECT_EQ(colours, (QHash<QString, int>{{u"dz_07DPH5401_14"_s, 0x00FFFF}, {u"7"_s, 0xC0C0C0}}));
}

}  // namespace
}  // namespace pelorn::forms_official
