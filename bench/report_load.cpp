// Load on the report server: many senders at once, each through the
// program's own sender. Prints what was delivered and, with --delivered F,
// writes the firm name of every report the server answered "OK" to, one a
// line, so a script can check each one is stored.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "feedback/report_form.h"
#include "feedback/report_sender.h"

// Reads its options as name and value pairs, then starts the sender threads, which draw report
// numbers from one shared counter until none are left. Each report is built, encoded and sent by
// the thread that drew its number, and the outcome goes into shared totals. Once all threads have
// joined, the totals are printed as one line of JSON and the delivered names are written out if a
// file was given.
int main(int argc, char** argv) {
    urbis::feedback::TReportServer server;
    int reports = 10000, senders = 50;
    std::string run = "load", deliveredFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--host") server.host = v;
        else if (a == "--port") server.port = std::stoi(v);
        else if (a == "--reports") reports = std::stoi(v);
        else if (a == "--senders") senders = std::stoi(v);
        else if (a == "--run") run = v;
        else if (a == "--delivered") deliveredFile = v;
        else {
            std::fprintf(stderr, "usage: urbis-report-load [--host H] [--port P] [--reports N] [--senders M] "
                                 "[--run NAME] [--delivered FILE]\n");
            return 2;
        }
    }
    server.connectTimeout = std::chrono::seconds(5);
    server.transferTimeout = std::chrono::seconds(30);
    std::atomic<int> next{0}, delivered{0}, failed{0};
    std::mutex mutex;
    std::vector<std::string> names;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&] {
            // The atomic increment hands each number to one thread only. Every thread stops on its
            // first number past the end, so 10,000 reports with 50 senders leave the counter at
            // 10,050.
            for (int i; (i = next++) < reports;) {
                urbis::feedback::TReportForm form;
                // The number tells the reports of a run apart, and the run name tells runs apart;
                // the quotes, ampersand and Cyrillic letters put the encoding to work.
                form.firmName = run + " " + std::to_string(i) + " «Кафе & бар»";
                form.comment = "строка 1\nстрока 2";
                form.reportId = urbis::feedback::NewReportId();
                std::string answer;
                int code = 0;
                if (urbis::feedback::SendReport(server, urbis::feedback::EncodeReportForm(form), answer, code)) {
                    ++delivered;
                    // The counters are atomic, but the vector is not, so appending needs the lock.
                    std::lock_guard lock(mutex);
                    names.push_back(form.firmName);
                } else {
                    ++failed;
                }
            }
        });
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"reports\": %d, \"senders\": %d, \"delivered\": %d, \"failed\": %d, \"seconds\": %.2f}\n", reports,
                senders, delivered.load(), failed.load(), seconds);
    if (!deliveredFile.empty()) {
        std::ofstream out(deliveredFile);
        // The names stand in the order their answers came in, not by number.
        for (const auto& name : names) out << name << '\n';
    }
    return 0;
}
