#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QPlainTextEdit;

namespace qh {

// The text of a plain-text box that is kept hidden. Filling a box builds a document with a
// block for every line, which for a long text costs more than making the text; nobody sees a
// hidden box, so its text goes in only when the box is shown.
class DeferredBoxText : public QObject {
public:
    // Lives as long as the box.
    explicit DeferredBoxText(QPlainTextEdit* box);

    // Empties the box and drops a text still waiting for it.
    void Clear();
    // Gives the box its text: at once while it is visible, else when it is shown.
    void SetText(const QString& text);
    // The same with the text of a file written with a final CR LF (which is not part of the
    // text), read only when the box is shown: nothing is kept meanwhile.
    void SetFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPendingText();

    QPlainTextEdit* mBox;
    QString mPending;
    QString mPendingFile;
    bool mWaiting = false;
};

} // namespace qh
