// The team archive on a real PostgreSQL server (the throwaway cluster scripts/test starts; its
// socket folder in ZV318_TEST_POSTGRES): downloads through the logger procedures kept once,
// several writers at once, the technicians' rights, the loggers kept offline and sent once,
// and no password in any message.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "archive/archive.h"
#include "archive/archive_keeper.h"
#include "archive/archive_server.h"
#include "archive/ctl_run.h"
#include "archive/page_settle.h"
#include "archive/server_database.h"
#include "archive/server_password.h"
#include "archive/windows/archive_model.h"
#include "archive/windows/archive_page.h"
#include "archive/windows/team_archive.h"
#include "loggers/logger_fixture.h"
#include "texts/language_file.h"
#include "texts/qt_path.h"
#include "texts/user_settings.h"

namespace zv318::testing {
namespace {

ArchiveFilter Filter(const std::string& name, const std::string& text = {}) {
    ArchiveFilter f;
    f.name = name;
    f.text = text;
    return f;
}

class archiveServer : public LoggerScenario {
protected:
    void SetUp() override { NEEDS_SERVER(); }
    void PutThreeLoggers() {
        ReceiveRadio(
            {{0, SimLogger("ROOF", 3)}, {4, SimLogger("LOBBY", 150)}, {9, SimLogger("CELLAR", 0)}});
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
        ArchiveKeeper keeper(where, feedback, language, InstrumentIdentityOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        EXPECT_EQ(keeper.added(), 3);
        ASSERT_EQ(feedback.notices.size(), 2u);
        for (const std::string& n : feedback.notices) EXPECT_EQ(n.substr(0, 5), "E113\n") << n;
    }
    EXPECT_EQ(db.count("loggers"), 3);
    EXPECT_EQ(db.count("records"), 153);
    EXPECT_EQ(db.count("instruments"), 1);
    // This PC's archive kept each first; none waits.
    EXPECT_EQ(PendingLoggers(where), 0);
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

// Channel names and power texts are outside input: whatever a logger file can hold, the server
// keeps as the instrument wrote it, and each power as the very number this PC's archive keeps,
// also on a server set to read backslashes in texts as escapes.
TEST_F(archiveServer, TextsAndPowersReadBackAsThisPCsArchiveKeepsThem) {
    ServerDatabase db;
    const ArchiveLocation where = db.initialised(folder.path);
    ASSERT_EQ(db.run("ALTER DATABASE \"" + db.name() + "\" SET standard_conforming_strings = off"),
              "");
    const std::vector<LoggerRecordRow> rows{
        {"O'NEIL\\", "474.0000", "8.0000", "-40.1 dBuV"},
        {"A\\'); DELETE FROM records; --", "482.0000", "8.0000", "-120 dBuV"},
        {"\"Q\" \xc3\xb1", "490.0000", "8.0000", "0.30000001 dBuV"},
        {"C4", "498.0000", "8.0000", "0.0000001 dBuV"},
        {"C5", "506.0000", "8.0000", "-0.0 dBuV"},
    };
    const OpenLogger lg{"RADIO", "QUOTES", "TV'1", "01/02/2020", "10:00:00", "45 dBuV", {}, rows};
    Archive server, here;
    ASSERT_EQ(server.Open(where), Archive::State::Ready) << server.detail();
    ASSERT_EQ(here.Open(ArchiveLocationFor(PathToText(folder.path / "here.sqlite"), {})),
              Archive::State::Ready);
    const auto kept = server.Keep(LoggerFileText(lg), lg, std::nullopt);
    ASSERT_TRUE(kept) << server.detail();
    const auto local = here.Keep(LoggerFileText(lg), lg, std::nullopt);
    ASSERT_TRUE(local);
    EXPECT_EQ(db.count("records"), static_cast<int>(rows.size()));
    const std::vector<ArchivedRecord> there = server.Records(kept->id),
                                      mine = here.Records(local->id);
    ASSERT_EQ(there.size(), rows.size());
    ASSERT_EQ(mine.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k].channel);
        EXPECT_EQ(there[k].channel, rows[k].channel);
        EXPECT_EQ(there[k].channel, mine[k].channel);
        EXPECT_EQ(there[k].powerText, mine[k].powerText);
        EXPECT_EQ(there[k].frequencyHz, mine[k].frequencyHz);
        EXPECT_EQ(there[k].power.has_value(), mine[k].power.has_value());
        if (there[k].power && mine[k].power) {
            EXPECT_EQ(*there[k].power, *mine[k].power);
            EXPECT_EQ(std::signbit(*there[k].power), std::signbit(*mine[k].power));
        }
    }
    EXPECT_EQ(there[1].power, -120.0);
    EXPECT_EQ(server.Find(kept->id)->plan, "TV'1");
}

// The send goes a few loggers a transaction: one the server refuses leaves its batch and every
// later one pending here, the batches before it sent; the next send takes up the rest.
// (How many a batch holds follows the server's pace; what is sent is what is no longer pending.)
TEST_F(archiveServer, ASendCutInABatchLeavesThatBatchAndTheRestPending) {
    ServerDatabase db;
    const ArchiveLocation live = db.initialised(folder.path);
    TempFolder nowhere;
    const ArchiveLocation away = db.location(folder.path, "zv318", PathToText(nowhere.path));
    const int total = 2 * static_cast<int>(Archive::kSendBatch) + 5;
    const int refused = static_cast<int>(Archive::kSendBatch) + 10;  // in the second batch
    {
        Archive here;
        here.Open(away);
        ASSERT_TRUE(here.offline());
        for (int k = 1; k <= total; ++k) {
            const OpenLogger lg{
                "RADIO",    k == refused ? "BAD" : "S" + std::to_string(k),
                "TV1",      "01/02/2020",
                "10:00:00", "45 dBuV",
                {},         {{"C1", "474.0000", "8.0000", std::to_string(k) + ".0 dBuV"}}};
            ASSERT_TRUE(here.Keep(LoggerFileText(lg), lg, std::nullopt));
        }
    }
    ASSERT_EQ(PendingLoggers(live), total);
    ASSERT_EQ(db.run("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN "
                     "IF NEW.name = 'BAD' THEN RAISE EXCEPTION 'no BAD here'; END IF; "
                     "RETURN NEW; END $$ LANGUAGE plpgsql; "
                     "CREATE TRIGGER refuse BEFORE INSERT ON loggers FOR EACH ROW "
                     "EXECUTE FUNCTION refuse_bad()"),
              "");
    const SyncResult cut = SyncPending(live);
    EXPECT_NE(cut.notice, 0);
    EXPECT_NE(cut.detail.find("no BAD here"), std::string::npos) << cut.detail;
    // The server holds exactly what is no longer pending here: whole batches before BAD's.
    const int sent = db.count("loggers");
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, refused);
    EXPECT_EQ(cut.left, total - sent);
    EXPECT_EQ(db.count("records"), sent);

