// Every query of the portal, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "portal/migrations.h"

namespace quenby::portal::test {
namespace {

// Exercises the portal's storage queries through the storage and pool members that BackendTest
// supplies, once per database backend. A test usually creates accounts with addPlayer, stores
// reports under the returned ids with addReport, then changes some state and reads the ranking
// back through board. Times are plain integers chosen by the tests, so the results of the
// StorageTest cases do not hang on the clock. The two PostgresConnection tests stand apart from
// the fixture: they open a database of their own, because they depend on statement timeouts and on
// ending server sessions.
class StorageTest : public BackendTest {
protected:
    // Expectations here are the non-fatal kind because ASSERT macros cannot be used in a function
    // that returns a value. After a failed creation the test goes on with whatever id was set, 0
    // by default.
    std::int64_t addPlayer(const std::string& email, bool confirmed = true) {
        std::int64_t id = 0;
        EXPECT_EQ(storage.createPlayer(email, "hash", confirmed, 1000, &id), Outcome::Done);
        return id;
    }

    // A ranked report of the player unless ranked is false; the
    // fingerprint tells reports apart.
    std::int64_t addReport(std::int64_t player, std::int64_t score, std::int64_t at,
                           bool ranked = true, const std::string& machine = "M1") {
        ReportRow row;
        row.receivedAt = at;
        row.playerId = player;
        row.userName = "user";
        row.machine = machine;
        row.peerAddress = "127.0.0.1";
        row.score = score;
        // The two fields move together: an unranked row gets the verdict that the tests later look
        // for in flaggedReports.
        row.verdict = ranked ? "genuine" : "stored-copies";
        row.ranked = ranked;
        // storeReport answers Exists for a repeated fingerprint, so each call needs a new one:
        // "fp1", "fp2" and so on.
        row.fingerprint = "fp" + std::to_string(++reports_);
        std::int64_t id = 0;
        EXPECT_EQ(storage.storeReport(row, &id), Outcome::Done);
        return id;
    }

    // The default range ends above every receivedAt that the tests calling it without arguments
    // use, so it acts as the all-time board.
    std::vector<std::pair<std::string, std::int64_t>> board(std::int64_t from = 0,
                                                            std::int64_t to = 1000000) {
        auto lines = storage.leaderboard(from, to);
        EXPECT_TRUE(lines.has_value());
        std::vector<std::pair<std::string, std::int64_t>> simple;
        int rank = 0;
        // A failed query has already been recorded above; value_or then gives an empty list, so
        // that the loop does not read an empty optional.
        for (const BoardLine& line : lines.value_or(std::vector<BoardLine>{})) {
            // Ranks must run 1, 2, 3 without gaps, also on a tie: two players with 300 points get
            // ranks 1 and 2, not a shared 1.
            EXPECT_EQ(line.rank, ++rank);
            simple.emplace_back(line.email, line.score);
        }
        return simple;
    }

    // GoogleTest builds a new fixture object for each test, so the count starts again at 0 every
    // time.
    int reports_ = 0;
};

using Board = std::vector<std::pair<std::string, std::int64_t>>;

TEST_P(StorageTest, MigratingAgainLeavesTheSchemaAtItsVersion) {
    auto db = pool.lease();
    // The fixture's database is already migrated, so the second run must succeed without changing
    // anything. A new schema version means changing both numbers in this test.
    EXPECT_EQ(schemaVersion(*db), 3);
    std::string error;
    EXPECT_TRUE(migrate(*db, error)) << error;
    EXPECT_EQ(schemaVersion(*db), 3);
}

TEST_P(StorageTest, AnAddressHasOneAccount) {
    std::int64_t id = addPlayer("anna@example.org");
    // The second attempt brings another hash and time. The checks below find "hash" and 1000, so a
    // refused creation must leave the first row as it was.
    EXPECT_EQ(storage.createPlayer("anna@example.org", "other", true, 2000), Outcome::Exists);
    auto found = storage.playerByEmail("anna@example.org");
    // The result has two layers: the outer optional is empty when the query failed, the inner one
    // when no row matched. Both are tested before the row is read.
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->id, id);
    EXPECT_EQ((*found)->passwordHash, "hash");
    EXPECT_TRUE((*found)->confirmed);
    EXPECT_EQ((*found)->createdAt, 1000);
    auto unknown = storage.playerByEmail("bert@example.org");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(*unknown);
}

TEST_P(StorageTest, ValuesThatLookLikeSqlAreStoredAsTheyAre) {
    // Pasted into a statement as text, the quote would end the string literal and the rest would
    // run as SQL. Passed as a bound value, it is just an odd address.
    const std::string email = "x'); DROP TABLE players;--@example.org";
    std::int64_t id = addPlayer(email);
    auto found = storage.playerById(id);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->email, email);
    // No such player was added, so only the outer layer is checked: the query can succeed only
    // while the players table still exists.
    EXPECT_TRUE(storage.playerByEmail("anna@example.org").has_value());
}

