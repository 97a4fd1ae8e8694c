// urbis-report-server: receives the program's error reports and shows them
// to the publisher.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bounded_server.h"
#include "common/command_line.h"
#include "report_server.h"


// Reads the options, settles the listening address and the publisher's password, then opens the
// store, sets up the routes and serves. Each check of the options returns before the store is
// opened, so a mistyped command touches no database. A helper thread waits for the stop signal and
// calls Stop, while Run keeps this thread until the server ends. Exceptions from opening the store
// or setting up the server become one line on stderr and status 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    urbis::InstallToolLanguage();
    urbis::TCommandLine commandLine(
        QStringLiteral("urbis-report-server"),
        QStringLiteral("--db FILE|postgresql://[USER@][HOST][:PORT]/DBNAME [--listen ADDR:PORT] [--password-file F]"),
        QCoreApplication::translate("ReportServer", "Принимает сообщения программы об ошибках и показывает их издателю.\n"
          "Без --password-file слушает только 127.0.0.1. Пароль PostgreSQL берётся из PGPASSWORD,\n"
          "PGPASSFILE или ~/.pgpass."));
    commandLine.Value({QStringLiteral("db")}, QStringLiteral("FILE|URL"), QCoreApplication::translate("ReportServer", "файл SQLite или адрес базы PostgreSQL"))
        .Value({QStringLiteral("listen")}, QStringLiteral("ADDR:PORT"), QCoreApplication::translate("ReportServer", "адрес и порт (по умолчанию 127.0.0.1:8080; порт 0 — любой свободный)"))
        .Value({QStringLiteral("password-file")}, QStringLiteral("F"), QCoreApplication::translate("ReportServer", "файл с паролем издателя (HTTP Basic, пользователь publisher)"));
    if (const int status = commandLine.Parse(argc, argv); status != urbis::kGoOn) return status;
    if (!commandLine.Positional().isEmpty())
        return commandLine.Mistake(QCoreApplication::translate("ReportServer", "лишний аргумент «%1»").arg(commandLine.Positional().first()));
    const std::string db = commandLine.Utf8(QStringLiteral("db"));
    const std::string listen = commandLine.Utf8(QStringLiteral("listen"), "127.0.0.1:8080");
    const std::string passwordFile = commandLine.Utf8(QStringLiteral("password-file"));
    if (db.empty()) return commandLine.Mistake(QCoreApplication::translate("ReportServer", "нужен --db"));
    // The last colon divides address and port, since an IPv6 address has colons of its own:
    // "[::1]:8080" gives "[::1]" and "8080".
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return commandLine.Mistake(QCoreApplication::translate("ReportServer", "--listen: нужно ADDR:PORT"));
    std::string host = listen.substr(0, colon);
    // The brackets only fence off the port, so Bind gets "::1" for "[::1]". A bare "[]" is left as
    // it stands.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    if (!commandLine.IntegerOf(QStringLiteral("--listen"), QString::fromStdString(listen.substr(colon + 1)), port, 0, 65535))
        return commandLine.Mistaken();

    // Unset means that Authorized lets every reader in, which is why the branch without a file
    // insists on 127.0.0.1.
    std::optional<std::string> password;
    if (!passwordFile.empty()) {
        std::ifstream file(passwordFile);
        std::string line;
        if (!file || !std::getline(file, line) || line.empty()) {
            std::fprintf(stderr, "urbis-report-server: no password in %s\n", passwordFile.c_str());
            return 1;
        }
        // getline drops only the "\n"; with CRLF line ends the "\r" would become part of the
        // password.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        password = line;
    } else if (host != "127.0.0.1") {
        // The host is compared as text, so "localhost" and "::1" are refused here as well.
        std::fprintf(stderr, "urbis-report-server: without --password-file only 127.0.0.1 may be listened on\n");
        return 1;
    }

    try {
        // Declared before the server and so destroyed after it: the routes keep a reference to the
        // store.
        auto store = urbis::reports::OpenReportStore(db);
        urbis::reports::TBoundedServer server;
        urbis::reports::SetUpReportServer(server, *store, password);

        // SIGINT and SIGTERM end the server cleanly: a thread waits for
        // them, as stopping is no work for a signal handler.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        int bound = server.Bind(host, port);
        if (bound < 0) {
            std::fprintf(stderr, "urbis-report-server: cannot listen on %s\n", listen.c_str());
            return 1;
        }
        // With port 0 the system picks the port, so the bound one is printed, not the one asked
        // for. The flush below matters when stdout is a pipe or a file, where the line would
        // otherwise stay in the buffer.
        std::printf("listening on %s:%d\n", host.c_str(), bound);
        std::fflush(stdout);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
        });
        server.Run();
        // Ended without a signal (a failure): wake the waiting thread.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // The thread uses the server and the signal set by reference, so it must end before they
        // leave scope; destroying a thread not yet joined would also terminate the program.
        stopper.join();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "urbis-report-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
