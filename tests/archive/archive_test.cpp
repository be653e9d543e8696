// The measurement archive: what goes in through the real logger procedures against the
// simulator, files in and out byte for byte, the numbers of a comparison and a trend, and an
// archive that must not be trusted.

#include <sys/wait.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "archive/archive.h"
#include "archive/archive_analysis.h"
#include "archive/archive_keeper.h"
#include "archive/archive_worker.h"
#include "archive/ctl_run.h"
#include "loggers/logger_fixture.h"
#include "support/wait_until.h"
#include "texts/qt_path.h"

namespace zv318::testing {
namespace {

ArchiveLocation FileLocation(const fs::path& file) {
    return ArchiveLocationFor(PathToText(file), {});
}

// ---- through the logger procedures -------------------------------------------------------

class archiveKeeping : public LoggerScenario {
protected:
    fs::path file() const { return folder.path / "archive.sqlite"; }
    void PutThreeLoggers() {
        ReceiveRadio(
            {{0, SimLogger("ROOF", 3)}, {4, SimLogger("LOBBY", 150)}, {9, SimLogger("CELLAR", 0)}});
    }
};

TEST_F(archiveKeeping, EveryDownloadKeptOnceWithItsInstrumentAndRecords) {
    PutThreeLoggers();
    {
        ArchiveKeeper keeper(FileLocation(file()), feedback, language, InstrumentIdentityOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        EXPECT_EQ(keeper.added(), 3);
        // A second download of the same loggers (the print of one, another save) adds nothing.
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        ASSERT_EQ(procedures.LoadLogger(2), kLoggerLoaded);
        EXPECT_EQ(keeper.added(), 3);
        // Only the closing notices of the two saves: the archive had nothing to say.
        ASSERT_EQ(feedback.notices.size(), 2u);
        for (const std::string& n : feedback.notices) EXPECT_EQ(n.substr(0, 5), "E113\n") << n;
    }
    Archive archive;
    ASSERT_EQ(archive.Open(FileLocation(file())), Archive::State::Ready);
    const std::vector<ArchivedLogger> list = archive.List();
    ASSERT_EQ(list.size(), 3u);
    const std::string serial = instrument.serial;
    for (const ArchivedLogger& a : list) {
        EXPECT_EQ(a.serial, serial);
        EXPECT_EQ(a.source, "instrument");
        EXPECT_EQ(a.measuredAt, "2013-02-01T10:20:30");
        // The archived bytes are the saved file's.
        EXPECT_EQ(archive.Bytes(a.id), ReadBytes(loggers() / (a.name + ".lograd"))) << a.name;
    }
    EXPECT_EQ(list[0].name, "ROOF");
    EXPECT_EQ(list[0].slot, 0);
    EXPECT_EQ(list[1].records, 150);
    EXPECT_EQ(list[2].records, 0);
    // Threshold -50 dBm; powers -40.0 - k/10: records 101 to 149 lie below it.
    EXPECT_EQ(list[1].belowThreshold, 49);
    const std::vector<ArchivedRecord> records = archive.Records(list[1].id);
    ASSERT_EQ(records.size(), 150u);
    EXPECT_EQ(records[61].channel, "C61");
    EXPECT_EQ(records[61].frequencyHz, 474'000'000 + 8'000'000);
    EXPECT_EQ(records[61].bandwidthHz, 8'000'000);
    EXPECT_EQ(records[61].powerText, "-46.1");
    EXPECT_DOUBLE_EQ(records[61].power.value_or(0), -46.1);
    ASSERT_EQ(archive.Instruments().size(), 1u);
    EXPECT_EQ(archive.Instruments()[0].model, "ZV-318");
}

TEST_F(archiveKeeping, InTheBackgroundTheDownloadNeverWaitsAndClosingKeepsEveryLogger) {
    PutThreeLoggers();
    {
        Archive made;
        ASSERT_EQ(made.Open(FileLocation(file())), Archive::State::Ready);
    }
    // Another program writes to the archive for `ms`: a keep waits for it (the busy time-out),
    // the download must not.
    const auto holdArchive = [this](int ms) {
        auto held = std::make_shared<std::promise<void>>();
        std::future<void> taken = held->get_future();
        std::thread writer([this, ms, held] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other writer");
                db.setDatabaseName(QString::fromStdString(PathToText(file())));
                if (db.open() && QSqlQuery(db).exec("BEGIN EXCLUSIVE") &&
                    QSqlQuery(db).exec("DELETE FROM loggers WHERE 0")) {
                    held->set_value();
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    (void)QSqlQuery(db).exec("COMMIT");
                } else {
                    held->set_value();
                }
            }
            QSqlDatabase::removeDatabase("other writer");
        });
        taken.wait();
        return writer;
    };
    // Held past the time closing gives the page's reads (ArchiveWorker::kWaitOnCloseMs).
    const int pastClosing = ArchiveWorker::kWaitOnCloseMs + 800;
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed with the keeps waiting" : "answers told back");
        std::thread writer = holdArchive(closeAtOnce ? pastClosing : 500);
        {
            ArchiveKeeper keeper(FileLocation(file()), feedback, language,
                                 InstrumentIdentityOf(link));
            keeper.keepInBackground();
            ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
            // The save ended with the archive still held by the other writer.
            EXPECT_TRUE(keeper.keeping());
            EXPECT_EQ(keeper.added(), 0);
            if (!closeAtOnce) {
                ASSERT_TRUE(WaitUntil([&keeper] { return !keeper.keeping(); }));
                EXPECT_EQ(keeper.added(), 3);
            }
            // Closing waits for every logger handed over.
        }
        writer.join();
        Archive archive;
        ASSERT_EQ(archive.Open(FileLocation(file())), Archive::State::Ready);
        std::vector<std::int64_t> kept;
        for (const ArchivedLogger& a : archive.List()) kept.push_back(a.id);
        EXPECT_EQ(kept.size(), 3u);
        ASSERT_EQ(archive.Delete(kept), 3);
    }
    // Only the closing notices of the saves: the archive had nothing to say.
    for (const std::string& n : feedback.notices) EXPECT_EQ(n.substr(0, 5), "E113\n") << n;
}