TEST_P(StorageTest, ATokenIsUsedOnceBeforeItExpiresAndOnlyAsItsKind) {
    std::int64_t id = addPlayer("anna@example.org");
    ASSERT_TRUE(storage.addToken("once", "reset", id, 100));
    ASSERT_TRUE(storage.addToken("late", "reset", id, 100));
    ASSERT_TRUE(storage.addToken("kind", "confirm", id, 100));
    // At time 50 the token, which expires at 100, yields its player. Using it also consumes it, so
    // the same call on the next line finds nothing.
    EXPECT_EQ(storage.useToken("once", "reset", 50), id);
    EXPECT_EQ(storage.useToken("once", "reset", 50), std::nullopt);
    // The expiry time itself is already too late: a token that expires at 100 is refused at 100.
    EXPECT_EQ(storage.useToken("late", "reset", 100), std::nullopt);
    // Asking with the wrong kind must neither yield the player nor use the token up; the lookups
    // below still find it as "confirm".
    EXPECT_EQ(storage.useToken("kind", "reset", 50), std::nullopt);
    // tokenPlayer looks without consuming, which is why it is asked twice with the same answer.
    EXPECT_EQ(storage.tokenPlayer("kind", "confirm", 50), id);
    EXPECT_EQ(storage.tokenPlayer("kind", "confirm", 50), id);
    EXPECT_EQ(storage.useToken("unknown", "reset", 50), std::nullopt);
    ASSERT_TRUE(storage.dropTokens(id, "confirm"));
    EXPECT_EQ(storage.tokenPlayer("kind", "confirm", 50), std::nullopt);
}

TEST_P(StorageTest, HitsCountInTheirWindowAndStartAgainInTheNext) {
    // The second argument is the window the hit falls in, and the result is the count including
    // this hit. Each key counts separately.
    EXPECT_EQ(storage.hit("k", 0), 1);
    EXPECT_EQ(storage.hit("k", 0), 2);
    EXPECT_EQ(storage.hit("other", 0), 1);
    EXPECT_EQ(storage.hits("k", 0), 2);
    EXPECT_EQ(storage.hit("k", 900), 1);
    // The hit in window 900 replaced the count for this key, so window 0 now reads 0 and not its
    // former 2.
    EXPECT_EQ(storage.hits("k", 0), 0);
    EXPECT_EQ(storage.hits("k", 900), 1);
    ASSERT_TRUE(storage.clearHits("k"));
    EXPECT_EQ(storage.hits("k", 900), 0);
}

TEST_P(StorageTest, AReportIsStoredWithItsValuesAndItsRepeatIsKnown) {
    std::int64_t player = addPlayer("anna@example.org");
    ReportRow row;
    row.receivedAt = 77;
    row.playerId = player;
    row.userName = "anna@example.org";
    row.machine = "33221100-5544-7766-8899-AABBCCDDEEFF";
    row.peerAddress = "127.0.0.1";
    row.score = 120;
    // This value, the total play time and the checksum lie above 2147483647, the largest signed
    // 32-bit integer. A narrower column or conversion on either backend would fail the comparisons
    // below.
    row.bestGameMs = 4000000000;
    row.totalPlayMs = 4100000000;
    row.clockCalls = 1998;
    row.systemText = "CPU INTEL PENTIUM Ver 6.1 Build 0";
    row.exeChecksum = 3395655888;
    row.exeLength = 3;
    row.versionCode = 1;
    row.verdict = "genuine";
    row.ranked = true;
    row.fingerprint = "same";
    std::int64_t id = 0;
    ASSERT_EQ(storage.storeReport(row, &id), Outcome::Done);
    // The row is unchanged, fingerprint included, so it counts as a repeat. The size check at the
    // end shows that no second row was stored.
    EXPECT_EQ(storage.storeReport(row), Outcome::Exists);

    auto stored = storage.report(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->row.playerId, player);
    EXPECT_EQ(stored->row.machine, "33221100-5544-7766-8899-AABBCCDDEEFF");
    EXPECT_EQ(stored->row.bestGameMs, 4000000000);
    EXPECT_EQ(stored->row.totalPlayMs, 4100000000);
    EXPECT_EQ(stored->row.exeChecksum, 3395655888);
    EXPECT_EQ(stored->row.systemText, "CPU INTEL PENTIUM Ver 6.1 Build 0");
    EXPECT_TRUE(stored->row.ranked);
    auto mine = storage.playerReports(player, 10);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->size(), 1u);
}

