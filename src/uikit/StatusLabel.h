#pragma once

#include <QLabel>

namespace qh {

// The status line: its text word-wrapped over the lines its box has room for, never past the
// box, so it cannot run under the controls beside it. A text that needs more room ends in "…"
// on the last line, and its tooltip shows it whole.
class StatusLabel : public QLabel {
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // Whether `text` fits whole into the box at its present size and font.
    bool Fits(const QString& text) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qh
