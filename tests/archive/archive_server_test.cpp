// The team archive on a real PostgreSQL server (the throwaway cluster scripts/test starts; its
// socket folder in ZV318_TEST_POSTGRES): downloads through the logger procedures kept once,
// several writers at once, the technicians' rights, the loggers kept offline and sent once,
// and no password in any message.

#include <QSqlDatabase>
#include <QSqlError>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <utility>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "archive/archive.h"
#include "archive/archive_keeper.h"
#include "archive/archive_server.h"
#include "archive/windows/archive_page.h"
#include "archive/windows/team_archive.h"
#include "loggers/logger_fixture.h"
#include "texts/user_settings.h"

namespace zv318::testing {
namespace {

std::string SocketFolder() {
    const char* dir = std::getenv("ZV318_TEST_POSTGRES");
    return dir ? dir : "";
}

std::string Encoded(const std::string& path) {
    std::string out;
    for (char ch : path) out += ch == '/' ? std::string("%2F") : std::string(1, ch);
    return out;
}

// A database of its own on the throwaway cluster, dropped at the end.
class ServerDatabase {
public:
    ServerDatabase() {
        static int serial = 0;
        name_ = "zv318_t" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        admin("postgres", "CREATE DATABASE " + name_);
    }
    ~ServerDatabase() { admin("postgres", "DROP DATABASE " + name_ + " WITH (FORCE)"); }
    // Runs statements as the cluster's superuser; the first error, empty when none.
    std::string admin(const std::string& database, const std::string& sql) const {
        std::string error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "zv318-test-admin");
            db.setHostName(QString::fromStdString(SocketFolder()));
            db.setUserName("zv318");
            db.setDatabaseName(QString::fromStdString(database));
            if (!db.open()) error = db.lastError().text().toStdString();
            QSqlQuery q(db);
            (void)q.exec("SET client_min_messages = warning");
            if (error.empty() && !q.exec(QString::fromStdString(sql)))
                error = q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("zv318-test-admin");
        return error;
    }
    std::string run(const std::string& sql) const { return admin(name_, sql); }
    // The server's own count, not the program's.
    int count(const std::string& table) const {
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "zv318-test-count");
            db.setHostName(QString::fromStdString(SocketFolder()));
            db.setUserName("zv318");
            db.setDatabaseName(QString::fromStdString(name_));
            QSqlQuery q(db);
            if (db.open() && q.exec(QString::fromStdString("SELECT COUNT(*) FROM " + table)) &&
                q.next())
                n = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("zv318-test-count");
        return n;
    }
    ArchiveLocation location(const std::filesystem::path& userFolder, const std::string& user = "zv318",
                             const std::string& folder = SocketFolder()) const {
        return ArchiveLocationFor("postgresql://" + user + "@" + Encoded(folder) + "/" + name_,
                                  userFolder);
    }
    ArchiveLocation initialised(const std::filesystem::path& userFolder) const {
        Archive owner;
        EXPECT_EQ(owner.Open(location(userFolder), Archive::Schema::Create), Archive::State::Ready)
            << owner.detail();
        return location(userFolder);
    }

private:
    std::string name_;
};

ArchiveFilter Filter(const std::string& name, const std::string& text = {}) {
    ArchiveFilter f;
    f.name = name;
    f.text = text;
    return f;
}

#define NEEDS_SERVER()                                                                        \
    if (SocketFolder().empty())                                                               \
    GTEST_SKIP() << "no PostgreSQL server for the test run (scripts/test starts one; "       \
                    "ZV318_TEST_POSTGRES names its socket folder)"

class archiveServer : public LoggerScenario {
protected:
    void SetUp() override { NEEDS_SERVER(); }
    void PutThreeLoggers() {
        ReceiveRadio({{0, SimLogger("ROOF", 3)}, {4, SimLogger("LOBBY", 150)}, {9, SimLogger("CELLAR", 0)}});
    }
};

