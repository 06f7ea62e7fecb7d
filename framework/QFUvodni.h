#pragma once

#include "framework/QFAbsUvodni.h"

namespace pelorn::shell {

// The program's splash window: the picture at the top-left corner, no
// frames, the progress bar 32 pixels from the left and 293 from the top,
// 188 × 6 pixels. Created with CreateForm<TfmUvodni>(), shown, advanced by the
// start-up and freed (FreeForm) when the start-up ends, also when it fails.
class TfmUvodni : public TfmAbsUvodni {
    Q_OBJECT
public:
    // The number of progress steps of the start-up.
    static constexpr int kStartupSteps = 11;

    explicit TfmUvodni(QWidget* parent = nullptr);

protected:
    void ArrangeFrame() override;
};

}  // namespace pelorn::shell