    ASSERT_EQ(db.run("DROP TRIGGER refuse ON loggers; DROP FUNCTION refuse_bad()"), "");
    const SyncResult rest = SyncPending(live);
    EXPECT_EQ(rest.notice, 0) << rest.detail;
    EXPECT_EQ(rest.sent.added, total - sent);
    EXPECT_EQ(rest.sent.alreadyThere, 0);
    EXPECT_EQ(rest.left, 0);
    EXPECT_EQ(db.count("loggers"), total);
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
                             InstrumentIdentityOf(link));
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
            for (const std::string& name :
                 {own + std::to_string(k), "SHARED" + std::to_string(k)}) {
                const OpenLogger lg{"RADIO",    name,      "TV1", "01/02/2013",
                                    "10:20:30", "-50 dBm", {},    {}};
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
    // The clock reads one time while the loggers are kept here and another while they are
    // sent: the server must keep the first.
    struct ClockBack {
        ~ClockBack() { SetArchiveClockForTesting(nullptr); }
    } clockBack;
    SetArchiveClockForTesting([] { return std::string("2001-02-03T04:05:06Z"); });
    {
        ArchiveKeeper keeper(away, feedback, language, InstrumentIdentityOf(link));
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
        TempFolder colleaguesPC;
        Archive colleague;
        ASSERT_EQ(colleague.Open(db.location(colleaguesPC.path)), Archive::State::Ready);
        ASSERT_TRUE(
            colleague.Keep(local.Bytes(roof).value(), local.Logger(roof).value(), std::nullopt));
    }
    SetArchiveClockForTesting([] { return std::string("2030-12-31T23:59:59Z"); });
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
    EXPECT_EQ(onServer[0].archivedAt, "2001-02-03T04:05:06Z");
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
                         InstrumentIdentityOf(link));
    ArchivePage page(keeper, folder.path);
    page.applyTranslation(language);
    page.show();
    std::string answer;
    std::vector<std::string> told, offered;
    // Each question is answered once; asked again (after a refusal), the person cancels.
    page.Team->askAddress = [&](const ServerQuestion&, const QString& current) {
        offered.push_back(current.toStdString());
        if (answer.empty()) return std::optional<ServerAnswer>();
        return std::optional<ServerAnswer>({QString::fromStdString(std::exchange(answer, {})), {}});
    };
    page.Team->tell = [&](const QString&, const QString& text) {
        told.push_back(text.toStdString());
    };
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
        Settle(page);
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
    Settle(page);
    EXPECT_EQ(page.Model->rowCount(), 3);
    // The count, and under it why they wait: the server's address as the notice names it.
    const QString server = QString::fromStdString(keeper.location().describe());
    EXPECT_TRUE(page.CountLabel->text().contains("Waiting: 3\n"))
        << page.CountLabel->text().toStdString();
    EXPECT_TRUE(page.CountLabel->text().contains(server)) << page.CountLabel->text().toStdString();
    sync();  // the server still away
    EXPECT_TRUE(page.CountLabel->text().contains("Waiting: 3\n"));
    EXPECT_TRUE(page.CountLabel->text().contains(server));

