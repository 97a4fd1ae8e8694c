// Progress of a long run on standard error. On a terminal one line is
// rewritten in place with a percentage; elsewhere (a log file, a pipe)
// nothing is shown unless asked for with --progress, and then each change
// is a line of its own, so that no carriage return lands in a file.
#pragma once

#include <QString>

#include <chrono>

namespace urbis {

class TCommandLine;

class TProgress {
public:
    enum class TMode { Auto, Shown, Hidden };
    // Adds --progress and --no-progress to a command line, and reads them.
    static void AddOptions(TCommandLine& commandLine);
    static TMode ModeOf(const TCommandLine& commandLine);

    // `program` begins each line ("urbis-citybuild").
    TProgress(QString program, TMode mode);
    TProgress(QString program, TMode mode, bool terminal);  // for tests
    ~TProgress();

    bool Shown() const { return m_shown; }
    // A step at `fraction` (0…1) of the whole; the same percentage and step
    // is not repeated.
    void Step(const QString& step, double fraction);
    // Ends the rewritten line (a terminal) before other output.
    void Finish();

private:
    QString m_program;
    bool m_shown, m_terminal;
    bool m_lineOpen = false;
    int m_lastPercent = -1;
    QString m_lastStep;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace urbis