TEST_F(archiveServer, DownloadsKeptOnceOnTheServerWhoseTablesOnlyInitMakes) {
    ServerDatabase db;
    // A technician's program never makes the tables: the owner runs init.
    Archive early;
    EXPECT_EQ(early.Open(db.location(folder.path)), Archive::State::Failed);
    EXPECT_EQ(early.notice(), kMessageArchiveNotInitialised);
    const ArchiveLocation where = db.initialised(folder.path);
    Archive again;  // init on a made archive changes nothing
    ASSERT_EQ(again.Open(where, Archive::Schema::Create), Archive::State::Ready);
    EXPECT_EQ(again.schemaVersion(), kArchiveSchemaVersion);

    PutThreeLoggers();
    {
        ArchiveKeeper keeper(where, feedback, language, InstrumentFactsOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        EXPECT_EQ(keeper.added(), 3);
        ASSERT_EQ(feedback.notices.size(), 2u);
        for (const std::string& n : feedback.notices) EXPECT_EQ(n.substr(0, 5), "E113\n") << n;
    }
    EXPECT_EQ(db.count("loggers"), 3);
    EXPECT_EQ(db.count("records"), 153);
    EXPECT_EQ(db.count("instruments"), 1);
    EXPECT_FALSE(std::filesystem::exists(where.file));  // nothing kept locally
    Archive archive;
    ASSERT_EQ(archive.Open(where), Archive::State::Ready);
    const std::vector<ArchivedLogger> list = archive.List(Filter("", "lob"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].slot, 4);
    EXPECT_EQ(list[0].belowThreshold, 49);
    EXPECT_EQ(archive.Bytes(list[0].id), ReadBytes(loggers() / "LOBBY.lograd"));
    EXPECT_EQ(archive.Records(list[0].id).at(61).powerText, "-46.1");
    EXPECT_EQ(archive.Delete({list[0].id}), 1);
    EXPECT_EQ(db.count("records"), 3);

    // A newer program's tables: read, never written.
    ASSERT_EQ(db.run("UPDATE archive_schema SET version = version + 1"), "");
    Archive newer;
    EXPECT_EQ(newer.Open(where), Archive::State::ReadOnly);
    EXPECT_EQ(newer.List().size(), 2u);
    EXPECT_FALSE(newer.Delete({1}));
}

TEST_F(archiveServer, TechniciansAddButDeleteOnlyWhenAllowed) {
    ServerDatabase db;
    (void)db.initialised(folder.path);
    // The README's grants.
    ASSERT_EQ(db.run("DROP ROLE IF EXISTS zv318_tech; CREATE ROLE zv318_tech LOGIN; "
                     "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO zv318_tech; "
                     "GRANT UPDATE (model, io_version, instrument_version, last_seen) "
                     "ON instruments TO zv318_tech"),
              "");
    PutThreeLoggers();
    {
        ArchiveKeeper keeper(db.location(folder.path, "zv318_tech"), feedback, language,
                             InstrumentFactsOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2}), LoggerOutcome::Done);
        ASSERT_EQ(procedures.SaveLoggers({2, 3}), LoggerOutcome::Done);  // the instrument again
        EXPECT_EQ(keeper.added(), 3);
        ASSERT_TRUE(keeper.archive());
        EXPECT_FALSE(keeper.archive()->Delete({1}));
    }
    EXPECT_EQ(db.count("loggers"), 3);
    ASSERT_EQ(db.run("GRANT DELETE ON loggers, records TO zv318_tech"), "");
    Archive tech;
    ASSERT_EQ(tech.Open(db.location(folder.path, "zv318_tech")), Archive::State::Ready);
    EXPECT_EQ(tech.Delete({1}), 1);
    EXPECT_EQ(db.count("loggers"), 2);
    (void)db.run("DROP OWNED BY zv318_tech; DROP ROLE zv318_tech");
}

TEST_F(archiveServer, SeveralWritersAtOnceLoseNothingAndStoreNothingTwice) {
    ServerDatabase db;
    const ArchiveLocation where = db.initialised(folder.path);
    // Four programs: each keeps 30 loggers of its own and the same 30 shared ones.
    auto keepMany = [&](const std::string& own) {
        Archive mine;
        ASSERT_EQ(mine.Open(where), Archive::State::Ready) << mine.detail();
        for (int k = 0; k < 30; ++k)
            for (const std::string& name : {own + std::to_string(k), "SHARED" + std::to_string(k)}) {
                const OpenLogger lg{"RADIO", name, "TV1", "01/02/2013", "10:20:30", "-50 dBm", {}, {}};
                ASSERT_TRUE(mine.Keep(LoggerFileText(lg), lg, std::nullopt)) << mine.detail();
            }
    };
    std::vector<std::thread> writers;
    for (const char* own : {"P", "Q", "R", "S"}) writers.emplace_back(keepMany, own);
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(db.count("loggers"), 4 * 30 + 30);
}

