/*
 * Gives the report model its lookups and its ways of growing, and spells its kinds for the XML.
 * AddBand and Add append a default element, set its type and name, and return a reference for the
 * caller to fill in. Neither looks whether the name is taken, so a caller that needs unique names
 * asks NameTaken first. The lookups walk the bands in order and return the first match as a
 * pointer into the deques.
 */
#include "reports/engine/QqrModel.h"

#include <algorithm>

namespace pelorn::reports::qr {

TQrComponent& TQrBand::Add(TQrComponentType type, const QString& name)
{
    TQrComponent& c = Components.emplace_back();
    c.Type = type;
    c.Name = name;
    return c;
}

double TQrBand::ComponentsBottom() const
{
    // Starting from 0 keeps the result from going negative when components lie above the band's
    // top. An enabled one at Top 2 with Height 5 and a disabled one at Top 10 give 7.
    double bottom = 0;
    for (const TQrComponent& c : Components)
        if (c.Enabled)
            bottom = std::max(bottom, c.Top + c.Height);
    return bottom;
}

TQrBand& TQrReport::AddBand(TQrBandType type, const QString& name)
{
    TQrBand& b = Bands.emplace_back();
    b.Type = type;
    b.Name = name;
    return b;
}

TQrBand* TQrReport::FindBand(const QString& name)
{
    for (TQrBand& b : Bands)
        if (b.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

TQrComponent* TQrReport::FindComponent(const QString& name)
{
    for (TQrBand& b : Bands)
        for (TQrComponent& c : b.Components)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

// Checks the kind of the first match only: when that one is of another kind the result is null,
// and no later component of the same name is tried.
TQrComponent* TQrReport::FindComponent(const QString& name, TQrComponentType type)
{
    TQrComponent* c = FindComponent(name);
    return c && c->Type == type ? c : nullptr;
}

// Compares addresses, not contents, so the argument must be the element in this report; a copy of
// it finds no band.
TQrBand* TQrReport::BandOf(const TQrComponent& component)
{
    for (TQrBand& b : Bands)
        for (const TQrComponent& c : b.Components)
            if (&c == &component)
                return &b;
    return nullptr;
}

TQrBand* TQrReport::FirstBand(TQrBandType type)
{
    for (TQrBand& b : Bands)
        if (b.Type == type)
            return &b;
    return nullptr;
}

// The cast lets both overloads share one search, which only reads; the return type makes the
// result const again.
const TQrBand* TQrReport::FirstBand(TQrBandType type) const { return const_cast<TQrReport*>(this)->FirstBand(type); }

// Bands and components share one set of names, so a component cannot take the name of a band
// either.
bool TQrReport::NameTaken(const QString& name) const
{
    for (const TQrBand& b : Bands) {
        if (b.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const TQrComponent& c : b.Components)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// These words are part of the file format: QqrXml.cpp writes them and matches them when reading,
// so a changed word makes saved templates unreadable.
QString BandTypeName(TQrBandType type)
{
    switch (type) {
        case TQrBandType::Title:
            return QStringLiteral("title");
        case TQrBandType::PageHeader:
            return QStringLiteral("pageheader");
        case TQrBandType::ColumnHeader:
            return QStringLiteral("columnheader");
        case TQrBandType::Detail:
            return QStringLiteral("detail");
        case TQrBandType::SubDetail:
            return QStringLiteral("subdetail");
        case TQrBandType::SubDetailHeader:
            return QStringLiteral("subdetailheader");
        case TQrBandType::GroupHeader:
            return QStringLiteral("groupheader");
        case TQrBandType::GroupFooter:
            return QStringLiteral("groupfooter");
        case TQrBandType::Summary:
            return QStringLiteral("summary");
        case TQrBandType::PageFooter:
            return QStringLiteral("pagefooter");
        case TQrBandType::Child:
            return QStringLiteral("child");
    }
    return {};
}

QString ComponentTypeName(TQrComponentType type)
{
    switch (type) {
        case TQrComponentType::Label:
            return QStringLiteral("label");
        case TQrComponentType::DataField:
            return QStringLiteral("field");
        case TQrComponentType::Expression:
            return QStringLiteral("expression");
        case TQrComponentType::Image:
            return QStringLiteral("image");
        case TQrComponentType::HLine:
            return QStringLiteral("hline");
        case TQrComponentType::VLine:
            return QStringLiteral("vline");
        case TQrComponentType::Rectangle:
            return QStringLiteral("rectangle");
    }
    return {};
}

}  // namespace pelorn::reports::qr
