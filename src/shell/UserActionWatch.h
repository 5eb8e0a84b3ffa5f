#pragma once

#include <QObject>

namespace qh {

struct AppState;

// Sees the user's keys and clicks for the whole application, before any other part of the
// window does, and tells the open catalog: a server catalog whose connection broke connects
// again at the next action of the user, never by itself within the action that saw it break.
class UserActionWatch final : public QObject {
public:
    explicit UserActionWatch(AppState& state);
    ~UserActionWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& mState;
};

} // namespace qh
