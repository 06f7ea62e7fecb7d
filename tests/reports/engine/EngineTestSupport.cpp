/*
 * Gives the report engine's tests a text measurer, filled in-memory tables, and ways to look at
 * laid-out pages and rendered images. Tables come back open and on their first record, ready for a
 * generator or a layout run. The measurer and the application object it needs are made on first
 * use and then shared by every later call.
 */
#include "tests/reports/engine/EngineTestSupport.h"

#include "reports/render/QqrRender.h"

#include <QGuiApplication>

namespace pelorn::reports::qr::test {

const TQrTextMeasurer& Measurer()
{
    // QGuiApplication keeps references to argc and argv, so these must live as long as the
    // application and are static.
    static int argc = 1;
    static char name[] = "pelorn_reports_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    // Constructed after the application exists, because Qt's font handling needs it.
    static TQtTextMeasurer measurer;
    return measurer;
}

std::unique_ptr<dataset::TMemTable> MakeTable(const QString& name, const std::vector<Column>& columns,
                                              const std::vector<std::vector<QVariant>>& rows)
{
    auto t = std::make_unique<dataset::TMemTable>();
    t->SetName(name);
    for (const Column& c : columns)
        t->AddFieldDef(c.Name, c.Type, c.Size);
    t->Open();
    for (const auto& row : rows) {
        t->Append();
        // A row shorter than the columns leaves its last fields unset; surplus values are ignored.
        for (size_t i = 0; i < columns.size() && i < row.size(); ++i)
            t->FieldByName(columns[i].Name)->SetValue(row[i]);
        t->Post();
    }
    t->First();
    return t;
}

QStringList LinesOf(const TQrPage& page) { return page.PlainText().split(QLatin1Char('\n')); }

std::vector<const TQrPageItem*> ItemsOf(const TQrPage& page, const QString& source)
{
    std::vector<const TQrPageItem*> out;
    for (const TQrPageItem& i : page.Items)
        if (i.Source == source)
            out.push_back(&i);
    return out;
}

double ImageDifference(const QImage& first, const QImage& second)
{
    const QImage image = first.convertToFormat(QImage::Format_RGB32);
    const QImage expected = second.convertToFormat(QImage::Format_RGB32);
    // The null check also keeps the division below from dividing by zero.
    if (image.size() != expected.size() || image.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        // A channel difference of 48 still counts as equal, 49 does not.
        for (int x = 0; x < image.width(); ++x)
            if (std::abs(qRed(a[x]) - qRed(b[x])) > 48 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 48 ||
                std::abs(qBlue(a[x]) - qBlue(b[x])) > 48)
                ++differing;
    }
    return double(differing) / (double(image.width()) * image.height());
}

}  // namespace pelorn::reports::qr::test