    setAddress(live);
    Settle(page);
    EXPECT_EQ(page.Model->rowCount(), 0);  // the server's loggers: none yet
    // Another address: what the last one answered is forgotten.
    EXPECT_TRUE(page.CountLabel->text().endsWith("Waiting: 3"));
    sync();
    EXPECT_FALSE(page.CountLabel->text().contains("Waiting"))
        << page.CountLabel->text().toStdString();
    EXPECT_EQ(page.Model->rowCount(), 3);
    EXPECT_EQ(db.count("loggers"), 3);
}

// A role of the test's own (roles belong to the whole cluster, which other test binaries use
// at the same time), with the README's grants.
std::string TechRole(const ServerDatabase& db) {
    static int serial = 0;
    const std::string role = "zv318_r" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    EXPECT_EQ(db.run("CREATE ROLE " + role +
                     " LOGIN; "
                     "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " +
                     role +
                     "; "
                     "GRANT UPDATE (model, io_version, instrument_version, last_seen) "
                     "ON instruments TO " +
                     role),
              "");
    return role;
}
void DropRole(const ServerDatabase& db, const std::string& role) {
    (void)db.run("DROP OWNED BY " + role + "; DROP ROLE " + role);
}

OpenLogger Plain(const std::string& name) {
    return {"RADIO",
            name,
            "TV1",
            "01-02-2013",
            "10:20:30",
            "-50 dBm",
            {},
            {{"A", "474.0000", "8.0000", "-41.0 dBm"}, {"B", "482.0000", "8.0000", "-62.5 dBm"}}};
}

// A connection of the cluster's superuser held open (to hold a lock).
class Held {
public:
    explicit Held(const ServerDatabase& db, const std::string& database) {
        QSqlDatabase c = QSqlDatabase::addDatabase("QPSQL", "zv318-test-held");
        c.setHostName(QString::fromStdString(SocketFolder()));
        c.setUserName("zv318");
        c.setDatabaseName(QString::fromStdString(database));
        EXPECT_TRUE(c.open());
        (void)db;
    }
    ~Held() {
        QSqlDatabase::database("zv318-test-held").close();
        QSqlDatabase::removeDatabase("zv318-test-held");
    }
    bool run(const std::string& sql) {
        QSqlQuery q(QSqlDatabase::database("zv318-test-held"));
        return q.exec(QString::fromStdString(sql));
    }
};

