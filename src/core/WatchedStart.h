#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace qh {

// How a program started with StartWatched ended: not started at all (the system's error
// number), with an exit status, or by a signal.
struct ProgramEnd {
    int startError = 0; // errno of a program that could not be started, else 0
    int exitStatus = 0;
    int signal = 0;
    bool Succeeded() const { return startError == 0 && exitStatus == 0 && signal == 0; }
};

// Starts `program` (looked up in PATH) with `arguments`, never through a shell, in a session of
// its own, and does not wait for it: it goes on when this program ends, and a Ctrl+C in the
// terminal this program runs in does not reach it. `ended` runs on this thread, while `context`
// lives, once the program has ended, or at once when it could not be started.
void StartWatched(const QString& program, const QStringList& arguments, QObject* context,
                  std::function<void(const ProgramEnd&)> ended);

} // namespace qh