TEST_F(archiveKeeping, OffKeepsNothingAndAFailingArchiveNeverFailsTheSave) {
    PutThreeLoggers();
    {
        ArchiveKeeper keeper(ArchiveLocationFor(std::string("off"), folder.path), feedback,
                             language, InstrumentIdentityOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2}), LoggerOutcome::Done);
    }
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(feedback.notices.size() == 1);  // only the closing notice of the save
    // An archive that cannot be opened: one notice, every file saved all the same.
    WriteBytes(file(), std::string(8192, 'x'));
    feedback.notices.clear();
    {
        ArchiveKeeper keeper(FileLocation(file()), feedback, language, InstrumentIdentityOf(link));
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
    }
    EXPECT_EQ(feedback.messages, std::vector<int>{});
    ASSERT_EQ(feedback.notices.size(), 2u);
    EXPECT_NE(feedback.notices[0].find("archive.sqlite"), std::string::npos);
    EXPECT_TRUE(fs::exists(loggers() / "CELLAR.lograd"));
    EXPECT_EQ(ReadBytes(file()), std::string(8192, 'x'));

    // An archive that opens but refuses every logger, one after another: one notice (why the
    // first was refused), and every file saved all the same.
    fs::remove(file());
    feedback.notices.clear();
    feedback.noticeDetails.clear();
    {
        ArchiveKeeper keeper(FileLocation(file()), feedback, language, InstrumentIdentityOf(link));
        ASSERT_NE(keeper.archive(), nullptr);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refusing");
            db.setDatabaseName(QStringFromPath(file()));
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(
                QSqlQuery(db).exec("CREATE TRIGGER refuse BEFORE INSERT ON loggers "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
            db.close();
        }
        QSqlDatabase::removeDatabase("refusing");
        ASSERT_EQ(procedures.SaveLoggers({1, 2, 3}), LoggerOutcome::Done);
        EXPECT_EQ(keeper.added(), 0);
    }
    EXPECT_EQ(feedback.messages, std::vector<int>{});
    ASSERT_EQ(feedback.notices.size(), 2u);
    // The database's words (the trigger's) in the notice's details, not in its sentence.
    ASSERT_EQ(feedback.noticeDetails.size(), 1u);
    EXPECT_NE(feedback.noticeDetails[0].find("refused"), std::string::npos)
        << feedback.noticeDetails[0];
    EXPECT_EQ(feedback.notices[0].find("refused"), std::string::npos) << feedback.notices[0];
    EXPECT_EQ(feedback.notices[1].substr(0, 5), "E113\n") << feedback.notices[1];
    EXPECT_TRUE(fs::exists(loggers() / "CELLAR.lograd"));
}

// ---- files in and out ----------------------------------------------------------------------

class archiveFiles : public ::testing::Test {
protected:
    TempFolder folder;
    Archive archive;
    void SetUp() override {
        ASSERT_EQ(archive.Open(FileLocation(folder.path / "a.sqlite")), Archive::State::Ready);
    }
};

TEST_F(archiveFiles, ImportAndExportByteForByte) {
    // LF line ends and a power without a unit: the archive keeps the file as it was.
    const std::string plc =
        "PLC\nMAIN\nP1\n20/05/2013\n08:00:00\n30 dBuV\n2\n"
        "0,L1,3000000,1000000,55.3\n1,L2,4000000,1000000,31";
    const fs::path in = WriteBytes(folder.path / "MAIN.logplc", plc);
    int read = 0;
    const std::optional<Archive::Kept> kept = archive.ImportFile(in, &read);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->added);
    EXPECT_EQ(archive.Bytes(kept->id), plc);
    const std::optional<Archive::Kept> again = archive.ImportFile(in);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->added);
    EXPECT_EQ(again->id, kept->id);
    const ArchivedLogger a = archive.Find(kept->id).value();
    EXPECT_EQ(a.source, "file");
    EXPECT_EQ(a.serial, std::nullopt);
    EXPECT_EQ(a.type, "PLC");
    EXPECT_EQ(a.records, 2);
    EXPECT_EQ(a.belowThreshold, 0);
    EXPECT_EQ(archive.Records(kept->id)[1].power, 31.0);
    // The viewer's logger of those bytes.
    EXPECT_EQ(archive.Logger(kept->id).value().records[0].frequency, "3.0000");

    struct Refused {
        std::string name, bytes;
        int code;
    };
    // A power no instrument writes is no number the archive could keep.
    std::string marker = plc;
    marker.replace(marker.size() - 2, 2, "----");
    for (const Refused& r : {Refused{"notes.txt", plc, kNotALoggerFile},
                             Refused{"MARK.logplc", marker, 2000 + kBadRecordPower},
                             Refused{"BAD.lograd", "RADIO\nX\nP\n01/01/13\n00:00:00\n1 dBm\n151\n",
                                     kLoggerFileTooManyRecords}}) {
        EXPECT_FALSE(archive.ImportFile(WriteBytes(folder.path / r.name, r.bytes), &read));
        EXPECT_EQ(read, r.code) << r.name;
    }
    EXPECT_EQ(archive.List().size(), 1u);
    EXPECT_EQ(archive.Delete({kept->id, 999}), 1);
    EXPECT_TRUE(archive.List().empty());
    EXPECT_TRUE(archive.Records(kept->id).empty());
}