TEST_P(StorageTest, TheBoardHasOneLinePerPlayerAndATieGoesToTheEarlierScore) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t bert = addPlayer("bert@example.org");
    std::int64_t cleo = addPlayer("cleo@example.org");
    addReport(anna, 100, 10);
    addReport(bert, 300, 20);
    addReport(anna, 300, 30);
    addReport(anna, 200, 40);
    addReport(cleo, 900, 50, false);
    addReport(cleo, 50, 60);
    // Bert and Anna both reach 300, but Bert's came at 20 and Anna's at 30, so he leads. Anna's
    // later 200 does not lower her best, and Cleo's unranked 900 is passed over for her ranked 50.
    EXPECT_EQ(
        board(),
        (Board{{"bert@example.org", 300}, {"anna@example.org", 300}, {"cleo@example.org", 50}}));
}

TEST_P(StorageTest, BannedPlayersMachinesAndUnconfirmedAccountsAreNotListed) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t bert = addPlayer("bert@example.org");
    std::int64_t cleo = addPlayer("cleo@example.org", false);
    std::int64_t dora = addPlayer("dora@example.org");
    addReport(anna, 100, 10);
    addReport(bert, 200, 10);
    addReport(cleo, 300, 10);
    // Dora's best comes from the machine to be banned and a lower score from another one. The ban
    // must make her fall back to 40 rather than remove her line.
    addReport(dora, 400, 10, true, "BAD");
    addReport(dora, 40, 11, true, "M2");
    ASSERT_TRUE(storage.setPlayerBanned("bert@example.org", true));
    ASSERT_TRUE(storage.setMachineBanned("BAD", true, 5));
    EXPECT_EQ(storage.machineBanned("BAD"), true);
    EXPECT_EQ(storage.machineBanned("M2"), false);
    EXPECT_EQ(board(), (Board{{"anna@example.org", 100}, {"dora@example.org", 40}}));
    // Bans hide reports without deleting them: once both are lifted, the 400 and the 200 are back
    // on the board with nothing stored anew.
    ASSERT_TRUE(storage.setMachineBanned("BAD", false, 6));
    ASSERT_TRUE(storage.setPlayerBanned("bert@example.org", false));
    EXPECT_EQ(
        board(),
        (Board{{"dora@example.org", 400}, {"bert@example.org", 200}, {"anna@example.org", 100}}));
    // An address without an account gives a false result, so the caller can tell that nobody was
    // banned.
    EXPECT_FALSE(storage.setPlayerBanned("nobody@example.org", true));
    // Confirming works on reports stored earlier as well: Cleo's 300 appears without a new report.
    ASSERT_TRUE(storage.setConfirmed(cleo));
    EXPECT_EQ(board(), (Board{{"dora@example.org", 400},
                              {"cleo@example.org", 300},
                              {"bert@example.org", 200},
                              {"anna@example.org", 100}}));
}

TEST_P(StorageTest, APeriodCountsTheReportsReceivedInIt) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t bert = addPlayer("bert@example.org");
    // The times sit on both sides of each edge of the period from 100 to 200. The start belongs to
    // it and the end does not, so 100 and 199 count while 99 and 200 do not.
    addReport(anna, 500, 99);
    addReport(anna, 100, 100);
    addReport(bert, 200, 199);
    addReport(bert, 900, 200);
    EXPECT_EQ(board(100, 200), (Board{{"bert@example.org", 200}, {"anna@example.org", 100}}));
    EXPECT_EQ(board(), (Board{{"bert@example.org", 900}, {"anna@example.org", 500}}));
    // Once read, the period's board follows the reports stored after.
    addReport(anna, 250, 150);
    // Received at 200, this score is outside the period, so Bert stays at 200 there. Anna's 250 at
    // 150 is inside and lifts her above him.
    addReport(bert, 999, 200);
    EXPECT_EQ(board(100, 200), (Board{{"anna@example.org", 250}, {"bert@example.org", 200}}));
    // A start after the end gives an empty board and not a failure, since board also expects the
    // query to succeed.
    EXPECT_EQ(board(300, 200), Board{}) << "an empty range";
}

