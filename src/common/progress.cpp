/*
 * Shows on standard error how far a long run has come. The mode and whether standard error is a
 * terminal settle at construction if anything is shown. Step then prints a line when the
 * percentage or the step text has changed, and Finish closes a rewritten line so that other output
 * starts on its own.
 */
#include "common/progress.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "common/command_line.h"

namespace urbis {

void TProgress::AddOptions(TCommandLine& commandLine) {
    commandLine.Flag({QStringLiteral("progress")},
                     QCoreApplication::translate("CommandLine", "показывать ход работы и вне терминала"));
    commandLine.Flag({QStringLiteral("no-progress")},
                     QCoreApplication::translate("CommandLine", "не показывать ход работы"));
}

TProgress::TMode TProgress::ModeOf(const TCommandLine& commandLine) {
    // Tested first, so --no-progress wins when both are given.
    if (commandLine.Has(QStringLiteral("no-progress"))) return TMode::Hidden;
    if (commandLine.Has(QStringLiteral("progress"))) return TMode::Shown;
    return TMode::Auto;
}

TProgress::TProgress(QString program, TMode mode) : TProgress(std::move(program), mode, isatty(STDERR_FILENO) == 1) {}

TProgress::TProgress(QString program, TMode mode, bool terminal)
    : m_program(std::move(program)), m_shown(mode == TMode::Shown || (mode == TMode::Auto && terminal)), m_terminal(terminal) {}

// Leaves the cursor on a fresh line even when the caller never calls Finish.
TProgress::~TProgress() { Finish(); }

void TProgress::Step(const QString& step, double fraction) {
    if (!m_shown) return;
    const int percent = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    // Elapsed time alone prints nothing; the initial -1 lets a first step at 0 % through.
    if (percent == m_lastPercent && step == m_lastStep) return;
    m_lastPercent = percent;
    m_lastStep = step;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // The step text is filled in last, so a "%1" in it is not taken for a placeholder.
    const QString line = QStringLiteral("%1: %2 % [%3 s] %4")
                             .arg(m_program)
                             .arg(percent, 3)
                             .arg(seconds, 6, 'f', 1)
                             .arg(step);
    if (m_terminal) {
        // The same line, rewritten: back to its start, the line, the rest of the old one cleared.
        PrintError(QLatin1Char('\r') + line + QStringLiteral("\x1b[K"));
        m_lineOpen = true;
    } else {
        PrintError(line + QLatin1Char('\n'));
    }
}

void TProgress::Finish() {
    if (!m_lineOpen) return;
    PrintError(QStringLiteral("\n"));
    m_lineOpen = false;
}

}  // namespace urbis
