#pragma once

#include <QPointer>
#include <QString>

namespace qh {

struct AppState;

struct MainUi;
class DeferredBoxText;

// "History": every entry with the date and kind of its last change, sorted, written to
// History.txt in the program folder and opened in the desktop's text viewer.
class HistoryReport {
public:
    HistoryReport(MainUi& ui, AppState& state) : mUi(ui), mState(state) {}

    void Run();
    bool IsRunning() const { return mRunning; }
    QString ReportPath() const;

private:
    void ShowWaitingMode(bool on);
    // Replaces the old report with the new one; false (after telling the user) on failure, and
    // then the old report is still there as it was.
    bool ReplaceReportFile(const QString& path, const QString& text);

    MainUi& mUi;
    AppState& mState;
    int mRun = 0;
    bool mRunning = false;
    QPointer<DeferredBoxText> mReportBox; // the text of the hidden txtHistory
};

} // namespace qh