TEST_P(StorageTest, TheBoardIsReadAPageAtATimeAndAPlayersLineCarriesItsRank) {
    std::vector<std::int64_t> ids;
    for (const char* name : {"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"}) {
        ids.push_back(addPlayer(name));
    }
    std::int64_t later = addPlayer("later@x.org");
    addReport(ids[0], 500, 10);
    addReport(ids[1], 400, 11);
    addReport(ids[2], 400, 12);
    addReport(ids[3], 300, 13);
    addReport(ids[4], 100, 14);
    addReport(ids[2], 450, 15);
    // The last two arguments are the page size and the number of lines to skip. The order is a
    // 500, c 450, b 400, d 300, e 100, so skipping two gives b and d. Their ranks are 3 and 4,
    // counted from the top of the board and not of the page.
    auto page = storage.leaderboard(0, 1000000, 2, 2);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 2u);
    EXPECT_EQ((*page)[0].rank, 3);
    EXPECT_EQ((*page)[0].email, "b@x.org");
    EXPECT_EQ((*page)[1].rank, 4);
    EXPECT_EQ((*page)[1].score, 300);
    // Five players are listed, so skipping five runs past the end, which is an empty page and no
    // error.
    EXPECT_EQ(storage.leaderboard(0, 1000000, 10, 5)->size(), 0u);

    // This ties with b's 400, received at 11, and so ranks after it. The expected ranks become a
    // 1, c 2, b 3, later 4, d 5 and e 6.
    addReport(later, 400, 16);
    struct Case {
        std::int64_t player;
        int rank;
        std::int64_t score;
    };
    for (Case c : {Case{ids[0], 1, 500}, Case{ids[2], 2, 450}, Case{ids[1], 3, 400},
                   Case{later, 4, 400}, Case{ids[4], 6, 100}}) {
        auto line = storage.boardLine(0, 1000000, c.player);
        ASSERT_TRUE(line && *line) << c.player;
        EXPECT_EQ((*line)->rank, c.rank) << c.player;
        EXPECT_EQ((*line)->score, c.score) << c.player;
    }
    std::int64_t none = addPlayer("none@x.org");
    // A player without reports has no line: the query succeeds and the inner optional is empty.
    auto line = storage.boardLine(0, 1000000, none);
    ASSERT_TRUE(line);
    EXPECT_FALSE(*line);
}

TEST_P(StorageTest, ABoardOfReportsStoredBeforeTheBestsWereKeptIsMadeWhenMigrating) {
    // A database at the first schema version with its reports, as stored
    // before the bests were kept.
    MigratedDatabase old;
    std::string error;
    // The pool is opened directly and the first migration is run by hand, so that old rows can be
    // written before the later migrations run.
    std::string url = freshDatabaseUrl(GetParam(), old.folder.path(), error);
    ASSERT_FALSE(url.empty()) << error;
    ASSERT_TRUE(old.pool.open(url, 1, error)) << error;
    {
        // The lease ends with this block. The pool is opened with a size of 1, so keeping the
        // connection would leave none for the migration that follows.
        auto db = old.pool.lease();
        ASSERT_GE(schemaVersion(*db), 0);
        for (std::string_view statement : migrations()[0].statements) {
            ASSERT_TRUE(db->execute(dialectStatement(statement, db->dialect())).ok);
        }
        // Recording version 1 makes the later migrate call go on from the second migration instead
        // of repeating the first.
        ASSERT_TRUE(db->run("INSERT INTO schema_version (version) VALUES (1)", {}).ok);
        // The ids are not read back: the report rows below count on this new table numbering the
        // players 1 and 2 in this order.
        for (const char* email : {"anna@x.org", "bert@x.org"}) {
            ASSERT_TRUE(db->run("INSERT INTO players (email, password_hash, confirmed, created_at)"
                                " VALUES ($1, 'h', 1, 1)",
                                {std::string(email)})
                            .ok);
        }
        const char* insert =
            "INSERT INTO reports (received_at, player_id, user_name, machine, peer_address, score,"
            " best_game_ms, total_play_ms, clock_calls, system_text, exe_checksum, exe_length,"
            " version_code, verdict, ranked, fingerprint)"
            " VALUES ($1, $2, 'u', 'M', 'p', $3, 0, 0, 0, 's', 0, 0, 1, 'genuine', $4, $5)";
        struct Row {
            std::int64_t at, player, score, ranked;
        };
        // Player 1 has ranked scores of 70 and 80 and an unranked 999; player 2 has 90. Migrating
        // must build the bests from these rows, giving Bert's 90 first and Anna's 80 second.
        for (Row r : {Row{1, 1, 70, 1}, Row{2, 2, 90, 1}, Row{3, 1, 80, 1}, Row{4, 1, 999, 0}}) {
            ASSERT_TRUE(
                db->run(insert, {r.at, r.player, r.score, r.ranked, "fp" + std::to_string(r.at)})
                    .ok);
        }
    }
    ASSERT_TRUE(old.storage.migrate(error)) << error;
    auto lines = old.storage.leaderboard(0, kAllTimeEnd);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].email, "bert@x.org");
    EXPECT_EQ((*lines)[1].score, 80);
}

