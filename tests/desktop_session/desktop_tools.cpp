/*
 * Runs external programs and polls conditions against a steady-clock deadline, handing control to
 * the caller's callback between short waits so that an application on the same thread keeps
 * running.
 */
#include "desktop_tools.h"

#include <QProcess>

namespace quenby::testing {

std::optional<std::string> runTool(const std::vector<std::string>& argv,
                                   const std::function<void()>& whileWaiting,
                                   std::chrono::milliseconds limit) {
    QProcess tool;
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    tool.start(QString::fromStdString(argv[0]), arguments);
    if (!tool.waitForStarted(5000)) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!tool.waitForFinished(whileWaiting ? 5 : 100)) {
        // waitForFinished also returns false for a process that has already ended, which must not
        // be taken for a timeout.
        if (tool.state() == QProcess::NotRunning) break;
        if (std::chrono::steady_clock::now() > deadline) {
            tool.kill();
            tool.waitForFinished();
            return std::nullopt;
        }
        if (whileWaiting) whileWaiting();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
    return tool.readAllStandardOutput().toStdString();
}

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // done is asked before the clock, so a condition that already holds succeeds even with a limit
    // of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
    }
    return true;
}

}  // namespace quenby::testing
