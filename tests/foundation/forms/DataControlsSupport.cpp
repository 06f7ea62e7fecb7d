/*
 * Builds a small company table on disk for the control tests and drives the focused widget with
 * synthetic keys. The data object opens the database, fills it and puts an open table behind a
 * source that controls bind to. Its reading methods open a second table on the same database, so
 * they see posted rows and not a pending edit. The message box recorder is the installed handler
 * for as long as it lives and puts the former one back.
 */
#include "DataControlsSupport.h"

#include "FormsTestSupport.h"

#include "platform/db/TableDef.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace pelorn::test {

TFirmyData::TFirmyData(int count)
{
    EnsureApp();
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Firmy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Mesto"), db::FieldType::String, 20);
    b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Aktivni"), db::FieldType::Bool);
    b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::BlobMemo, 20);
    b.AddPrimaryKey({QStringLiteral("Klic")});
    b.AddIndexDesc(QStringLiteral("ixNazev"), {QStringLiteral("Nazev")}, db::ixMaintained | db::ixCaseInsensitive);
    m_db = std::make_unique<db::Database>(QStringLiteral("FORMS"));
    m_db->setPath(m_dir.filePath(QStringLiteral("forms.db")));
    db::DatabaseOptions o;
    o.create = true;
    m_db->setOptions(o);
    m_db->open();
    m_db->createTable(b.Finish());
    for (int n = 1; n <= count; ++n) {
        m_db->exec(QStringLiteral("insert into Firmy (Klic, Nazev, Mesto, Castka, Aktivni) values (?, ?, ?, ?, ?)"),
                   {n, QStringLiteral("Firma %1").arg(n), QStringLiteral("Mesto %1").arg(n), n * 10.0, n % 2 == 1});
    }
    m_table = std::make_unique<TFTable>(m_db.get());
    m_table->SetName(QStringLiteral("taFirmy"));
    m_table->SetTableName(QStringLiteral("Firmy"));
    m_table->SetConfirmUsrPost(false);
    m_table->SetConfirmUsrDelete(false);
    m_table->Open();
    m_source.SetDataSet(m_table.get());
}

TFirmyData::~TFirmyData()
{
    // The source lets go of the table before the table is destroyed, so controls bound to the
    // source never reach a dead dataset. The table in turn goes before the database it was opened
    // on.
    m_source.SetDataSet(nullptr);
    m_table.reset();
}

QVariant TFirmyData::Stored(int klic, const QString& field)
{
    dataset::TTable t(m_db.get());
    t.SetTableName(QStringLiteral("Firmy"));
    t.Open();
    const QVariant v = t.Lookup(QStringLiteral("Klic"), klic, field);
    t.Close();
    return v;
}

int TFirmyData::StoredCount()
{
    dataset::TTable t(m_db.get());
    t.SetTableName(QStringLiteral("Firmy"));
    t.Open();
    const int n = t.RecordCount();
    t.Close();
    return n;
}

TRecordingBoxes::TRecordingBoxes() { m_previous = SetMsgBoxHandler(this); }

TRecordingBoxes::~TRecordingBoxes() { SetMsgBoxHandler(m_previous); }

int TRecordingBoxes::Show(const QString&, const QString& text, int flags)
{
    Texts << text;
    return Answer ? Answer : MsgBoxDefaultButton(flags);
}

void ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

void Press(int key, Qt::KeyboardModifiers mods, const QString& text)
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
    (void)text;
}

void Type(const QString& text)
{
    // The focus is asked for again with each character, because the first one may open an editor
    // that takes it. "Ab" typed on a grid cell sends A to the grid and b to the new editor.
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return;
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
        } else {
            // Qt's codes for Latin-1 letter keys equal the upper-case code points: é becomes É,
            // 0xC9, and is sent as that key. Č is 0x10C and lies above 255, so it goes out as an
            // unknown key and only the text carries the letter.
            const char16_t upper = c.toUpper().unicode();
            const Qt::Key key = upper < 256 ? static_cast<Qt::Key>(upper) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
        }
    }
}

}  // namespace pelorn::test
