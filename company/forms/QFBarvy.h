#pragma once

#include "framework/QFColors.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFormLayout;
class QPushButton;

namespace pelorn::shell {
class TfmAbs;
}

namespace pelorn::company {

// "Barva formuláře": the colour dialog of one window. "Používat &barvy
// programu" is the window's "RootColors" (its colour then follows the
// program's form colour); otherwise "Barva &formuláře ..." picks its own
// "clForm". OK applies the choice to the window and, while a user is logged
// on, writes the window's settings at once, so that the user's INI holds it.
class TfmBarvy : public QDialog {
    Q_OBJECT
public:
    // Set up for Form (not owned).
    explicit TfmBarvy(shell::TfmAbs* form, QWidget* parent = nullptr);
    ~TfmBarvy() override;

    bool RootColors() const;
    shell::TColor ColorForm() const { return m_colorForm; }

    QCheckBox* cbRootColors;
    QPushButton* btColorForm;
    QPushButton* btOK;
    QPushButton* btStorno;

    void accept() override;

protected:
    // A button that picks a colour into Value and shows it.
    QPushButton* AddColorButton(const char* name, const QString& caption, shell::TColor* value);
    // Writes the choice into the window.
    virtual void Apply();
    // The own colours are enabled only without the program's colours.
    virtual void UpdateControls();
    static void ShowColor(QPushButton* button, shell::TColor color);

    shell::TfmAbs* m_form;  // not owned
    QFormLayout* m_rows;
    shell::TColor m_colorForm;
};

// "Barvy formuláře": the colour dialog of one grid data window: besides the
// root colours and the form colour, its grid ("clGrid"), calculated fields
// ("clCalc"), lookup links ("clLkp") and marked rows ("clSel"), and whether
// the current row is highlighted.
class TfmBarvyDb : public TfmBarvy {
    Q_OBJECT
public:
    explicit TfmBarvyDb(shell::TfmAbs* form, QWidget* parent = nullptr);
    ~TfmBarvyDb() override;

    QCheckBox* cbHighlight;
    QPushButton* btColorGrid;
    QPushButton* btColorCalc;
    QPushButton* btColorLkp;
    QPushButton* btColorSel;

    shell::TColor ColorGrid() const { return m_colorGrid; }
    shell::TColor ColorCalc() const { return m_colorCalc; }
    shell::TColor ColorLkp() const { return m_colorLkp; }
    shell::TColor ColorSel() const { return m_colorSel; }

protected:
    void Apply() override;
    void UpdateControls() override;

private:
    shell::TColor m_colorGrid;
    shell::TColor m_colorCalc;
    shell::TColor m_colorLkp;
    shell::TColor m_colorSel;
};

// Opens the window's colour dialog modally: TfmBarvyDb for a grid data
// window, TfmBarvy for any other; true when it closed with OK.
bool ChangeFormColors(shell::TfmAbs& form);

// The four colours of the messages window.
struct TMessageColors {
    shell::TColor ErrorColor = 0;
    shell::TColor WarningColor = 0;
    shell::TColor TipColor = 0;
    shell::TColor InvalidColor = 0;
};

// "Změnit barvy": the colour dialog of the messages window, showing its
// four colours; OK hands them back.
class TfmBarvyMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfmBarvyMsg(const TMessageColors& colors, QWidget* parent = nullptr);
    ~TfmBarvyMsg() override;
    const TMessageColors& Colors() const { return m_colors; }

    QPushButton* btErrorColor;
    QPushButton* btWarningColor;
    QPushButton* btTipColor;
    QPushButton* btInvalidColor;
    QPushButton* btOK;
    QPushButton* btStorno;

private:
    TMessageColors m_colors;
};

// The messages window's colour dialog: created without owner, shown
// modally for the window's colours, freed. On OK every colour goes through
// Apply (the window's setters, which repaint only when a value changes);
// true then.
bool ChangeMessageColors(const TMessageColors& current, const std::function<void(const TMessageColors&)>& apply);

}  // namespace pelorn::company
