/*
 * Turns a failed start of Qt's window system into a readable German message and a plain exit
 * status. NoDisplayReason looks at the environment alone and can be asked before Qt starts; the
 * guard then covers the start itself by swapping Qt's message handler. Handler and guard share the
 * two globals below, so only one guard may live at a time.
 */
#include "shell/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace qh {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Both are set by the guard's constructor; gHeld is null whenever no guard lives.
QtMessageHandler gPrevious = nullptr;
QList<HeldMessage>* gHeld = nullptr;

// With several variables set, the first filled one in this order is named: DISPLAY=:0 wins over
// WAYLAND_DISPLAY=wayland-0.
QString DisplayNamed() {
    const QString x = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!x.isEmpty())
        return QStringLiteral("DISPLAY=") + x;
    if (!wayland.isEmpty())
        return QStringLiteral("WAYLAND_DISPLAY=") + wayland;
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

// Ordinary messages are copied, category included, because the context is only good during the
// call. A fatal one ends the program here, before Qt gets to abort.
void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (gHeld)
            gHeld->append({type, QByteArray(context.category), text});
        return;
    }
    const QString message =
        QStringLiteral("quandor-hilfe: Das Fenster kann nicht erscheinen: der Bildschirm (") +
        DisplayNamed() +
        QStringLiteral(") lässt sich nicht öffnen, oder Qt fehlt das Modul dafür (Paket "
                       "qt6-qpa-plugins). Mit QT_DEBUG_PLUGINS=1 nennt Qt den Grund.\n");
    std::fputs(message.toLocal8Bit().constData(), stderr);
    // The held messages carry the plugin details the text above promises; the fatal message comes
    // last, as it did in time.
    if (qEnvironmentVariableIsSet("QT_DEBUG_PLUGINS") && gHeld) {
        for (const HeldMessage& held : std::as_const(*gHeld))
            std::fprintf(stderr, "%s\n", held.text.toLocal8Bit().constData());
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, which suits a half-built application; it need
    // not flush streams either, hence the fflush before it.
    std::_Exit(kNoWindowStatus);
}

} // namespace

// A variable that is set but empty counts as missing.
QString NoDisplayReason() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return QStringLiteral(
        "quandor-hilfe: Kein Bildschirm für das Fenster: weder DISPLAY noch WAYLAND_DISPLAY ist "
        "gesetzt. Das Programm braucht eine grafische Sitzung; ohne Bildschirm läuft es etwa mit "
        "xvfb-run -a quandor-hilfe.\n");
}

PlatformStartGuard::PlatformStartGuard() {
    // The list has to exist before the handler that fills it is installed.
    gHeld = new QList<HeldMessage>;
    gPrevious = qInstallMessageHandler(HoldOrEnd);
}

PlatformStartGuard::~PlatformStartGuard() {
    // The old handler returns first: qt_message_output goes through the installed one, which would
    // otherwise hold the messages again instead of showing them.
    qInstallMessageHandler(gPrevious);
    QList<HeldMessage> held = std::move(*gHeld);
    delete gHeld;
    gHeld = nullptr;
    for (const HeldMessage& message : held) {
        // File, line and function were not kept, so they are passed on as unknown.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (gPrevious)
            gPrevious(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}

} // namespace qh
