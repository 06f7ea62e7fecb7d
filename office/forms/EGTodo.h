#pragma once

#include "data/QGTodos.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace pelorn::office {

// The to-do dialog: "Úkol", "Dokončit do data" (may stay empty), "Popis",
// "Dokončeno". Esc cancels, Ctrl+Enter confirms; a cancel after anything was
// entered asks first.
class TfmGTodo : public QDialog {
    Q_OBJECT
public:
    explicit TfmGTodo(QWidget* parent = nullptr);

    // Fills the fields from the row (an invalid due date leaves the date empty).
    void SetRow(const data::TTodoRow& row);
    // The row with the fields' values (an empty date: no due date).
    data::TTodoRow Row(const data::TTodoRow& base = {}) const;
    // Any field differs from its state when the dialog was filled.
    bool Entered() const;

    void reject() override;

    QLineEdit* edUkol;
    QDateEdit* edDatum;
    QPlainTextEdit* edPopis;
    QCheckBox* cbDokonceno;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    data::TTodoRow m_filled;
};

// NewTodoDialog: the dialog captioned "Nový úkol"; the entered row, or none
// when cancelled.
std::optional<data::TTodoRow> NewTodoDialog(QWidget* parent);
// EditTodoDialog: "Úprava úkolu" filled from the row; true when confirmed
// with a change, the row then holding the new values.
bool EditTodoDialog(QWidget* parent, data::TTodoRow& row);

}  // namespace pelorn::office