// Whatever makes the team archive fail to take a logger, the logger is kept in this PC's
// archive, marked to be sent, and the notice gives the server's reason (never Qt's wrapping).
TEST_F(archiveServer, EveryFailureWhileKeepingKeepsTheLoggerHereToBeSent) {
    struct Scenario {
        std::string name;
        std::string breaking;  // run as the owner before the keep ("LOCK" holds the table)
        std::string mending;   // run after it; empty: the server stays broken
        int notice;
        std::string reason;
    };
    const Scenario scenarios[] = {
        {"a locked table: the statement times out", "LOCK", "", kMessageArchiveKeptHere,
         "lock timeout"},
        {"a refused insert half-way (the records)", "REVOKE INSERT ON records FROM {role}",
         "GRANT INSERT ON records TO {role}", kMessageArchiveKeptHere,
         "permission denied for table records"},
        {"a lost connection",
         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '{role}'", "",
         kMessageArchiveKeptHere, "connection"},
        {"missing tables", "DROP TABLE records; DROP TABLE pending; DROP TABLE loggers", "",
         kMessageArchiveNotInitialised, "does not exist"},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.name);
        ServerDatabase db;
        TempFolder user;
        (void)db.initialised(user.path);
        const std::string role = TechRole(db);
        auto withRole = [&](std::string sql) {
            for (std::size_t at; (at = sql.find("{role}")) != std::string::npos;)
                sql.replace(at, 6, role);
            return sql;
        };
        ASSERT_EQ(db.run("ALTER ROLE " + role + " SET lock_timeout = '1s'"), "");
        const ArchiveLocation where = db.location(user.path, role);
        {
            Archive archive;
            ASSERT_EQ(archive.Open(where), Archive::State::Ready) << archive.detail();
            const OpenLogger first = Plain("FIRST"), second = Plain("SECOND");
            std::optional<Held> locker;
            if (sc.breaking == "LOCK") {
                locker.emplace(db, db.name());
                ASSERT_TRUE(locker->run("BEGIN"));
                ASSERT_TRUE(locker->run("LOCK TABLE loggers IN ACCESS EXCLUSIVE MODE"));
            } else {
                ASSERT_EQ(db.run(withRole(sc.breaking)), "");
            }
            const std::optional<Archive::Kept> kept =
                archive.Keep(LoggerFileText(first), first, std::nullopt);
            ASSERT_TRUE(kept) << archive.detail();
            EXPECT_TRUE(kept->added);
            EXPECT_EQ(kept->notice, sc.notice);
            EXPECT_NE(archive.detail().find(sc.reason), std::string::npos) << archive.detail();
            EXPECT_EQ(archive.detail().find("syntax error"), std::string::npos) << archive.detail();
            EXPECT_EQ(PendingLoggers(where), 1);
            if (locker) {
                EXPECT_TRUE(locker->run("ROLLBACK"));
                locker.reset();
            } else if (!sc.mending.empty()) {
                ASSERT_EQ(db.run(withRole(sc.mending)), "");
            }
            if (sc.breaking == "LOCK" || !sc.mending.empty()) {
                // The server takes the next one on the same connection.
                const std::optional<Archive::Kept> next =
                    archive.Keep(LoggerFileText(second), second, std::nullopt);
                ASSERT_TRUE(next) << archive.detail();
                EXPECT_EQ(next->notice, 0) << archive.detail();
                EXPECT_EQ(db.count("loggers"), 1);
                // And the pending one when it is sent.
                const SyncResult sent = SyncPending(where);
                EXPECT_EQ(sent.notice, 0) << sent.detail;
                EXPECT_EQ(sent.sent.added, 1);
                EXPECT_EQ(db.count("loggers"), 2);
                EXPECT_EQ(db.count("records"), 4);
            }
        }
        DropRole(db, role);
    }
}

