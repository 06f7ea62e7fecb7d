#pragma once

#include "framework/QFAbs.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace pelorn::shell {

// The behaviour of the splash window shown while the program starts: a
// frameless stay-on-top window with the program's picture, the version text
// ("verze " and the four-part version) and a thin progress bar that the
// start-up advances step by step (Progress()->setValue, StepIt).
//
// It is placed over the place where the main window will open: centred in
// the main window's rectangle stored in section "Main" of the last logged-on
// user's INI file (pulled onto the screen first), or centred on the screen
// when the main window never stored one. It never writes settings.
class TfmAbsUvodni : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmAbsUvodni(QWidget* parent = nullptr);

    QProgressBar* Progress() const { return m_progress; }
    QLabel* VersionLabel() const { return m_laVerze; }
    QLabel* Image() const { return m_image1; }
    // Advances the progress bar by one step (never beyond its maximum) and
    // repaints it at once.
    void StepIt();

    QString GetIniSection() override;
    int GetCenteredTop() override;
    int GetCenteredLeft() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    QString GetIniFileName() override;
    void LoadFormSettings() override;

protected:
    void FormCreate() override;
    // The picture at (3, 3); the outer frame 6 pixels larger than the
    // picture, the inner one 2 pixels smaller than the outer.
    virtual void ArrangeFrame();

    QFrame* m_bvOuter = nullptr;
    QFrame* m_bvInner = nullptr;
    QLabel* m_image1 = nullptr;
    QLabel* m_laVerze = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace pelorn::shell