TEST_P(StorageTest, AFlaggedReportIsDecidedOnce) {
    std::int64_t anna = addPlayer("anna@example.org");
    addReport(anna, 100, 10);
    std::int64_t flagged = addReport(anna, 700, 20, false);
    std::int64_t other = addReport(anna, 800, 30, false);
    // Just the two unranked reports wait for a decision, the earlier one first; the ranked 100 is
    // not among them.
    auto waiting = storage.flaggedReports();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(waiting->size(), 2u);
    EXPECT_EQ((*waiting)[0].id, flagged);
    EXPECT_EQ((*waiting)[0].row.verdict, "stored-copies");

    // Only a waiting report can be decided. A second call returns false and changes nothing, in
    // either direction: the board below keeps the accepted 700 and does not gain the rejected 800.
    EXPECT_TRUE(storage.decideReport(flagged, true));
    EXPECT_FALSE(storage.decideReport(flagged, false));
    EXPECT_TRUE(storage.decideReport(other, false));
    EXPECT_FALSE(storage.decideReport(other, true));
    EXPECT_EQ(board(), (Board{{"anna@example.org", 700}}));
    waiting = storage.flaggedReports();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->empty());
}

TEST_P(StorageTest, AReplayGoesToTheNewestReportOfItsScoreThatHasNone) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t first = addReport(anna, 93, 10);
    std::int64_t second = addReport(anna, 93, 20);
    addReport(anna, 120, 30);
    std::int64_t id = 0;
    // Two reports have the score 93. The newer one, received at 20, takes the first replay, and
    // the next replay goes to the one from 10.
    EXPECT_EQ(storage.storeReplay(anna, 93, "AB", 40, &id), ReplayStored::Stored);
    EXPECT_EQ(id, second);
    EXPECT_EQ(storage.storeReplay(anna, 93, "CD", 41, &id), ReplayStored::Stored);
    EXPECT_EQ(id, first);
    // HasReplay means that matching reports exist but all have their replay. NoReport means that
    // this player has no report with that score, even if another player has one.
    EXPECT_EQ(storage.storeReplay(anna, 93, "EF", 42, &id), ReplayStored::HasReplay);
    EXPECT_EQ(storage.storeReplay(anna, 94, "EF", 42, &id), ReplayStored::NoReport);
    std::int64_t bertil = addPlayer("bertil@example.org");
    EXPECT_EQ(storage.storeReplay(bertil, 93, "EF", 42, &id), ReplayStored::NoReport);
    auto proof = storage.proof(first);
    ASSERT_TRUE(proof && *proof);
    // Storing a replay leaves its proof pending, with no reached score until finishProof delivers
    // a result.
    EXPECT_EQ((*proof)->state, "pending");
    EXPECT_EQ((*proof)->reachedScore, std::nullopt);
}