// The logger comes first: whatever the server refuses (a password, a missing password, a user,
// a database, the rights), every logger is kept in this PC's archive, marked to be sent, and
// the notice says what to mend in a technician's words. The import succeeds and says how many
// wait; the list, which cannot show the team's loggers, fails.
TEST_F(archiveServer, ARefusingServerKeepsEveryLoggerHereAndSaysWhy) {
    ServerDatabase db;
    (void)db.initialised(folder.path);
    const std::string role = TechRole(db);
    const std::string reader = role + "_reader";
    ASSERT_EQ(
        db.run("CREATE ROLE " + reader + " LOGIN; GRANT SELECT ON archive_schema TO " + reader),
        "");
    const std::string stranger = role + "_none";
    ASSERT_EQ(db.run("CREATE ROLE " + stranger + " LOGIN"), "");
    const std::string guarded = role + "_pw";
    ASSERT_EQ(db.passwordRole(guarded, "right", "SELECT, INSERT"), "");
    TempFolder nowhere;
    struct Case {
        std::string name, user, database, password;  // password: PGPASSWORD ("" unset)
        int notice;
        std::string told;    // the technician's words
        std::string reason;  // the server's own, after them
        int listStatus, pendingAfter;
    };
    const std::string folderText = Encoded(SocketFolder());
    // Without a keyring to keep a password in, the message says how to use ~/.pgpass instead.
    const int noPassword = ReadServerPassword({}).outcome == KeyringAnswer::NoKeyring
                               ? kMessageArchiveNoKeyring
                               : kMessageArchiveNoPassword;
    const Case cases[] = {
        {"a refused password", guarded, db.name(), "wrong", kMessageArchivePasswordRefused,
         "refuses the password of " + guarded, "password authentication failed", 1, 1},
        {"no password on this PC", guarded, db.name(), "", noPassword,
         "asks for the password of " + guarded, "no password supplied", 1, 1},
        {"a role that does not exist", "nosuchrole", db.name(), "", kMessageArchiveNoSuchUser,
         "knows no user nosuchrole", "role \"nosuchrole\" does not exist", 1, 1},
        {"a database that does not exist", "zv318", "nosuchdb", "", kMessageArchiveNoSuchDatabase,
         "has no database nosuchdb", "database \"nosuchdb\" does not exist", 1, 1},
        {"no right to the tables", stranger, db.name(), "", kMessageArchiveNoRights,
         "refuses " + stranger + " the right", "permission denied", 1, 1},
        // Opened, but the loggers may not be read; an insert refused is kept here (to be sent
        // once the owner grants it).
        {"no right to the loggers", reader, db.name(), "", 0, "", "", 1, 1},
        {"the right password", guarded, db.name(), "right", 0, "", "", 0, 0},
    };
    const fs::path logger = WriteBytes(folder.path / "ONE.lograd", LoggerFileText(Plain("ONE")));
    LanguageTable english;
    ASSERT_TRUE(ReadLanguageFile(fs::path("Languages") / "English.lng", english).opened);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const std::string url = "postgresql://" + c.user + "@" + folderText + "/" + c.database;
        const ArchiveLocation where = ArchiveLocationFor(url, home.path);
        const std::vector<std::pair<QString, QString>> env{
            {"ZV318_ARCHIVE", QString::fromStdString(url)},
            {"ZV318_HOME", QStringFromPath(home.path)},
            {"PGPASSWORD", QString::fromStdString(c.password)},
            {"PGPASSFILE", QStringFromPath(nowhere.path / "none")}};
        if (c.password.empty())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", QByteArray::fromStdString(c.password));
        qputenv("PGPASSFILE", QStringFromPath(nowhere.path / "none").toUtf8());
        {
            Archive archive;
            EXPECT_EQ(archive.Open(where), Archive::State::Ready) << archive.detail();
            EXPECT_EQ(archive.notice(), c.notice) << archive.detail();
            EXPECT_EQ(archive.refused(), c.notice != 0);
            EXPECT_EQ(archive.offline(), c.notice != 0);
            EXPECT_NE(archive.detail().find(c.reason), std::string::npos) << archive.detail();
        }
        qunsetenv("PGPASSWORD");
        qunsetenv("PGPASSFILE");
        const CtlRun import = RunCtl({"archive", "import", QStringFromPath(logger)}, env);
        EXPECT_EQ(import.status, 0) << import.err;
        EXPECT_NE(import.err.find(c.told), std::string::npos) << import.err;
        EXPECT_EQ(PendingLoggers(where), c.pendingAfter);
        if (c.pendingAfter > 0) {
            EXPECT_NE(import.err.find("waiting to be sent"), std::string::npos) << import.err;
        }
        const CtlRun list = RunCtl({"archive", "list"}, env);
        EXPECT_EQ(list.status, c.listStatus) << list.err;
        EXPECT_NE(list.err.find(c.told), std::string::npos) << list.err;
        EXPECT_TRUE(fs::exists(where.file));  // this PC's copy, always
        if (c.notice == 0) continue;
        // Until they are sent, the sync and the Archive page say why they wait, not that the
        // server cannot be reached.
        if (!c.password.empty()) qputenv("PGPASSWORD", QByteArray::fromStdString(c.password));
        qputenv("PGPASSFILE", QStringFromPath(nowhere.path / "none").toUtf8());
        const SyncResult sync = SyncPending(where);
        EXPECT_EQ(sync.notice, c.notice) << sync.detail;
        {
            ArchiveKeeper keeper(where, feedback, english, InstrumentIdentityOf(link));
            ArchivePage page(keeper, home.path);
            page.applyTranslation(english);
            page.show();
            page.Refresh();
            Settle(page);
            const QString label = page.CountLabel->text();
            EXPECT_TRUE(label.contains("Waiting to be sent to the team archive: 1\n"))
                << label.toStdString();
            EXPECT_TRUE(label.contains(QString::fromStdString(c.told))) << label.toStdString();
            // The server's own words are no part of the sentence.
            EXPECT_FALSE(label.contains(QString::fromStdString(c.reason))) << label.toStdString();
            EXPECT_FALSE(label.contains("not answering")) << label.toStdString();
            // A send that fails again keeps saying why.
            page.Team->TrySync();
            for (int k = 0; k < 300 && page.Team->syncing(); ++k) QTest::qWait(20);
            QCoreApplication::processEvents();
            EXPECT_TRUE(page.CountLabel->text().contains(QString::fromStdString(c.told)))
                << page.CountLabel->text().toStdString();
        }
        qunsetenv("PGPASSWORD");
        qunsetenv("PGPASSFILE");
    }
    DropRole(db, guarded);
    DropRole(db, reader);
    DropRole(db, stranger);
    DropRole(db, role);
}