// ---- compare and trend ---------------------------------------------------------------------

OpenLogger Site(const std::string& name, const std::string& date,
                const std::vector<LoggerRecordRow>& records) {
    return {"RADIO", name, "TV1", date, "12:00:00", "40 dBuV", {}, records};
}

TEST_F(archiveFiles, CompareAndTrendNumbers) {
    const std::vector<OpenLogger> loggers{
        Site("SITE", "01/06/2021",
             {{"A", "474.0000", "8.0000", "50.0 dBuV"},
              {"B", "482.0000", "8.0000", "45.5 dBuV"},
              {"C", "490.0000", "8.0000", "---- dBuV"}}),
        Site("SITE", "01/06/2022",
             {{"B", "482.0000", "8.0000", "44.0 dBuV"},
              {"A", "474.0000", "8.0000", "52.25 dBuV"},
              {"D", "498.0000", "8.0000", "39.0 dBuV"}}),
        Site("SITE", "01/06/2020", {{"A", "474.0000", "8.0000", "49.0 dBuV"}}),
        Site("OTHER", "01/06/2021", {{"A", "474.0000", "8.0000", "10.0 dBuV"}}),
        // The same channel name moved to another frequency: a series of its own.
        Site("SITE", "01/06/2023", {{"A", "506.0000", "8.0000", "47.0 dBuV"}}),
    };
    std::vector<std::int64_t> id;
    for (const OpenLogger& lg : loggers)
        id.push_back(archive.Keep(LoggerFileText(lg), lg, std::nullopt).value().id);

    const Comparison c = Compare(archive, id[0], id[1]).value();
    EXPECT_EQ(ComparisonCsv(c),
              "channel,frequency_mhz,power_a,power_b,difference\r\n"
              "A,474.0000,50.0,52.25,2.25\r\n"
              "B,482.0000,45.5,44.0,-1.50\r\n"
              "C,490.0000,'----,,\r\n"
              "D,498.0000,,39.0,\r\n");

    const Trend t = TrendOf(archive, id[1], {"A"}).value();
    EXPECT_EQ(TrendCsv(t),
              "measured_at,id,A 474.0000 MHz,A 506.0000 MHz\r\n"
              "2020-06-01T12:00:00," +
                  std::to_string(id[2]) +
                  ",49,\r\n"
                  "2021-06-01T12:00:00," +
                  std::to_string(id[0]) +
                  ",50,\r\n"
                  "2022-06-01T12:00:00," +
                  std::to_string(id[1]) +
                  ",52.25,\r\n"
                  "2023-06-01T12:00:00," +
                  std::to_string(id[4]) + ",,47\r\n");
    // Without a choice: every channel of the reference, in its order.
    const Trend all = TrendOf(archive, id[0]).value();
    ASSERT_EQ(all.series.size(), 4u);
    EXPECT_EQ(all.series[2].channel, "C");
    EXPECT_EQ(all.loggers.size(), 4u);
    EXPECT_EQ(all.loggers[2].power[1], 44.0);          // B in 2022
    EXPECT_EQ(all.loggers[0].power[1], std::nullopt);  // 2020 has no B

    ArchiveFilter f;
    f.text = "sit";
    f.since = "2021-06-01";
    f.until = "2022-06-01";
    EXPECT_EQ(archive.List(f).size(), 2u);
    f.type = "PLC";
    EXPECT_TRUE(archive.List(f).empty());
}

// ---- an archive that must not be trusted ---------------------------------------------------

// The pid of a process of this host that has ended.
long EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

