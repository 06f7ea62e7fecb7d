#pragma once

#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"

#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QWidget;

namespace pelorn::test {

// A company table in a fresh database of its own temporary folder:
//   Klic int32 (primary key), Nazev string(20), Mesto string(20),
//   Castka money, Aktivni bool, Poznamka memo; index ixNazev on Nazev.
// Rows 1..Count with Nazev "Firma n", Mesto "Mesto n", Castka n*10,
// Aktivni for odd n, no Poznamka. The TFTable over it is open, asks no
// confirmations and takes no record locks.
class TFirmyData {
public:
    explicit TFirmyData(int count = 5);
    ~TFirmyData();

    TFTable& Table() { return *m_table; }
    dataset::TDataSource& Source() { return m_source; }
    db::Database& Database() { return *m_db; }
    // The stored value of a field of row Klic, read straight from the file.
    QVariant Stored(int klic, const QString& field);
    int StoredCount();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<TFTable> m_table;
    dataset::TDataSource m_source;
};

// Answers every message box with its default button and keeps what it showed.
class TRecordingBoxes : public TMsgBoxHandler {
public:
    TRecordingBoxes();
    ~TRecordingBoxes() override;
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    QStringList Texts;
    int Answer = 0;  // 0: the box's default button

private:
    TMsgBoxHandler* m_previous;
};

// Shows a window on the offscreen platform and waits until it is active.
void ShowActive(QWidget* window);
// Sends a key press and release to the widget that has the focus.
void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString());
// Types text into the widget that has the focus, a key per character.
void Type(const QString& text);

}  // namespace pelorn::test
