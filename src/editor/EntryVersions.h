#pragma once

namespace qh {

struct AppState;
struct MainUi;
class EntrySaver;
class EntryView;

// „Versionen…“ in the menu "Datei" and F9: the versions of the entry on display in their
// dialog, read anew each time; in the mode "work" one of them restored through the normal save.
class EntryVersions {
public:
    EntryVersions(MainUi& ui, AppState& state, EntryView& view, EntrySaver& saver, bool work)
        : mUi(ui), mState(state), mView(view), mSaver(saver), mWork(work) {}

    // Opens the dialog for the entry on display; nothing when none is.
    void Open();

private:
    MainUi& mUi;
    AppState& mState;
    EntryView& mView;
    EntrySaver& mSaver;
    bool mWork;
};

} // namespace qh