TEST_P(StorageTest, AWaitingReplayIsClaimedByOneCallerUntilItsClaimGoesStale) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t first = addReport(anna, 93, 10);
    std::int64_t second = addReport(anna, 120, 20);
    ASSERT_EQ(storage.storeReplay(anna, 93, "0A", 30), ReplayStored::Stored);
    ASSERT_EQ(storage.storeReplay(anna, 120, "0B", 31), ReplayStored::Stored);
    // Returns 0 when nothing can be claimed, so that each expectation below fits on one line.
    auto claimed = [&](std::int64_t now, std::int64_t staleBefore) -> std::int64_t {
        auto waiting = storage.claimReplay(now, staleBefore);
        EXPECT_TRUE(waiting);
        return waiting && *waiting ? (*waiting)->reportId : 0;
    };
    // The replay stored first, at 30, is handed out before the one stored at 31. The claim is
    // dated 100, the first argument.
    auto taken = storage.claimReplay(100, 50);
    ASSERT_TRUE(taken && *taken);
    EXPECT_EQ((*taken)->reportId, first);
    EXPECT_EQ((*taken)->score, 93);
    EXPECT_EQ((*taken)->replayHex, "0A");
    EXPECT_EQ(claimed(100, 50), second);
    // Both claims date from 100, which is not before 50, so both are still held and there is
    // nothing to give out.
    EXPECT_EQ(claimed(100, 50), 0);
    // A claim from before staleBefore counts as lost with its process.
    EXPECT_EQ(claimed(200, 101), first);
    EXPECT_TRUE(storage.finishProof(first, {"proved", 93, 2995, 1200}, 201));
    // A finished proof cannot be finished again, so a late result from another caller does not
    // overwrite the first one.
    EXPECT_FALSE(storage.finishProof(first, {"flagged", 0, 1, 1}, 202));
    // Both claims are older than 250 by now, but the first replay is finished, so the second one
    // comes up. Claimed at 300, it is held again in the next call.
    EXPECT_EQ(claimed(300, 250), second);
    EXPECT_EQ(claimed(301, 250), 0);
}

TEST_P(StorageTest, AProvedReportIsMarkedOnTheBoardAndAFlaggedOneLeavesIt) {
    std::int64_t anna = addPlayer("anna@example.org");
    std::int64_t bertil = addPlayer("bertil@example.org");
    std::int64_t cecilia = addPlayer("cecilia@example.org");
    std::int64_t proved = addReport(anna, 93, 10);
    std::int64_t flagged = addReport(bertil, 500, 20);
    addReport(bertil, 300, 25);
    addReport(cecilia, 200, 30);
    std::int64_t undecided = addReport(cecilia, 800, 35, false);
    // Accepting the report ranks it but keeps its verdict, which the last check of the test relies
    // on.
    ASSERT_TRUE(storage.decideReport(undecided, true));
    for (auto [player, score] :
         {std::pair{anna, 93}, std::pair{bertil, 500}, std::pair{cecilia, 800}}) {
        ASSERT_EQ(storage.storeReplay(player, score, "00", 40), ReplayStored::Stored);
    }
    // No claimReplay call comes before this: finishProof needs just a stored replay whose proof is
    // still pending.
    EXPECT_TRUE(storage.finishProof(proved, {"proved", 93, 2995, 1200}, 50));
    // A flagged proof takes the report off the ranking, so Bertil falls back to his 300. The
    // report gets the verdict "replay" and joins the reports waiting for a decision.
    EXPECT_TRUE(storage.finishProof(flagged, {"flagged", 480, 2000, 900}, 50));
    // An operator's decision stands.
    EXPECT_TRUE(storage.finishProof(undecided, {"flagged", 1, 1, 1}, 50));

    auto lines = storage.leaderboard(0, 1000000);
    ASSERT_TRUE(lines);
    std::vector<std::tuple<std::string, std::int64_t, bool>> seen;
    for (const BoardLine& line : *lines) seen.emplace_back(line.email, line.score, line.proved);
    using Line = std::tuple<std::string, std::int64_t, bool>;
    // Cecilia's 800 keeps its place despite the flagged proof because the report was accepted by
    // hand, but it carries no proved mark.
    EXPECT_EQ(seen, (std::vector<Line>{{"cecilia@example.org", 800, false},
                                       {"bertil@example.org", 300, false},
                                       {"anna@example.org", 93, true}}));
    auto provedOnly = storage.provedLeaderboard(0, 1000000, 10);
    ASSERT_TRUE(provedOnly);
    ASSERT_EQ(provedOnly->size(), 1u);
    EXPECT_EQ((*provedOnly)[0].email, "anna@example.org");
    // Ranks are counted among the proved lines alone: Anna is third on the full board and first
    // here.
    EXPECT_EQ((*provedOnly)[0].rank, 1);

    auto report = storage.report(flagged);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->row.verdict, "replay");
    EXPECT_FALSE(report->row.ranked);
    auto waiting = storage.flaggedReports();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(waiting->size(), 1u);
    EXPECT_EQ((*waiting)[0].id, flagged);
    EXPECT_EQ(storage.report(undecided)->row.verdict, "stored-copies");
}

