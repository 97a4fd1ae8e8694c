#include "private_postgres.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

extern char** environ;

namespace urbis::reports::testing {

namespace {

// Runs the cluster script with its arguments as they are (no shell between);
// its exit status, or -1 when it could not be run.
int RunScript(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"bash", URBIS_PRIVATE_POSTGRES});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Its output (the socket folder) is known already; its errors show.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "bash", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::unique_ptr<TPrivatePostgres>& Cluster() {
    static std::unique_ptr<TPrivatePostgres> cluster;
    return cluster;
}

// Stops the cluster when the test program ends.
class TStopper : public ::testing::Environment {
public:
    void TearDown() override {
        if (Cluster()) Cluster()->Stop();
    }
};
[[maybe_unused]] const auto* const kStopper = ::testing::AddGlobalTestEnvironment(new TStopper);

}  // namespace

std::string UriEncode(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

const std::string& TPrivatePostgres::Password() {
    static const std::string password = "p@ss:w/rd %+?#&'ä";
    return password;
}

TPrivatePostgres* TPrivatePostgres::Get(std::string& why) {
    static std::string failure;
    if (Cluster()) return Cluster().get();
    if (!failure.empty()) {
        why = failure;
        return nullptr;
    }
    auto cluster = std::make_unique<TPrivatePostgres>();
    cluster->m_folder =
        (std::filesystem::temp_directory_path() / ("urbis-pg-" + std::to_string(std::random_device{}()))).string();
    int status = RunScript({"start", cluster->m_folder, Password()});
    if (status == 0) {
        Cluster() = std::move(cluster);
        return Cluster().get();
    }
    if (status != 77) RunScript({"stop", cluster->m_folder});
    if (status == 77) {
        failure = "PostgreSQL is not installed (no initdb/pg_ctl): the PostgreSQL store is not tested";
    } else {
        failure = "the private PostgreSQL cluster did not start";
        ADD_FAILURE() << failure;
    }
    why = failure;
    return nullptr;
}

std::string TPrivatePostgres::Address(const std::string& database, const std::string* password) const {
    std::string address = "postgresql://urbis";
    if (password) address += ":" + UriEncode(*password);
    return address + "@/" + database + "?host=" + UriEncode(m_folder);
}

bool TPrivatePostgres::Execute(const std::string& database, const std::string& sql) const {
    static int connections = 0;
    const QString name = QStringLiteral("urbis-test-sql-%1").arg(connections++);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QString::fromStdString(m_folder));
        db.setDatabaseName(QString::fromStdString(database));
        db.setUserName(QStringLiteral("urbis"));
        db.setPassword(QString::fromStdString(Password()));
        if (db.open()) {
            QSqlQuery query(db);
            done = query.exec(QString::fromStdString(sql));
            EXPECT_TRUE(done) << sql << ": " << query.lastError().text().toStdString();
        } else {
            ADD_FAILURE() << "cannot connect to the test cluster: " << db.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

std::string TPrivatePostgres::NewDatabase() {
    std::string name = "reports_" + std::to_string(++m_databases);
    Execute("postgres", "CREATE DATABASE " + name);
    return name;
}

void TPrivatePostgres::Restart() {
    EXPECT_EQ(RunScript({"restart", m_folder}), 0);
}

void TPrivatePostgres::Stop() {
    RunScript({"stop", m_folder});
}

}  // namespace urbis::reports::testing
