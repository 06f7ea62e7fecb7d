#pragma once

#include <QByteArray>
#include <QString>

#include <deque>

// The model of a report template: the page, the bands in their order and
// the components of every band, all in millimetres and points. Templates
// are read from and written to the program's own XML format (QqrXml.h),
// or built in memory by the generator (QqrAutoReport.h). The program finds
// bands and components by name after loading and changes them.
//
// Bands and components live in deques: references to them stay valid while
// more are added, so the generator can hold one while it adds the next.
namespace pelorn::reports::qr {

enum class TQrBandType {
    Title,
    PageHeader,
    ColumnHeader,
    Detail,
    SubDetail,
    SubDetailHeader,  // printed before the rows of its sub-detail (Parent)
    GroupHeader,
    GroupFooter,  // the footer of the group header named by Parent
    Summary,
    PageFooter,
    Child,  // printed right after the band named by Parent
};

enum class TQrComponentType { Label, DataField, Expression, Image, HLine, VLine, Rectangle };

enum class TQrAlignment { Left, Center, Right };

struct TQrFont {
    QString Name = QStringLiteral("Arial");
    double Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TQrFont&) const = default;
};

struct TQrComponent {
    TQrComponentType Type = TQrComponentType::Label;
    QString Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;  // mm within the band
    TQrFont Font;
    TQrAlignment Alignment = TQrAlignment::Left;
    bool Transparent = true;
    bool AutoSize = false;     // the width follows the text
    bool AutoStretch = false;  // the height follows the wrapped text, and the band grows
    bool WordWrap = false;
    bool Enabled = true;
    QString Caption;         // label
    QString DataSet, Field;  // data field
    QString Expression;      // expression
    QString Mask;            // data field and expression: display format
    bool ResetAfterPrint = false;
    QByteArray Picture;     // image: the picture file's bytes (a hook loads them)
    double PenWidth = 0.2;  // lines and rectangles, mm
    bool operator==(const TQrComponent&) const = default;

    bool IsText() const
    {
        return Type == TQrComponentType::Label || Type == TQrComponentType::DataField ||
               Type == TQrComponentType::Expression;
    }
};

struct TQrBand {
    TQrBandType Type = TQrBandType::Detail;
    QString Name;
    double Height = 5;  // mm
    bool Enabled = true;
    QString PrintCondition;  // a logical expression; empty prints always
    bool NewPage = false;    // group header: starts a new page
    QString Expression;      // group header: the grouping expression
    QString DataSet;         // sub-detail: its dataset
    QString Parent;          // child, sub-detail header, group footer: the band it belongs to
    std::deque<TQrComponent> Components;
    bool operator==(const TQrBand&) const = default;

    TQrComponent& Add(TQrComponentType type, const QString& name);
    // The lowest bottom of its enabled components (0 without any).
    double ComponentsBottom() const;
};

enum class TQrOrientation { Portrait, Landscape };

struct TQrPageSetup {
    double Width = 210, Height = 297;  // the paper as it stands in portrait, mm
    TQrOrientation Orientation = TQrOrientation::Portrait;
    double Left = 10, Top = 10, Right = 10, Bottom = 10;
    bool operator==(const TQrPageSetup&) const = default;

    double PageWidth() const { return Orientation == TQrOrientation::Landscape ? Height : Width; }
    double PageHeight() const { return Orientation == TQrOrientation::Landscape ? Width : Height; }
    double UsableWidth() const { return PageWidth() - Left - Right; }
    double UsableHeight() const { return PageHeight() - Top - Bottom; }
};

// The most columns a template's detail bands may stand in.
inline constexpr int kMaxTemplateColumns = 10;

class TQrReport {
public:
    QString Title;
    QString DataSet;  // the master dataset; empty: the report walks no rows
    // The detail bands stand side by side in this many columns of equal
    // width (a sheet of labels), filled left to right and then down.
    int Columns = 1;
    TQrFont Font;
    TQrPageSetup Page;
    std::deque<TQrBand> Bands;
    bool operator==(const TQrReport&) const = default;

    TQrBand& AddBand(TQrBandType type, const QString& name);

    // Typed lookups by name (case-insensitive, as the template's names are
    // written by hand): null for a missing name or another kind, and the
    // caller skips it.
    TQrBand* FindBand(const QString& name);
    TQrComponent* FindComponent(const QString& name);
    TQrComponent* FindComponent(const QString& name, TQrComponentType type);
    TQrBand* BandOf(const TQrComponent& component);
    // The first band of the type (the first detail band, say); null if none.
    TQrBand* FirstBand(TQrBandType type);
    const TQrBand* FirstBand(TQrBandType type) const;
    bool NameTaken(const QString& name) const;
};

// The names of the kinds as the XML writes them.
QString BandTypeName(TQrBandType type);
QString ComponentTypeName(TQrComponentType type);

}  // namespace pelorn::reports::qr