// A listener on 127.0.0.1 standing for the server: it accepts and never answers, or it passes
// everything on to the throwaway cluster until the first INSERT, then passes nothing more on
// either way (a proxy or a network that stops in the middle of a statement).
class SilentServer {
public:
    explicit SilentServer(bool relayUntilInsert) : relay_(relayUntilInsert) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        socklen_t size = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentServer() {
        stop_ = true;
        thread_.join();
        for (int fd : open_) ::close(fd);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void Serve() {
        std::vector<std::pair<int, int>> pairs;  // client, server
        bool swallowing = false;
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                open_.push_back(client);
                if (relay_) {
                    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un u{};
                    u.sun_family = AF_UNIX;
                    const std::string path = SocketFolder() + "/.s.PGSQL.5432";
                    std::strncpy(u.sun_path, path.c_str(), sizeof u.sun_path - 1);
                    if (::connect(server, reinterpret_cast<sockaddr*>(&u), sizeof u) == 0) {
                        pairs.emplace_back(client, server);
                        open_.push_back(server);
                    }
                }
            }
            for (std::size_t k = 1; k < fds.size(); ++k) {
                if (!(fds[k].revents & (POLLIN | POLLHUP))) continue;
                const auto& [client, server] = pairs[(k - 1) / 2];
                const bool fromClient = (k - 1) % 2 == 0;
                char buffer[65536];
                const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
                if (n <= 0) continue;
                if (fromClient && std::string(buffer, static_cast<std::size_t>(n)).find("INSERT") !=
                                      std::string::npos)
                    swallowing = true;
                if (!swallowing)
                    (void)!::write(fromClient ? server : client, buffer,
                                   static_cast<std::size_t>(n));
            }
        }
    }
    bool relay_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> open_;
    std::thread thread_;
};