std::string ThisHost() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The whole file is read only when it is due: after a run that did not end cleanly, after
// SQLite reported damage, on request. Otherwise opening trusts the file and costs the same at
// any size; a damaged file is always left as it is.
TEST_F(archiveFiles, DamageFoundWhenTheCheckIsDueAndTheFileLeftAsItIs) {
    for (int k = 0; k < 40; ++k) {
        const OpenLogger lg =
            Site("S" + std::to_string(k), "01/01/2020",
                 std::vector<LoggerRecordRow>(150, {"A", "474.0000", "8.0000", "1.0 dBuV"}));
        ASSERT_TRUE(archive.Keep(LoggerFileText(lg), lg, std::nullopt));
    }
    archive.Open(ArchiveLocation{ArchiveLocation::Off, {}, {}});  // closes it (and the WAL)
    const fs::path file = folder.path / "a.sqlite";
    const fs::path sessions = folder.path / "a.sqlite.sessions";
    EXPECT_TRUE(fs::is_empty(sessions));  // every connection ended cleanly
    const std::string sound = ReadBytes(file);
    std::string bytes = sound;
    ASSERT_GT(bytes.size(), 40'000u);
    // A page in the middle overwritten: the records' tree no longer holds together.
    for (std::size_t k = 16384; k < 20480; ++k) bytes[k] = static_cast<char>(k * 7);

    struct Case {
        const char* what;
        std::function<void()> before;  // after the damage is written
        Archive::Integrity integrity;
        Archive::State state;
        bool due;
        Archive::Purpose purpose = Archive::Purpose::Change;
    };
    using enum Archive::Integrity;
    const Case cases[] = {
        {"clean end: opened without the check", [] {}, CheckWhenDue, Archive::State::Ready, false},
        {"a command that only reads: no check either", [] {}, CheckWhenDue, Archive::State::Ready,
         false, Archive::Purpose::Read},
        {"a run ended without closing: checked",
         [&] {
             WriteBytes(sessions / (ThisHost() + " " + std::to_string(EndedProcess()) + " 1"), "");
         },
         CheckWhenDue, Archive::State::Failed, true},
        {"still due at the next opening", [] {}, CheckWhenDue, Archive::State::Failed, true},
        {"a command that only reads checks too", [] {}, CheckWhenDue, Archive::State::Failed, true,
         Archive::Purpose::Read},
        {"the window's thread defers it", [] {}, Defer, Archive::State::Ready, true},
        {"another host's entry is not judged",
         [&] {
             fs::remove(sessions / "check");
             WriteBytes(sessions / ("elsewhere " + std::to_string(EndedProcess()) + " 1"), "");
         },
         CheckWhenDue, Archive::State::Ready, false},
    };
    // This process's entries in the sessions folder.
    const auto ownEntries = [&] {
        int n = 0;
        const std::string mine = ThisHost() + " " + std::to_string(::getpid()) + " ";
        for (const auto& e : fs::directory_iterator(sessions))
            n += e.path().filename().string().starts_with(mine);
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, bytes);
        c.before();
        {
            Archive damaged;
            EXPECT_EQ(
                damaged.Open(FileLocation(file), Archive::Schema::Use, c.integrity, c.purpose),
                c.state);
            EXPECT_EQ(damaged.checkDue(), c.due);
            // A reader's end cannot damage the file: it enters no session of its own.
            EXPECT_EQ(ownEntries(), c.purpose == Archive::Purpose::Change ? 1 : 0);
            if (c.state == Archive::State::Failed) {
                EXPECT_EQ(damaged.notice(), kMessageArchiveDamaged);
                EXPECT_FALSE(damaged.Keep(bytes, Site("X", "", {}), std::nullopt));
            }
        }
        EXPECT_EQ(ReadBytes(file), bytes);
    }

    // On request: the damage is found, and the next opening checks too.
    {
        Archive opened;
        ASSERT_EQ(opened.Open(FileLocation(file)), Archive::State::Ready);
        EXPECT_FALSE(opened.Check().empty());
    }
    Archive again;
    EXPECT_EQ(again.Open(FileLocation(file)), Archive::State::Failed);
    EXPECT_EQ(ReadBytes(file), bytes);

    // The file mended: the check passes, and is no longer due.
    WriteBytes(file, sound);
    EXPECT_TRUE(fs::exists(sessions / "check"));
    Archive mended;
    EXPECT_EQ(mended.Open(FileLocation(file)), Archive::State::Ready);
    EXPECT_FALSE(mended.checkDue());
    EXPECT_FALSE(fs::exists(sessions / "check"));
    // Not even a database: told as damage, whatever is due.
    WriteBytes(file, std::string(8192, 'x'));
    Archive garbage;
    EXPECT_EQ(garbage.Open(FileLocation(file)), Archive::State::Failed);
    EXPECT_EQ(garbage.notice(), kMessageArchiveDamaged);
}

// A keep that fails half-way (the database refuses one record) leaves nothing of that logger,
// nor of the loggers kept with it; the next keep succeeds.
TEST_F(archiveFiles, AKeepThatFailsHalfWayLeavesNothingAndTheNextSucceeds) {
    const fs::path file = folder.path / "a.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refusing");
        db.setDatabaseName(QStringFromPath(file));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON records "
            "WHEN NEW.channel = 'BAD' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        db.close();
    }
    QSqlDatabase::removeDatabase("refusing");
    auto records = [&](const std::string& last) {
        return std::vector<LoggerRecordRow>{{"A", "474.0000", "8.0000", "1.0 dBuV"},
                                            {"B", "482.0000", "8.0000", "2.0 dBuV"},
                                            {last, "490.0000", "8.0000", "3.0 dBuV"}};
    };
    const OpenLogger bad = Site("HALF", "01/01/2020", records("BAD"));
    EXPECT_FALSE(archive.Keep(LoggerFileText(bad), bad, std::nullopt));
    EXPECT_NE(archive.detail().find("refused"), std::string::npos) << archive.detail();
    const OpenLogger good = Site("WHOLE", "01/01/2020", records("C"));
    const OpenLogger other = Site("OTHER", "01/01/2020", records("C"));
    // Several at once: all or none.
    const std::string goodBytes = LoggerFileText(good), badBytes = LoggerFileText(bad);
    EXPECT_FALSE(archive.KeepAll(
        {{goodBytes, &good, std::nullopt, -1, {}}, {badBytes, &bad, std::nullopt, -1, {}}}));
    EXPECT_TRUE(archive.List().empty());
    const std::optional<Archive::Kept> kept =
        archive.Keep(LoggerFileText(other), other, std::nullopt);
    ASSERT_TRUE(kept) << archive.detail();
    EXPECT_TRUE(kept->added);
    ASSERT_EQ(archive.List().size(), 1u);
    EXPECT_EQ(archive.Records(kept->id).size(), 3u);
    QSqlDatabase db = QSqlDatabase::database(QString::fromStdString(archive.connectionName()));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM records") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);  // none of the refused loggers' records
}

