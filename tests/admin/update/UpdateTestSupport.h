/*
 * Declares what the updater's tests share: a recorder that replaces message boxes, builders for
 * catalogue rows, and helpers that write and read whole files.
 */
#pragma once

#include "admin/update/QGUpdCatalog.h"
#include "foundation/FMsgBoxes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

namespace pelorn::admin::test {

// Records every message box and answers questions from a queue (IDNO when
// it is empty).
class RecordingBoxes : public TMsgBoxHandler {
public:
    // The recorder is active for exactly its own lifetime and then puts the earlier handler back.
    // Recorders that overlap must therefore be destroyed in reverse order of creation, or a
    // handler that is already gone would be installed again.
    RecordingBoxes() { m_previous = SetMsgBoxHandler(this); }
    ~RecordingBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}

    QStringList texts;
    // Taken from the front, so fill it in the order in which the boxes will appear.
    std::deque<int> answers;

private:
    TMsgBoxHandler* m_previous = nullptr;
};

// One line of the forms catalogue in the update's text format.
struct FormRow {
    // Only the id is required; the defaults describe version 1, valid from 1 January 2024 with no
    // end.
    FormRow(QString id, int verze_ = 1, QString od_ = QStringLiteral("01/01/2024"), QString doo_ = QString(),
            QString skupina_ = QStringLiteral("DPH"), QString varianty_ = QString(), int verzeRep_ = 1)
        : defId(std::move(id)),
          verze(verze_),
          od(std::move(od_)),
          doo(std::move(doo_)),
          skupina(std::move(skupina_)),
          varianty(std::move(varianty_)),
          verzeRep(verzeRep_)
    {
    }
    QString defId;
    int verze;
    QString od;
    QString doo;  // empty: open-ended
    QString skupina;
    QString varianty;
    int verzeRep;
    // Not a constructor parameter: set it on the finished row before calling Line.
    bool bezTisku = false;
    QString Line() const;
};
QString ListRow(int id, const QString& seznam, int version, const QString& platiOd = QStringLiteral("01/01/2024"));
QString PrgRow(const QString& updateName, const QString& programName, const QString& version, bool testMinor,
               const QString& path = QString());

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
// CR LF joined lines.
QByteArray Lines(const QStringList& lines);

}  // namespace pelorn::admin::test