// A server that stops answering never holds a command: the program's own deadlines end it, the
// logger kept in this PC's archive, pending, and the import a success.
TEST_F(archiveServer, AServerThatStopsAnsweringEndsTheImportWithTheLoggerPending) {
    ServerDatabase db;
    (void)db.initialised(folder.path);
    const fs::path logger = WriteBytes(folder.path / "ONE.lograd", LoggerFileText(Plain("ONE")));
    struct Case {
        std::string name;
        bool relayUntilInsert;
        std::string told;
    };
    const Case cases[] = {
        {"accepts and never answers", false, "cannot be reached"},
        {"stops in the middle of a statement", true, "no answer from the server within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SilentServer silent(c.relayUntilInsert);
        TempFolder home;
        const std::string url =
            "postgresql://zv318@127.0.0.1:" + std::to_string(silent.port()) + "/" + db.name();
        QElapsedTimer took;
        took.start();
        const CtlRun import = RunCtl({"archive", "import", QStringFromPath(logger)},
                                     {{"ZV318_ARCHIVE", QString::fromStdString(url)},
                                      {"ZV318_HOME", QStringFromPath(home.path)}});
        EXPECT_LT(took.elapsed(), 30000);
        EXPECT_EQ(import.status, 0) << import.err;
        EXPECT_NE(import.err.find(c.told), std::string::npos) << import.err;
        EXPECT_EQ(PendingLoggers(ArchiveLocationFor(url, home.path)), 1);
        EXPECT_EQ(db.count("loggers"), 0);
    }
}

// A sync waiting on a slow server holds no lock of this PC's archive: an import beside it
// goes through at once.
TEST_F(archiveServer, AnImportBesideASyncNeverWaitsForTheServer) {
    ServerDatabase db;
    const ArchiveLocation live = db.initialised(folder.path);
    TempFolder nowhere;
    const ArchiveLocation away = db.location(folder.path, "zv318", PathToText(nowhere.path));
    {
        Archive here;
        ASSERT_EQ(here.Open(away), Archive::State::Ready);
        for (const char* name : {"A", "B", "C"}) {
            const OpenLogger lg = Plain(name);
            ASSERT_TRUE(here.Keep(LoggerFileText(lg), lg, std::nullopt));
        }
    }
    ASSERT_EQ(PendingLoggers(live), 3);
    Held locker(db, db.name());
    ASSERT_TRUE(locker.run("BEGIN"));
    ASSERT_TRUE(locker.run("LOCK TABLE loggers IN ACCESS EXCLUSIVE MODE"));
    std::future<SyncResult> sync =
        std::async(std::launch::async, [&live] { return SyncPending(live); });
    QTest::qWait(1000);  // the sync waits on the server's lock
    const fs::path logger = WriteBytes(folder.path / "ONE.lograd", LoggerFileText(Plain("ONE")));
    QElapsedTimer took;
    took.start();
    const CtlRun import = RunCtl({"archive", "import", QStringFromPath(logger)},
                                 {{"ZV318_ARCHIVE", QStringFromPath(live.file)}});
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(sync.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_TRUE(locker.run("ROLLBACK"));
    const SyncResult sent = sync.get();
    EXPECT_EQ(sent.notice, 0) << sent.detail;
    EXPECT_EQ(sent.sent.added, 3);
    EXPECT_EQ(db.count("loggers"), 3);
}

// Closing the window while a send waits on a server that takes the connection and never
// answers: the window waits at most 2 s; the send ends by itself at its time-out, harmlessly.
TEST(archiveServerSync, ClosingTheWindowWaitsForASendAtMostTwoSeconds) {
    TempFolder user, sockets;
    const ArchiveLocation where = ArchiveLocationFor(
        "postgresql://zv318@" + Encoded(PathToText(sockets.path)) + "/zv?connect_timeout=6",
        user.path);
    RecordingFeedback feedback;
    LanguageTable language;
    ArchiveKeeper keeper(where, feedback, language, nullptr);
    ASSERT_TRUE(keeper.archive());
    ASSERT_TRUE(keeper.archive()->offline());
    const OpenLogger lg = Plain("WAITING");
    ASSERT_TRUE(keeper.archive()->Keep(LoggerFileText(lg), lg, std::nullopt));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = PathToText(sockets.path / ".s.PGSQL.5432");
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    auto page = std::make_unique<ArchivePage>(keeper, user.path);
    page->Team->TrySync();
    ASSERT_TRUE(page->Team->syncing());
    QTest::qWait(300);
    QElapsedTimer closing;
    closing.start();
    page.reset();
    EXPECT_LT(closing.elapsed(), TeamArchiveControls::kSyncWaitOnCloseMs + 500);
    EXPECT_EQ(SendsStillRunning(), 1);
    for (int k = 0; k < 300 && SendsStillRunning() > 0; ++k) QTest::qWait(50);
    EXPECT_EQ(SendsStillRunning(), 0);
    EXPECT_EQ(keeper.archive()->PendingCount(), 1);
    ::close(listener);
}

TEST(archiveServerAddress, ReadWithoutEverTakingOrShowingAPassword) {
    struct Case {
        std::string url;
        std::string shown;  // what a notice shows of it
        std::string host, database, user;
        int port;
        std::string options;
    };
    // The program's limits on every connection: the server's statement time-out, keepalives and
    // the kernel's limit on unacknowledged data.
    const std::string timeout =
        ";options='-c statement_timeout=15000';keepalives=1;keepalives_idle=10;"
        "keepalives_interval=3;keepalives_count=3;tcp_user_timeout=15000";
    const Case cases[] = {
        {"postgresql://tech@db.example.com:5433/site?sslmode=verify-full",
         "postgresql://tech@db.example.com:5433/site?sslmode=verify-full", "db.example.com", "site",
         "tech", 5433, "sslmode='verify-full';connect_timeout=10" + timeout},
        {"postgres://tech@%2Fvar%2Frun%2Fpostgresql/zv",
         "postgres://tech@%2Fvar%2Frun%2Fpostgresql/zv", "/var/run/postgresql", "zv", "tech", -1,
         "connect_timeout=10" + timeout},
        {"postgresql://[::1]:6000/zv?host=/tmp/s&connect_timeout=3",
         "postgresql://%2Ftmp%2Fs:6000/zv?connect_timeout=3", "/tmp/s", "zv", "", 6000,
         "connect_timeout='3'" + timeout},
        // The program's time-out at most: 0 and anything unreadable would wait for ever.
        {"postgresql://tech@db/zv?connect_timeout=0", "postgresql://tech@db/zv?connect_timeout=10",
         "db", "zv", "tech", -1, "connect_timeout='10'" + timeout},
        {"postgresql://tech@db/zv?connect_timeout=600",
         "postgresql://tech@db/zv?connect_timeout=10", "db", "zv", "tech", -1,
         "connect_timeout='10'" + timeout},
        {"postgresql://tech@db/zv?connect_timeout=-5", "postgresql://tech@db/zv?connect_timeout=10",
         "db", "zv", "tech", -1, "connect_timeout='10'" + timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const ServerAddress a = ParseServerAddress(c.url);
        EXPECT_EQ(a.problem, 0);
        EXPECT_EQ(ArchiveLocationFor(c.url, "/u").describe(), c.shown);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.database, c.database);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(ServerConnectOptions(a), c.options);
    }
    // Passwords, wherever they stand and with the characters that cut addresses; addresses
    // that are none.
    struct Refused {
        std::string url;
        int problem;
        std::string shown;
    };
    const int password = kMessageArchivePasswordInAddress, bad = kMessageArchiveBadAddress;
    const Refused refused[] = {
        {"postgresql://tech:s3cret@db/zv", password, "postgresql://tech@db/zv"},
        {"postgresql://tech:qx@zz@db/zv", password, "postgresql://tech@db/zv"},
        {"postgresql://tech:qx/z?zz@db:5432/zv", password, "postgresql://tech@db:5432/zv"},
        {"postgresql://tech:s3cret@db", password, "postgresql://tech@db/"},
        {"postgresql://tech@db/zv?password=s3cret", password, "postgresql://tech@db/zv"},
        {"postgresql://tech@db/zv?sslmode=require&sslpassword=s3cret", password,
         "postgresql://tech@db/zv?sslmode=require"},
        {"postgresql://db/zv?password=qx@zz", password, "postgresql://?"},
        {"postgresql://tech@db:99999/zv", bad, "postgresql://tech@db/zv"},
        {"postgresql://tech@db", bad, "postgresql://tech@db/"},
        {"postgresql://tech@db/zv?sslmode=x';host=evil", bad, "postgresql://tech@db/zv"},
        {"postgresql://tech@db/z%4", bad, "postgresql://tech@db/"},
        {"postgresql://tech@db/zv?application_name=a@b", bad, "postgresql://?"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ParseServerAddress(c.url).problem, c.problem);
        const std::string shown = ArchiveLocationFor(c.url, "/u").describe();
        EXPECT_EQ(shown, c.shown);
        for (const char* secret : {"s3cret", "qx", "zz"})
            EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
    }
    // A password given anyway is refused, and no message shows it.
    TempFolder folder;
    RecordingFeedback feedback;
    LanguageTable language;
    for (const char* url : {"postgresql://tech:s3cret@localhost/zv",
                            "postgresql://tech@localhost/zv?password=s3cret"}) {
        ArchiveKeeper keeper(ArchiveLocationFor(std::string(url), folder.path), feedback, language,
                             nullptr);
        EXPECT_EQ(keeper.archive(), nullptr);
        const SyncResult r = SyncPending(ArchiveLocationFor(std::string(url), folder.path));
        EXPECT_EQ(r.notice, kMessageArchivePasswordInAddress);
        EXPECT_EQ(r.detail.find("s3cret"), std::string::npos) << r.detail;
    }
    ASSERT_EQ(feedback.notices.size(), 2u);
    for (const std::string& n : feedback.notices)
        EXPECT_EQ(n.find("s3cret"), std::string::npos) << n;
}

}  // namespace
}  // namespace zv318::testing
