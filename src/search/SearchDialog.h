#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qh {

struct AppState;
struct StoreError;

struct MainUi;
class EntryView;

// "Suchen": finds every entry whose name, declaration, example or description holds a text,
// over all category tables, and jumps to a hit on a double-click or Enter.
class SearchDialog final : public QDialog {
    Q_OBJECT
public:
    SearchDialog(MainUi& ui, AppState& state, EntryView& view);
    ~SearchDialog() override;

    // The Click of "Suchen" (and Enter in the text box).
    void Search();
    // The double-click on the result list.
    void JumpToSelectedHit();
    // Shows the hit in that line of the result list and closes the dialog (Enter on the list).
    void JumpToHit(int row);
    bool IsSearching() const { return mSearching; }

    // Controls by their layout names.
    QLineEdit* txt = nullptr;
    std::array<QCheckBox*, 4> chk{};
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QListWidget* lb = nullptr;
    QLabel* lbl = nullptr;
    QFrame* frameCount = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblFound = nullptr;
    std::array<QLabel*, 4> lbl1{}; // members 0 and 3 only
    QPushButton* butSearch = nullptr;
    QPushButton* butCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildLayout();
    void CheckBoxClicked();
    // Hides the progress panel and sets its counters back to 0.
    void EndProgress();
    struct Run;
    // Searches one table's rows; false when the search was stopped meanwhile.
    bool SearchTable(Run& run, const QString& table);
    // Puts the table's hits, in the German order of their names, behind the pending lines.
    void AddTableHits(Run& run, const QString& table, const QString& category);
    void FlushHits(Run& run);
    void ShowSearchResult(const StoreError& readError);

    MainUi& mUi;
    AppState& mState;
    EntryView& mView;
    // Where each line of the result list was found, by its place in the list.
    struct HitRow {
        QString table;
        QString name;
    };
    std::vector<HitRow> mHitRows;
    int mSearchRun = 0; // a new search or the closing ends the running one
    bool mSearching = false;
    bool mClosed = false;
};

// The Click of "Suchen" in the main window's menu (and F3).
void OpenSearchDialog(MainUi& ui, AppState& state, EntryView& view);

} // namespace qh
