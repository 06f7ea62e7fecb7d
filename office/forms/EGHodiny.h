#pragma once

#include <QDialog>
#include <QTime>

class QTimeEdit;

namespace pelorn::office {

// "Zobrazení pracovní doby": the start and end of the working hours.
class TfmGPracovniHodiny : public QDialog {
    Q_OBJECT
public:
    explicit TfmGPracovniHodiny(QWidget* parent = nullptr);
    void SetHours(const QTime& from, const QTime& to);
    QTime From() const;
    QTime To() const;

    QTimeEdit* edFrom;
    QTimeEdit* edTo;
};

}  // namespace pelorn::office