TEST(PostgresConnection, AStatementOverItsTimeFailsAndTheConnectionServesTheNext) {
    using namespace std::chrono_literals;
    MigratedDatabase database;
    ASSERT_EQ(database.open(Backend::PostgreSQL, 1), "");
    std::string error;
    auto db = connectDatabase(database.url, error, {.statement = 300ms});
    ASSERT_TRUE(db) << error;
    const auto started = std::chrono::steady_clock::now();
    SqlResult slow = db->run("SELECT pg_sleep(5)", {});
    // The bound lies between the 300 ms limit and the 5 s sleep, leaving room for a slow machine
    // while still showing that the sleep was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_FALSE(slow.ok);
    // The error text tells the timeout apart from other failures, such as a lost connection.
    EXPECT_NE(slow.error.find("statement timeout"), std::string::npos) << slow.error;
    SqlResult next = db->run("SELECT $1::int + 1", {std::int64_t(41)});
    ASSERT_TRUE(next.ok) << next.error;
    EXPECT_EQ(next.rows.at(0).integer(0), 42);
    // Of several statements in one text, a failing one fails the whole.
    EXPECT_FALSE(db->execute("SELECT 1; SELECT * FROM no_such_table; SELECT 2").ok);
    // When all statements succeed, the result is that of the last one, hence 2 and not 1.
    SqlResult last = db->execute("SELECT 1; SELECT 2");
    ASSERT_TRUE(last.ok) << last.error;
    EXPECT_EQ(last.rows.at(0).integer(0), 2);
}

TEST(PostgresConnection, AConnectionTheServerEndedIsOpenedAgainOutsideATransaction) {
    MigratedDatabase database;
    ASSERT_EQ(database.open(Backend::PostgreSQL, 1), "");
    std::string error;
    auto other = connectDatabase(database.url, error);
    ASSERT_TRUE(other) << error;
    // Ends every other session on this database from a second connection, sparing its own. Exactly
    // one row is expected, the single connection of the pool. A failed ASSERT in here leaves the
    // lambda, not the test.
    auto endTheOthers = [&] {
        SqlResult ended = other->run(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
            " WHERE datname = current_database() AND pid <> pg_backend_pid()",
            {});
        ASSERT_TRUE(ended.ok) << ended.error;
        ASSERT_EQ(ended.rows.size(), 1u);
    };
    ASSERT_EQ(database.storage.createPlayer("anna@example.org", "h", true, 1), Outcome::Done);
    endTheOthers();
    // The pooled connection is dead at this point. Outside a transaction the read must reconnect
    // and succeed without the caller noticing.
    auto found = database.storage.playerByEmail("anna@example.org");
    ASSERT_TRUE(found && *found);

    // Ended inside a transaction, the transaction fails and is not retried
    // outside one; the next statement connects again.
    auto db = database.pool.lease();
    // The lease holds the pool's one connection until the test ends, so the remaining steps go
    // through db and not through storage.
    ASSERT_TRUE(db->begin());
    endTheOthers();
    EXPECT_FALSE(db->run("INSERT INTO banned_machines (machine, banned_at) VALUES ($1, 1)",
                         {std::string("M")})
                     .ok);
    // The transaction ended with its server session, so the commit has to report failure rather
    // than pretend the insert was kept.
    EXPECT_FALSE(db->commit());
    SqlResult count = db->run("SELECT COUNT(*) FROM banned_machines", {});
    ASSERT_TRUE(count.ok) << count.error;
    // Had the insert been repeated on a new connection, it would have been committed on its own
    // and the count would be 1.
    EXPECT_EQ(count.rows[0].integer(0), 0);
}

// Runs each TEST_P of the fixture once per backend, with the value that GetParam returns. The
// PostgresConnection tests use plain TEST and are not repeated.
INSTANTIATE_TEST_SUITE_P(Backends, StorageTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

}  // namespace
}  // namespace quenby::portal::test