TEST_F(archiveServer, AwayFromTheOfficeKeptHereAsPendingThenSentOnce) {
    ServerDatabase db;
    const ArchiveLocation live = db.initialised(folder.path);
    // The same archive's address while its server cannot be reached: no socket in that folder.
    TempFolder nowhere;
    const ArchiveLocation away = db.location(folder.path, "zv318", PathToText(nowhere.path));
    language.set(kExtraEntryFirst + kMessageArchiveOffline, "Away");
    PutThreeLoggers();
    {
        ArchiveKeeper keeper(away, feedback, language, InstrumentFactsOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        ASSERT_EQ(procedures.SaveLoggers({1}), LoggerOutcome::Done);
        EXPECT_EQ(keeper.added(), 3);
        ASSERT_TRUE(keeper.archive());
        EXPECT_TRUE(keeper.archive()->offline());
        EXPECT_EQ(keeper.archive()->PendingCount(), 3);
    }
    // Told once, then the saves' own closing notices: every file saved.
    ASSERT_EQ(feedback.notices.size(), 3u);
    EXPECT_EQ(feedback.notices[0].rfind("Away\n", 0), 0u) << feedback.notices[0];
    EXPECT_TRUE(std::filesystem::exists(loggers() / "CELLAR.lograd"));
    EXPECT_EQ(PendingLoggers(away), 3);
    EXPECT_EQ(PendingLoggers(live), 3);  // the same local archive

    const SyncResult refused = SyncPending(away);
    EXPECT_EQ(refused.notice, kMessageArchiveOffline);
    EXPECT_EQ(refused.left, 3);
    EXPECT_EQ(db.count("loggers"), 0);

    // One of them reached the server another way (a colleague's copy): skipped there.
    {
        Archive local;
        ASSERT_EQ(local.Open(ArchiveLocationFor(PathToText(live.file), {})), Archive::State::Ready);
        ASSERT_EQ(local.List().size(), 3u);
        for (const ArchivedLogger& a : local.List()) EXPECT_TRUE(a.pending) << a.name;
        const std::int64_t roof = local.List(Filter("ROOF")).at(0).id;
        Archive colleague;
        ASSERT_EQ(colleague.Open(live), Archive::State::Ready);
        ASSERT_TRUE(colleague.Keep(local.Bytes(roof).value(), local.Logger(roof).value(), std::nullopt));
    }
    const SyncResult sent = SyncPending(live);
    EXPECT_EQ(sent.notice, 0) << sent.detail;
    EXPECT_EQ(sent.sent.added, 2);
    EXPECT_EQ(sent.sent.alreadyThere, 1);
    EXPECT_EQ(sent.left, 0);
    const SyncResult twice = SyncPending(live);
    EXPECT_EQ(twice.sent.added + twice.sent.alreadyThere, 0);
    EXPECT_EQ(db.count("loggers"), 3);
    EXPECT_EQ(db.count("records"), 153);
    // The downloads keep their instrument and time of archiving on the server.
    Archive server;
    ASSERT_EQ(server.Open(live), Archive::State::Ready);
    const std::vector<ArchivedLogger> onServer = server.List(Filter("LOBBY"));
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer[0].serial, instrument.serial);
    Archive local;
    ASSERT_EQ(local.Open(ArchiveLocationFor(PathToText(live.file), {})), Archive::State::Ready);
    EXPECT_EQ(local.List(Filter("LOBBY")).at(0).archivedAt, onServer[0].archivedAt);
    EXPECT_EQ(local.List().size(), 3u);  // the local copies kept
    EXPECT_EQ(local.PendingCount(), 0);
}