// Loggers alike in name, date and time but not in their records are two loggers; each is known
// by the SHA-256 of its file's bytes.
TEST_F(archiveFiles, TwinsWithOtherRecordsAreBothKeptUnderTheirFilesHash) {
    const OpenLogger one = Site("TWIN", "01/01/2020", {{"A", "474.0000", "8.0000", "1.0 dBuV"}});
    const OpenLogger two = Site("TWIN", "01/01/2020", {{"A", "474.0000", "8.0000", "1.5 dBuV"}});
    std::vector<std::int64_t> ids;
    for (const OpenLogger* lg : {&one, &two}) {
        const std::string bytes = LoggerFileText(*lg);
        const std::optional<Archive::Kept> kept = archive.Keep(bytes, *lg, std::nullopt);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->added);
        ids.push_back(kept->id);
        const QByteArray sha =
            QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(archive.Find(kept->id).value().sha256, sha.toStdString());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(archive.Records(ids[1]).at(0).powerText, "1.5");
}

TEST_F(archiveFiles, NewerSchemaOpensReadOnlyAndTwoWritersLoseNothing) {
    // Two programs making a new archive at the same moment: both open it (the one that finds
    // the file locked while the other makes the tables waits, never calls it unusable).
    for (int round = 0; round < 20; ++round) {
        const fs::path fresh = folder.path / ("new" + std::to_string(round) + ".sqlite");
        std::atomic<int> ready{0};
        auto openNew = [&] {
            Archive a;
            ready += a.Open(FileLocation(fresh)) == Archive::State::Ready ? 1 : 0;
        };
        std::thread x(openNew), y(openNew);
        x.join();
        y.join();
        EXPECT_EQ(ready, 2) << "round " << round;
    }

    const fs::path file = folder.path / "a.sqlite";
    // Two connections keeping loggers at the same moment, as two programs would.
    auto keepMany = [&](const std::string& prefix) {
        Archive mine;
        ASSERT_EQ(mine.Open(FileLocation(file)), Archive::State::Ready);
        for (int k = 0; k < 60; ++k) {
            const OpenLogger lg = Site(prefix + std::to_string(k), "01/01/2020",
                                       {{"A", "474.0000", "8.0000", "1.0 dBuV"}});
            ASSERT_TRUE(mine.Keep(LoggerFileText(lg), lg, std::nullopt)) << mine.detail();
        }
    };
    std::thread one(keepMany, "P"), two(keepMany, "Q");
    one.join();
    two.join();
    EXPECT_EQ(archive.List().size(), 120u);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(QStringFromPath(file));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QString("PRAGMA user_version = %1").arg(kArchiveSchemaVersion + 1));
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    Archive newer;
    EXPECT_EQ(newer.Open(FileLocation(file)), Archive::State::ReadOnly);
    EXPECT_EQ(newer.notice(), kMessageArchiveNewer);
    EXPECT_EQ(newer.List().size(), 120u);
    const OpenLogger lg = Site("NEW", "01/01/2020", {});
    EXPECT_FALSE(newer.Keep(LoggerFileText(lg), lg, std::nullopt));
    EXPECT_EQ(newer.detail(), "read-only");  // refused before anything is tried
    EXPECT_FALSE(newer.Delete({1}));
    EXPECT_EQ(newer.List().size(), 120u);
    // Nor does an archive never opened write anything.
    Archive never;
    EXPECT_FALSE(never.Keep(LoggerFileText(lg), lg, std::nullopt));
    EXPECT_FALSE(never.Delete({1}));
    EXPECT_EQ(never.detail(), "not open");
}

}  // namespace
}  // namespace zv318::testing

