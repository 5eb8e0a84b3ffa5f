/*
 * Filters the events of the whole application and reports key presses, mouse presses, double
 * clicks and touches to the open catalog's store, without consuming them.
 */
#include "shell/UserActionWatch.h"

#include "catalogdb/Connection.h"
#include "core/AppState.h"

#include <QCoreApplication>
#include <QEvent>

namespace qh {

UserActionWatch::UserActionWatch(AppState& state) : mState(state) {
    QCoreApplication::instance()->installEventFilter(this);
}

UserActionWatch::~UserActionWatch() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool UserActionWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        // There is no connection before the catalog is opened or after the window has closed.
        if (mState.gConnection && mState.gConnection->store())
            mState.gConnection->store()->NoteUserAction();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qh