TEST_F(archiveServer, ThePageSetsTheServerShowsWhatWaitsAndSendsItWhenTheServerAnswers) {
    ServerDatabase db;
    const std::string live = db.initialised(folder.path).url;
    TempFolder nowhere;
    const std::string away = db.location(folder.path, "zv318", PathToText(nowhere.path)).url;
    unsetenv("ZV318_ARCHIVE");
    language.set(1530, "Waiting:");
    ArchiveKeeper keeper(ArchiveLocationFor(std::nullopt, folder.path), feedback, language,
                         InstrumentFactsOf(link));
    ArchivePage page(keeper, folder.path);
    page.applyTranslation(language);
    std::string answer;
    std::vector<std::string> told, offered;
    // Each question is answered once; asked again (after a refusal), the person cancels.
    page.Team->askAddress = [&](const QString&, const QString&, const QString& current) {
        offered.push_back(current.toStdString());
        if (answer.empty()) return std::optional<QString>();
        return std::optional<QString>(QString::fromStdString(std::exchange(answer, {})));
    };
    page.Team->tell = [&](const QString&, const QString& text) { told.push_back(text.toStdString()); };
    auto setAddress = [&](const std::string& address) {
        answer = address;
        page.Team->ServerButton->click();
    };
    auto setting = [&] {
        return UserSettings::Load(UserSettings::FileIn(folder.path)).text(kArchiveSettingKey);
    };
    auto sync = [&] {
        page.Team->TrySync();
        for (int k = 0; k < 300 && page.Team->syncing(); ++k) QTest::qWait(20);
        QCoreApplication::processEvents();
        page.Refresh();
    };

    const std::string withPassword = "postgresql://zv318:s3cret@" + live.substr(live.find('@') + 1);
    setAddress(withPassword);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].find("s3cret"), std::string::npos) << told[0];
    EXPECT_EQ(setting(), "");
    // Refused, the question comes again with the address as typed, to be mended.
    EXPECT_EQ(offered, (std::vector<std::string>{"", withPassword}));

    setAddress(away);
    EXPECT_EQ(setting(), away);
    EXPECT_EQ(keeper.location().url, away);
    PutThreeLoggers();
    ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
    page.Refresh();
    EXPECT_EQ(page.Table->rowCount(), 3);
    EXPECT_TRUE(page.CountLabel->text().endsWith("Waiting: 3")) << page.CountLabel->text().toStdString();
    sync();  // the server still away
    EXPECT_TRUE(page.CountLabel->text().endsWith("Waiting: 3"));

    setAddress(live);
    page.Refresh();
    EXPECT_EQ(page.Table->rowCount(), 0);  // the server's loggers: none yet
    EXPECT_TRUE(page.CountLabel->text().endsWith("Waiting: 3"));
    sync();
    EXPECT_FALSE(page.CountLabel->text().contains("Waiting")) << page.CountLabel->text().toStdString();
    EXPECT_EQ(page.Table->rowCount(), 3);
    EXPECT_EQ(db.count("loggers"), 3);
}

TEST(archiveServerAddress, ReadWithoutEverTakingOrShowingAPassword) {
    struct Case {
        std::string url;
        int problem;
        std::string host, database, user;
        int port;
        std::string options;
    };
    const Case cases[] = {
        {"postgresql://tech@db.example.com:5433/site?sslmode=verify-full", 0, "db.example.com",
         "site", "tech", 5433,
         "sslmode='verify-full';connect_timeout=10;options='-c statement_timeout=60000'"},
        {"postgres://tech@%2Fvar%2Frun%2Fpostgresql/zv", 0, "/var/run/postgresql", "zv", "tech",
         -1, "connect_timeout=10;options='-c statement_timeout=60000'"},
        {"postgresql://[::1]:6000/zv?host=/tmp/s&connect_timeout=3", 0, "/tmp/s", "zv", "", 6000,
         "connect_timeout='3';options='-c statement_timeout=60000'"},
        {"postgresql://tech:s3cret@db/zv", kMessageArchivePasswordInAddress, "", "", "", -1, ""},
        {"postgresql://tech@db/zv?password=s3cret", kMessageArchivePasswordInAddress, "", "", "",
         -1, ""},
        {"postgresql://tech@db:99999/zv", kMessageArchiveBadAddress, "", "", "", -1, ""},
        {"postgresql://tech@db", kMessageArchiveBadAddress, "", "", "", -1, ""},
        {"postgresql://tech@db/zv?sslmode=x';host=evil", kMessageArchiveBadAddress, "", "", "",
         -1, ""},
        {"postgresql://tech@db/z%4", kMessageArchiveBadAddress, "", "", "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ServerAddress a = ParseServerAddress(c.url);
        EXPECT_EQ(a.problem, c.problem);
        if (c.problem != 0) continue;
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.database, c.database);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(ServerConnectOptions(a), c.options);
    }
    // A password given anyway is refused, and no message shows it.
    TempFolder folder;
    RecordingFeedback feedback;
    LanguageTable language;
    for (const char* url : {"postgresql://tech:s3cret@localhost/zv", "postgresql://tech@localhost/zv?password=s3cret"}) {
        ArchiveKeeper keeper(ArchiveLocationFor(std::string(url), folder.path), feedback, language,
                             nullptr);
        EXPECT_EQ(keeper.archive(), nullptr);
        const SyncResult r = SyncPending(ArchiveLocationFor(std::string(url), folder.path));
        EXPECT_EQ(r.notice, kMessageArchivePasswordInAddress);
        EXPECT_EQ(r.detail.find("s3cret"), std::string::npos) << r.detail;
    }
    ASSERT_EQ(feedback.notices.size(), 2u);
    for (const std::string& n : feedback.notices) EXPECT_EQ(n.find("s3cret"), std::string::npos) << n;
}

}  // namespace
}  // namespace zv318::testing
