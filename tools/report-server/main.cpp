// urbis-report-server: receives the program's error reports and shows them
// to the publisher.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "command_line.h"
#include "bounded_server.h"
#include "report_server.h"

namespace {

const char kUsage[] =
    "usage: urbis-report-server --db FILE|postgresql://[USER@][HOST][:PORT]/DBNAME [--listen ADDR:PORT]\n"
    "                           [--password-file F]\n"
    "  Without --password-file the server listens on 127.0.0.1 only.\n"
    "  The PostgreSQL password comes from PGPASSWORD, PGPASSFILE or ~/.pgpass.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = urbis::tools::StandardOptions(argc, argv, "urbis-report-server", kUsage); status >= 0) return status;
    std::string db, listen = "127.0.0.1:8080", passwordFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a != "--db" && a != "--listen" && a != "--password-file") return urbis::tools::UnknownOption("urbis-report-server", argv[i]);
        if (i + 1 >= argc) return Usage();
        if (a == "--db") db = argv[++i];
        else if (a == "--listen") listen = argv[++i];
        else passwordFile = argv[++i];
    }
    if (db.empty()) return Usage();
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return Usage();
    std::string host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    try {
        port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
        return Usage();
    }
    if (port < 0 || port > 65535) return Usage();

    std::optional<std::string> password;
    if (!passwordFile.empty()) {
        std::ifstream file(passwordFile);
        std::string line;
        if (!file || !std::getline(file, line) || line.empty()) {
            std::fprintf(stderr, "urbis-report-server: no password in %s\n", passwordFile.c_str());
            return 1;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        password = line;
    } else if (host != "127.0.0.1") {
        std::fprintf(stderr, "urbis-report-server: without --password-file only 127.0.0.1 may be listened on\n");
        return 1;
    }

    try {
        auto store = urbis::reports::OpenReportStore(db);
        urbis::reports::TBoundedServer server;
        urbis::reports::SetUpReportServer(server, *store, password);

        // SIGINT and SIGTERM end the server cleanly: a thread waits for
        // them, as stopping is no work for a signal handler.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        int bound = server.Bind(host, port);
        if (bound < 0) {
            std::fprintf(stderr, "urbis-report-server: cannot listen on %s\n", listen.c_str());
            return 1;
        }
        std::printf("listening on %s:%d\n", host.c_str(), bound);
        std::fflush(stdout);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&signals, &signal);
            server.Stop();
        });
        server.Run();
        // Ended without a signal (a failure): wake the waiting thread.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "urbis-report-server: %s\n", error.what());
        return 1;
    }
    return 0;
}
