/*
 * Runs the registered benchmarks inside a Qt application that draws off screen unless told
 * otherwise. Application, fonts and silent dialogs are in place before the first benchmark, and
 * the server is stopped after the last.
 */
#include "CatalogGenerator.h"
#include "core/Dialogs.h"
#include "shell/MainLayout.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Benchmarks must never wait for a person: every dialog is answered at once.
class SilentDialogs final : public qh::Dialogs {
public:
    void Message(QWidget*, const QString&, const QString&, Icon) override {}
    bool Question(QWidget*, const QString&, const QString&, Default) override { return false; }
    QString InputBox(QWidget*, const QString&, const QString&) override { return QString(); }
    int RunModal(QDialog&) override { return 0; }
    void Beep() override {}
    void SetClipboardText(const QString&) override {}
    void OpenTextViewer(const QString&, std::function<void(const QString&)>) override {}
};

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform while QApplication is constructed, so this comes first; a value
    // already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    qh::InstallFontSubstitutes();
    SilentDialogs dialogs;
    qh::SetDialogs(&dialogs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qh::bench::StopBenchServer();
    // dialogs lives on this stack, so its pointer is withdrawn before it goes.
    qh::SetDialogs(nullptr);
    return 0;
}