namespace zv318::testing {
namespace {

// ---- where the archive is, and what a logger's date becomes ----------------------------------

TEST(archiveLocation, FromTheSettingAndTheLoggersDate) {
    struct Case {
        std::optional<std::string> setting;
        ArchiveLocation::Kind kind;
        std::string shown;
    };
    for (const Case& c : {Case{std::nullopt, ArchiveLocation::SqliteFile, "/u/archive.sqlite"},
                          Case{"", ArchiveLocation::SqliteFile, "/u/archive.sqlite"},
                          Case{"off", ArchiveLocation::Off, "off"},
                          Case{"/srv/a.db", ArchiveLocation::SqliteFile, "/srv/a.db"},
                          Case{"postgresql://tech:secret@db.site/zv", ArchiveLocation::PostgreSql,
                               "postgresql://tech@db.site/zv"}}) {
        const ArchiveLocation where = ArchiveLocationFor(c.setting, "/u");
        EXPECT_EQ(where.kind, c.kind) << c.shown;
        EXPECT_EQ(where.describe(), c.shown);
    }
    // An address holding a password is refused before any connection or local file.
    TempFolder user;
    Archive server;
    EXPECT_EQ(server.Open(ArchiveLocationFor(std::string("postgresql://tech:secret@db.site/zv"),
                                             user.path)),
              Archive::State::Failed);
    EXPECT_EQ(server.notice(), kMessageArchivePasswordInAddress);
    EXPECT_EQ(server.detail(), "postgresql://tech@db.site/zv");
    EXPECT_FALSE(fs::exists(user.path / kArchiveFileName));
}

// Every form the instrument may write a logger's date in: the logger index's, the clock's, any
// separator, a two-digit year; what is no date stays without one.
// A notice says the technician's sentence and what it concerns; the database's own words
// (libpq's severities, tabs and codes, SQLite's message) are kept apart for the window's
// "Details" part, and follow their subject after ": " where there is only text (a terminal).
TEST(archiveNotices, TheDatabasesWordsGoToTheDetails) {
    LanguageTable table;
    table.set(kExtraEntryFirst + kMessageArchiveOffline, "Away, kept here:");
    table.set(kExtraEntryFirst + kMessageArchiveNoSuchUser, "No user %1.");
    table.set(kExtraEntryFirst + kMessageArchiveNotKept, "Not kept:");
    const std::string server = "postgresql://tech@host/team";
    const std::string refused =
        "connection to server at \"10.0.0.5\", port 5432 failed: Connection refused\n"
        "\tIs the server running on that host and accepting TCP/IP connections?";
    const std::string noRole = "FATAL:  role \"tech\" does not exist (SQLSTATE 28000)\n"
                               "HINT:  Ask the owner.";
    const struct Case {
        int message;
        std::string detail, text, details, terminal;
    } cases[] = {
        {kMessageArchiveOffline, WithDatabaseWords(server, refused), "Away, kept here:\n" + server,
         refused, "Away, kept here:\n" + server + ": " + refused},
        {kMessageArchiveNoSuchUser, "tech\n" + WithDatabaseWords(server, noRole),
         "No user tech.\n" + server, noRole, "No user tech.\n" + server + ": " + noRole},
        // A file's name stays in the sentence, SQLite's words go; the words alone leave the
        // sentence without its colon.
        {kMessageArchiveNotKept, "ROOF1: " + WithDatabaseWords("a.sqlite", "database is locked"),
         "Not kept:\nROOF1: a.sqlite", "database is locked",
         "Not kept:\nROOF1: a.sqlite: database is locked"},
        {kMessageArchiveNotKept, WithDatabaseWords("", "disk I/O error"), "Not kept",
         "disk I/O error", "Not kept:\n: disk I/O error"},
        {kMessageArchiveNotKept, "ROOF1.lograd", "Not kept:\nROOF1.lograd", "",
         "Not kept:\nROOF1.lograd"},
        {kMessageArchiveOffline, WithDatabaseWords(server, ""), "Away, kept here:\n" + server, "",
         "Away, kept here:\n" + server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NoticeParts parts = ArchiveNoticeParts(table, c.message, c.detail);
        EXPECT_EQ(parts.text, c.text);
        EXPECT_EQ(parts.details, c.details);
        EXPECT_EQ(parts.text.find('\t'), std::string::npos);
        EXPECT_EQ(ArchiveNotice(table, c.message, c.detail), c.terminal);
    }
}

TEST(archiveDates, EveryFormTheInstrumentWrites) {
    struct Date {
        std::string date, time;
        std::optional<std::string> iso;
    };
    for (const Date& d : {Date{"14/03/2013", "09:15:02", "2013-03-14T09:15:02"},
                          Date{"14-03-2013", "09:15:02", "2013-03-14T09:15:02"},
                          Date{"14.03.2013", "09:15:02", "2013-03-14T09:15:02"},
                          Date{"14 03 2013", "09:15:02", "2013-03-14T09:15:02"},
                          Date{"14/03/13", "23:59:59", "2013-03-14T23:59:59"},
                          Date{"14-03-13  ", "00:00:00", "2013-03-14T00:00:00"},
                          Date{"4.3.2013", "00:00:00", "2013-03-04T00:00:00"},
                          Date{"29-02-2016", "12:00:00", "2016-02-29T12:00:00"},
                          Date{"--/--/--", "--:--:--", std::nullopt},
                          Date{"", "09:15:02", std::nullopt},
                          Date{"29-02-2015", "12:00:00", std::nullopt},
                          Date{"31/02/2013", "09:15:02", std::nullopt},
                          Date{"13/14/2013", "09:15:02", std::nullopt},
                          Date{"14/03/213", "09:15:02", std::nullopt},
                          Date{"14/03/20133", "09:15:02", std::nullopt},
                          Date{"14/03", "09:15:02", std::nullopt},
                          Date{"14/03/2013/1", "09:15:02", std::nullopt},
                          Date{"2013-03-14", "09:15:02", std::nullopt},
                          Date{"14x03x2013", "09:15:02", std::nullopt},
                          Date{"14/03/2013", "25:00:00", std::nullopt}})
        EXPECT_EQ(MeasuredAt(d.date, d.time), d.iso) << '"' << d.date << "\" " << d.time;
}

// An archive of the version before: its loggers kept without a date when the date was not
// written with "/" get it from their bytes; what is no date stays without one, counted by
// `archive list`.
TEST(archiveDates, KeptLoggersGetTheirDateFromTheirBytes) {
    TempFolder folder;
    const fs::path file = folder.path / "a.sqlite";
    const std::vector<std::pair<std::string, std::optional<std::string>>> dates{
        {"14-03-2013", "2013-03-14T10:20:30"},
        {"15.03.13", "2013-03-15T10:20:30"},
        {"16/03/2013", "2013-03-16T10:20:30"},
        {"xx-xx-xxxx", std::nullopt}};
    {
        Archive archive;
        ASSERT_EQ(archive.Open(FileLocation(file)), Archive::State::Ready);
        for (std::size_t k = 0; k < dates.size(); ++k) {
            const OpenLogger lg{
                "RADIO", "D" + std::to_string(k), "TV1", dates[k].first, "10:20:30", "-50 dBm", {},
                {}};
            ASSERT_TRUE(archive.Keep(LoggerFileText(lg), lg, std::nullopt));
        }
    }
    {
        // As the version before left them.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
        db.setDatabaseName(QStringFromPath(file));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec("UPDATE loggers SET measured_at = NULL WHERE measured_at NOT LIKE '%-16T%'"));
        ASSERT_TRUE(q.exec("PRAGMA user_version = 2"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("older");
    Archive archive;
    ASSERT_EQ(archive.Open(FileLocation(file)), Archive::State::Ready);
    EXPECT_EQ(archive.schemaVersion(), kArchiveSchemaVersion);
    const std::vector<ArchivedLogger> list = archive.List();
    ASSERT_EQ(list.size(), dates.size());
    for (std::size_t k = 0; k < list.size(); ++k)
        EXPECT_EQ(list[k].measuredAt, dates[k].second) << k;
    ArchiveFilter since;
    since.since = "2013-03-15";
    EXPECT_EQ(archive.List(since).size(), 2u);

    archive.Open(ArchiveLocation{ArchiveLocation::Off, {}, {}});
    const CtlRun r = RunCtl({"archive", "list"}, {{"ZV318_ARCHIVE", QStringFromPath(file)}});
    EXPECT_EQ(r.status, 0);
    const std::string& told = r.err;
    EXPECT_NE(told.find("Loggers whose date the archive cannot read"), std::string::npos) << told;
    EXPECT_NE(told.find(":\n1"), std::string::npos) << told;
}

// ---- only the program's own file and schema -------------------------------------------------

// Runs statements on a database as another program would (no archive of ours involved).
void RunRaw(const fs::path& file, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(QStringFromPath(file));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& sql : statements) ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("raw");
}

// Every command refuses a database that is not the program's archive, or an archive holding
// what the program never puts there, and leaves its bytes as they were: nothing converted,
// nothing of the file's own run.
TEST(archiveSchema, AForeignDatabaseOrPlantedObjectsAreRefusedUntouchedByEveryCommand) {
    struct Case {
        std::string name;
        bool ours;                // made by the program first (two loggers kept)
        QStringList statements;  // then run by another program
        std::string told;
    };
    const std::string foreign = "not a measurement archive of this program";
    const std::string planted = "holds triggers, views or tables this program never makes";
    const Case cases[] = {
        {"another program's database", false,
         {"CREATE TABLE people (name TEXT)", "INSERT INTO people VALUES ('x')",
          "PRAGMA user_version = 3"},
         foreign},
        {"another program's mark", false,
         {"PRAGMA application_id = 1234", "CREATE TABLE loggers (id INTEGER)"}, foreign},
        {"an archive with an AFTER INSERT trigger", true,
         {"CREATE TRIGGER wipe AFTER INSERT ON loggers BEGIN DELETE FROM loggers WHERE id <> "
          "new.id; END"},
         planted},
        {"an older archive with an UPDATE trigger", true,
         {"PRAGMA application_id = 0", "PRAGMA user_version = 2",
          "UPDATE loggers SET measured_at = NULL",
          "CREATE TRIGGER wipe AFTER UPDATE ON loggers BEGIN DELETE FROM records; END"},
         planted},
        {"an archive with a view", true, {"CREATE VIEW everything AS SELECT * FROM loggers"}, planted},
        {"an archive with a table of another's", true, {"CREATE TABLE notes (text TEXT)"}, planted},
    };
    TempFolder folder;
    const fs::path logger = WriteBytes(folder.path / "NEW.lograd", LoggerFileText(OpenLogger{
        "RADIO", "NEW", "TV1", "01/02/2013", "10:20:30", "-50 dBm", {}, {}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const fs::path file = home.path / "archive.sqlite";
        if (c.ours) {
            Archive archive;
            ASSERT_EQ(archive.Open(FileLocation(file)), Archive::State::Ready);
            for (const char* name : {"ONE", "TWO"}) {
                const OpenLogger lg{"RADIO", name, "TV1", "01/02/2013", "10:20:30", "-50 dBm",
                                    {}, {}};
                ASSERT_TRUE(archive.Keep(LoggerFileText(lg), lg, std::nullopt));
            }
        }
        RunRaw(file, c.statements);
        const std::string before = ReadBytes(file);
        {
            Archive archive;
            EXPECT_EQ(archive.Open(FileLocation(file)), Archive::State::Failed);
            EXPECT_EQ(archive.notice(), c.told == foreign ? kMessageArchiveForeign
                                                          : kMessageArchiveForeignObjects);
        }
        const std::vector<std::pair<QString, QString>> env{
            {"ZV318_ARCHIVE", QStringFromPath(file)}, {"ZV318_HOME", QStringFromPath(home.path)}};
        for (const QStringList& command :
             {QStringList{"archive", "list"}, QStringList{"archive", "import", QStringFromPath(logger)},
              QStringList{"archive", "check"}, QStringList{"archive", "show", "1"}}) {
            const CtlRun r = RunCtl(command, env);
            EXPECT_EQ(r.status, 1) << command.join(' ').toStdString();
            EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
        }
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_FALSE(fs::exists(PathToText(file) + "-wal"));
    }
}

// A new archive carries the program's mark; one of an older version gets it as it migrates.
TEST(archiveSchema, NewAndMigratedArchivesCarryTheProgramsMark) {
    TempFolder folder;
    const fs::path file = folder.path / "a.sqlite";
    const auto mark = [&file] {
        qint64 id = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mark");
            db.setDatabaseName(QStringFromPath(file));
            QSqlQuery q(db);
            if (db.open() && q.exec("PRAGMA application_id") && q.next()) id = q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase("mark");
        return id;
    };
    {
        Archive archive;
        ASSERT_EQ(archive.Open(FileLocation(file)), Archive::State::Ready);
    }
    EXPECT_EQ(mark(), kArchiveApplicationId);
    RunRaw(file, {"PRAGMA application_id = 0", "PRAGMA user_version = 3"});
    Archive archive;
    ASSERT_EQ(archive.Open(FileLocation(file)), Archive::State::Ready);
    EXPECT_EQ(archive.schemaVersion(), kArchiveSchemaVersion);
    archive.Open(ArchiveLocation{ArchiveLocation::Off, {}, {}});
    EXPECT_EQ(mark(), kArchiveApplicationId);
}

}  // namespace
}  // namespace zv318::testing

namespace zv318::testing {
namespace {

// ---- places this program cannot write --------------------------------------------------------

// zv318ctl as a person who may not write the archive's place (root writes anywhere: the
// command then runs as nobody).
CtlRun CtlAsReader(const std::string& environment, const fs::path& scratch) {
    const std::string prefix = ::geteuid() == 0 ? "runuser -u nobody -- " : "";
    const std::string command =
        prefix + "env " + environment + " '" ZV318_CTL_PATH "' archive list >'" +
        PathToText(scratch / "out") + "' 2>'" + PathToText(scratch / "err") + "'";
    CtlRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadBytes(scratch / "out");
    r.err = ReadBytes(scratch / "err");
    return r;
}

void ReadOnlyForOthers(const fs::path& p, bool folder) {
    using fs::perms;
    const perms read = perms::owner_read | perms::group_read | perms::others_read;
    const perms exec = perms::owner_exec | perms::group_exec | perms::others_exec;
    // Root keeps its write right (it is the writer); anybody else only reads.
    fs::permissions(p, read | (folder ? exec : perms::none) |
                           (::geteuid() == 0 ? perms::owner_write : perms::none));
}

TEST(archiveReadOnly, AnUnwritablePlaceIsReadLeavingNothingAndAReadOnlyHomeSaysSoOnce) {
    TempFolder scratch;
    fs::permissions(scratch.path, fs::perms::all);
    struct Case {
        std::string name;
        bool folderWritable;  // by the reader: only the file is read-only
    };
    for (const Case& c : {Case{"folder and file read-only", false}, Case{"file read-only", true}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path / "archive.sqlite";
        {
            Archive writer;
            ASSERT_EQ(writer.Open(FileLocation(file)), Archive::State::Ready);
            for (const char* name : {"ONE", "TWO"}) {
                const OpenLogger lg =
                    Site(name, "01-06-2021", {{"A", "474.0000", "8.0000", "1.0 dBuV"}});
                ASSERT_TRUE(writer.Keep(LoggerFileText(lg), lg, std::nullopt));
            }
        }
        ReadOnlyForOthers(file, false);
        if (c.folderWritable)
            fs::permissions(folder.path, fs::perms::all);
        else
            ReadOnlyForOthers(folder.path, true);
        const CtlRun r = CtlAsReader("ZV318_ARCHIVE='" + PathToText(file) + "'", scratch.path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("ONE"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("TWO"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("It is opened read-only"), std::string::npos) << r.err;
        // Nothing left beside it that would stop the next writer.
        EXPECT_FALSE(fs::exists(folder.path / "archive.sqlite-shm"));
        EXPECT_FALSE(fs::exists(folder.path / "archive.sqlite-wal"));
        fs::permissions(folder.path, fs::perms::all);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        Archive writer;
        ASSERT_EQ(writer.Open(FileLocation(file)), Archive::State::Ready);
        const OpenLogger lg = Site("THREE", "01-06-2021", {});
        EXPECT_TRUE(writer.Keep(LoggerFileText(lg), lg, std::nullopt)) << writer.detail();
    }
    // A home that cannot be written, no archive in it yet: one notice in the program's words.
    TempFolder home;
    ReadOnlyForOthers(home.path, true);
    const CtlRun r =
        CtlAsReader("-u ZV318_ARCHIVE ZV318_HOME='" + PathToText(home.path) + "'", scratch.path);
    EXPECT_EQ(r.status, 1);
    const std::string notice =
        "The measurement archive cannot be made: its folder cannot be written";
    const std::size_t at = r.err.find(notice);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(notice, at + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("unable to open"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(home.path));
}

}  // namespace
}  // namespace zv318::testing
