#pragma once

namespace qh {

struct AppState;

struct MainUi;
class EntryView;

// The two help pages fed from the table "_Log_".
class HelpPages {
public:
    HelpPages(MainUi& ui, AppState& state, EntryView& view) : mUi(ui), mState(state), mView(view) {}

    // "Hilfe Deklaration" (and F1): the first help page, its texts read anew.
    void OpenDeclarationHelp();
    // "Hilfe Debuggen" and "Hilfe Logging": the second help page.
    void OpenDebugHelp();
    void LoggingClicked();
    void BackClicked();
    void CopyDeclaration(int index);
    // A double-click in help box `index`; the debugging text leads to "SetDebugInfo".
    void TextDoubleClicked(int index);

private:
    MainUi& mUi;
    AppState& mState;
    EntryView& mView;
};

} // namespace qh
