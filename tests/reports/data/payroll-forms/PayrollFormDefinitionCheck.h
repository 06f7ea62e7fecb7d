#pragma once

// The shipped definitions against the payroll forms' texts: every value a
// form writes is a field of its definition (a row rule's further rows in
// their continuation section), written as the field's kind writes it, and
// the fields the file names one by one stand in the order written.
#include "forms-official/data/QTskpData.h"
#include "forms-official/data/QTskpDef.h"

#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace pelorn::reports::payroll_forms::test {

// The shipped definitions, laid once into a folder of the test run.
inline const QString& ShippedPayrollDefinitions()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto d = std::make_unique<QTemporaryDir>();
        const forms_official::TTskpSeedResult seeded = forms_official::SeedTskpDefinitions(d->path());
        EXPECT_TRUE(seeded.Errors.isEmpty()) << seeded.Errors.join(u'\n').toStdString();
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

// Checks Text against its definition; Written collects the names of the
// fields a text filled (for the check that every field is written).
inline void ExpectNamedByDefinition(const QString& text, QSet<QString>* written = nullptr)
{
    using namespace forms_official;
    TTskpDataText data;
    QString error;
    ASSERT_TRUE(ParseTskpDataText(text, data, error)) << error.toStdString();
    SCOPED_TRACE(data.DefID().toStdString());
    TTskpDefinition def;
    ASSERT_TRUE(LoadTskpDefinition(ShippedPayrollDefinitions(), data.DefID(), def, error)) << error.toStdString();
    const TTskpDefinition shown = TskpDefinitionWithFallback(&def, def.DefID, data.Values);
    ASSERT_EQ(shown.Pages.size(), def.Pages.size()) << "values left to the other data";
    QHash<QString, int> place;
    for (size_t i = 0; i < shown.Fields.size(); ++i)
        place.insert(shown.Fields[i].Name, int(i));
    int last = -1;
    for (const TTskpValue& v : data.Values) {
        const TTskpFieldDef* field = shown.Field(v.Name);
        ASSERT_NE(field, nullptr) << v.Name.toStdString();
        EXPECT_FALSE(field->Label.isEmpty()) << v.Name.toStdString();
        EXPECT_EQ(TskpFieldText(*field, v.Value), v.Value) << v.Name.toStdString();
        if (written)
            written->insert(v.Name);
        if (field->FromRowRule)
            continue;
        EXPECT_GT(place.value(v.Name), last) << v.Name.toStdString() << " out of order";
        last = place.value(v.Name);
    }
}

}  // namespace pelorn::reports::payroll_forms::test
