/*
 * Runs MusicPlayer on a RecordingMidiDevice, which notes each call instead of making sound. A test
 * loads a tune, calls play, and uses signalDone to act as a device that has finished a buffer; the
 * player answers from that notification by sending the next one. The recorded calls, the player's
 * state and the text on standard output then show whether buffers were sent, prepared and released
 * in the right order. Since load, play and stop depend on the state, the order of calls in a test
 * matters.
 */
#include "audio/music_player.h"

#include <gtest/gtest.h>

#include "support/audio_fixtures.h"
#include "testing/recording_midi_device.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::concat;
using testing::endOfTrack;
using testing::event;
using testing::midiFile;
using testing::noteTrack;
using testing::tempoEvent;
using Op = RecordingMidiDevice::Op;
using State = MusicPlayer::State;

// Printed each time the last buffer of a tune is sent. A tune of one buffer therefore prints it on
// every send.
const char kTrace[] = "looooooop\n";

// A tune of 1 + 2 x notes kept events: a tempo event and the notes.
Bytes tune(int notes, std::uint32_t step = 96) {
    return midiFile(3072, {concat({tempoEvent(0, 500000), endOfTrack()}), noteTrack(notes, step)});
}

// Keeps only the order of the calls, for tests that don't care which buffer each one was given.
std::vector<Op> ops(const RecordingMidiDevice& device) {
    std::vector<Op> out;
    for (const auto& call : device.calls()) out.push_back(call.op);
    return out;
}

// GoogleTest builds a new fixture for each test, so the device starts with an empty record.
class MusicPlayerTest : public ::testing::Test {
protected:
    // Runs action and returns what it wrote to standard output.
    template <typename Action>
    std::string output(Action action) {
        ::testing::internal::CaptureStdout();
        // The action must not call output itself: GoogleTest allows only one capture of standard
        // output at a time.
        action();
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    // Outlives the players, which are locals of the test bodies. That order is needed because a
    // player's destructor still calls the device.
    RecordingMidiDevice device;
};

// While the device's synthesizer loads, play waits: no stream, no trace,
// still Ready. Once the device is there, the next play starts the tune from
// its first buffer, or fails as usual where no stream can be had.
TEST_F(MusicPlayerTest, WaitsForAPendingDeviceAndThenStartsFromTheBeginning) {
    for (bool refused : {false, true}) {
        // A device of its own for each pass, so that the calls and settings of the first don't
        // reach the second.
        RecordingMidiDevice pending;
        pending.setPending(true);
        pending.refuseOpen(refused);
        MusicPlayer player(pending);
        player.load(tune(4));
        std::string waiting = output([&] {
            player.play();
            player.play();
        });
        EXPECT_EQ(player.state(), State::Ready) << refused;
        // Not even Open is tried while the device is pending. That is why the refusal stays
        // unnoticed and the player is still Ready in both passes.
        EXPECT_TRUE(pending.calls().empty()) << refused;
        EXPECT_EQ(waiting, "") << refused;

        // Nothing tells the player about the change; it finds out at its next play.
        pending.setPending(false);
        std::string started = output([&] { player.play(); });
        if (refused) {
            EXPECT_EQ(player.state(), State::Failed);
            EXPECT_EQ(started, "");
        } else {
            EXPECT_EQ(player.state(), State::Playing);
            ASSERT_EQ(pending.callsOf(Op::Send).size(), 1u);
            EXPECT_EQ(pending.callsOf(Op::Send)[0].buffer, &player.buffers()[0]);
            EXPECT_TRUE(pending.running());
            EXPECT_EQ(started, kTrace);
        }
    }
}

TEST_F(MusicPlayerTest, FollowsTheStateTable) {
    MusicPlayer player(device);
    EXPECT_EQ(player.state(), State::Empty);
    player.load(tune(4));
    EXPECT_EQ(player.state(), State::Ready);
    output([&] { player.play(); });
    EXPECT_EQ(player.state(), State::Playing);
    player.stop();
    EXPECT_EQ(player.state(), State::Stopped);
    player.stop();
    EXPECT_EQ(player.state(), State::Stopped);
    output([&] { player.play(); });
    EXPECT_EQ(player.state(), State::Playing);

    // A load while playing stops the tune first.
    device.clearCalls();
    // The new tune replaces the events that the queued buffer points into, so the stream has to be
    // stopped and closed before that.
    player.load(tune(2));
    EXPECT_EQ(player.state(), State::Ready);
    EXPECT_FALSE(device.streamOpen());
    ASSERT_FALSE(device.calls().empty());
    EXPECT_EQ(device.calls().front().op, Op::Stop);

    // Invalid data fails, and a failed player ignores every later call.
    player.load(Bytes{'R', 'I', 'F', 'F'});
    EXPECT_EQ(player.state(), State::Failed);
    player.load(tune(4));
    EXPECT_EQ(player.state(), State::Failed);
    device.clearCalls();
    player.play();
    player.stop();
    EXPECT_EQ(player.state(), State::Failed);
    // The load above had already closed the stream, so stop has nothing left to release here.
    EXPECT_TRUE(device.calls().empty());
}

TEST_F(MusicPlayerTest, LoadOutcomes) {
    struct Case {
        const char* name;
        Bytes file;
        State state;
        std::size_t events;
    };
    Bytes whole = tune(3);
    // One byte less cuts the last end-of-track event, so the whole tune is refused, not just its
    // end.
    Bytes truncated(whole.begin(), whole.end() - 1);
    // What counts is whether any event was kept: a lone tempo event is enough for Ready, while a
    // readable file with none fails. A tune of 3 notes gives 1 + 2 x 3 = 7 events.
    std::vector<Case> cases{
        {"only meta events other than tempo",
         midiFile(96, {concat({event(0, {0xFF, 0x03, 0x01, 'x'}), endOfTrack(10)})}), State::Failed,
         0},
        {"no tracks", midiFile(96, {}), State::Failed, 0},
        {"truncated", truncated, State::Failed, 0},
        {"one byte", Bytes{'M'}, State::Failed, 0},
        {"only a tempo event", midiFile(96, {concat({tempoEvent(0, 400000), endOfTrack()})}),
         State::Ready, 1},
        {"notes", tune(3), State::Ready, 7},
    };
    for (const Case& c : cases) {
        // A new player for each case, because one that has failed stays failed.
        MusicPlayer player(device);
        player.load(c.file);
        EXPECT_EQ(player.state(), c.state) << c.name;
        EXPECT_EQ(player.events().size(), c.events) << c.name;
    }
}

TEST_F(MusicPlayerTest, ASingleEventKeepsItsTime) {
    MusicPlayer player(device);
    // The first delta counts from tick 0, so with no event before it the absolute time 250 must
    // come through unchanged.
    player.load(midiFile(96, {concat({event(250, {0x90, 60, 1}), endOfTrack()})}));
    ASSERT_EQ(player.state(), State::Ready);
    ASSERT_EQ(player.events().size(), 1u);
    EXPECT_EQ(player.events()[0].deltaTime, 250u);
}

TEST_F(MusicPlayerTest, EventsAreSortedStablyAndTurnedIntoDeltas) {
    // Track 1 and track 2 both have a note at tick 10 and tick 30; the
    // lower-numbered track's note comes first at each tick.
    Bytes first = concat({event(10, {0x90, 60, 1}), event(20, {0x80, 60, 0}), endOfTrack()});
    Bytes second = concat(
        {event(5, {0x91, 70, 1}), event(5, {0x91, 71, 1}), event(20, {0x81, 71, 0}), endOfTrack()});
    MusicPlayer player(device);
    player.load(midiFile(96, {first, second}));
    ASSERT_EQ(player.state(), State::Ready);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    // The mask keeps the status and the note number and drops the velocity.
    for (const MidiEvent& e : player.events()) got.emplace_back(e.deltaTime, e.event & 0xFFFF);
    // The merged times are 5, 10, 10, 30 and 30, which become the deltas 5, 5, 0, 20 and 0. Note
    // numbers 60, 70 and 71 show up as 0x3C, 0x46 and 0x47.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{
        {5, 0x4691}, {5, 0x3C90}, {0, 0x4791}, {20, 0x3C80}, {0, 0x4781}};
    EXPECT_EQ(got, expected);
}

TEST_F(MusicPlayerTest, PlayingAOneBufferTuneLoopsThatBuffer) {
    MusicPlayer player(device);
    player.load(tune(4));
    std::string trace = output([&] { player.play(); });
    // The trace line comes with the very first send of the one buffer.
    EXPECT_EQ(trace, kTrace);
    ASSERT_EQ(player.buffers().size(), 1u);
    const MidiBuffer* buffer = &player.buffers()[0];
    // The buffer points straight into the player's event list instead of holding a copy, so that
    // list must not move or change while the tune plays.
    EXPECT_EQ(buffer->data, player.events().data());
    // tune(4) has 9 events, and each takes 12 bytes.
    EXPECT_EQ(buffer->bufferLength, 9u * 12u);
    EXPECT_EQ(buffer->bytesRecorded, 9u * 12u);
    EXPECT_EQ(device.timeDivision(), 3072);
    // The first Prepare and Send are for the buffer that starts the tune; the second Prepare
    // readies the one to follow, which here is the same buffer. Restart comes last, once something
    // is queued.
    EXPECT_EQ(ops(device), (std::vector<Op>{Op::Open, Op::TimeDivision, Op::Prepare, Op::Send,
                                            Op::Prepare, Op::Restart}));
    for (Op op : {Op::Prepare, Op::Send}) {
        for (const auto& call : device.callsOf(op)) EXPECT_EQ(call.buffer, buffer);
    }

    // Each notification sends the buffer prepared earlier and then prepares the next, so exactly
    // one stays queued and the tune never runs dry.
    for (int pass = 0; pass < 3; ++pass) {
        device.clearCalls();
        EXPECT_EQ(output([&] { EXPECT_TRUE(device.signalDone()); }), kTrace);
        EXPECT_EQ(ops(device), (std::vector<Op>{Op::Send, Op::Prepare}));
        EXPECT_EQ(device.queuedCount(), 1u);
    }
}

TEST_F(MusicPlayerTest, PlayEveryTickNeitherRestartsNorRequeues) {
    MusicPlayer player(device);
    player.load(tune(4));
    output([&] { player.play(); });
    device.clearCalls();
    // play may be called on every tick of a program's loop, so it has to do nothing while the tune
    // is already playing.
    for (int tick = 0; tick < 50; ++tick) player.play();
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(device.queuedCount(), 1u);
    EXPECT_EQ(player.state(), State::Playing);
}

TEST_F(MusicPlayerTest, ATuneOf5401EventsPlaysAsTwoBuffers) {
    MusicPlayer player(device);
    player.load(tune(2700));
    ASSERT_EQ(player.events().size(), 5401u);
    // No trace yet, because the first of two buffers is not the last of the tune.
    EXPECT_EQ(output([&] { player.play(); }), "");
    ASSERT_EQ(player.buffers().size(), 2u);
    const MidiBuffer* first = &player.buffers()[0];
    const MidiBuffer* second = &player.buffers()[1];
    // A full buffer holds 5400 events of 12 bytes, which is 64800. One event more than that is the
    // smallest tune that needs a second buffer.
    EXPECT_EQ(first->bufferLength, 64800u);
    EXPECT_EQ(second->bufferLength, 12u);
    EXPECT_EQ(second->data, player.events().data() + 5400);
    ASSERT_EQ(device.callsOf(Op::Send).size(), 1u);
    EXPECT_EQ(device.callsOf(Op::Send)[0].buffer, first);

    // What one done notification must cause. A null unprepared means that no Unprepare may happen
    // in that step.
    struct Step {
        const MidiBuffer* sent;
        const MidiBuffer* unprepared;
        const MidiBuffer* prepared;
        const char* trace;
    };
    // Buffer 0 is never unprepared while playing; the trace comes each
    // time the second buffer is sent.
    std::vector<Step> steps{{second, nullptr, first, kTrace},
                            {first, second, second, ""},
                            {second, nullptr, first, kTrace},
                            {first, second, second, ""}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        device.clearCalls();
        EXPECT_EQ(output([&] { device.signalDone(); }), steps[i].trace) << "step " << i;
        auto sends = device.callsOf(Op::Send);
        auto unprepares = device.callsOf(Op::Unprepare);
        auto prepares = device.callsOf(Op::Prepare);
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_EQ(sends[0].buffer, steps[i].sent) << "step " << i;
        ASSERT_EQ(unprepares.size(), steps[i].unprepared ? 1u : 0u) << "step " << i;
        if (steps[i].unprepared) {
            EXPECT_EQ(unprepares[0].buffer, steps[i].unprepared);
        }
        ASSERT_EQ(prepares.size(), 1u);
        EXPECT_EQ(prepares[0].buffer, steps[i].prepared) << "step " << i;
    }
}

TEST_F(MusicPlayerTest, StopReleasesEverythingAndItsNotificationsDoNothing) {
    MusicPlayer player(device);
    player.load(tune(2700));
    output([&] { player.play(); });
    device.clearCalls();
    // The state has to change before the device is stopped: the notification arrives during stop,
    // and a player still Playing would answer it with another Send.
    std::string trace = output([&] { player.stop(); });
    EXPECT_EQ(trace, "");
    // The stop hands the queued buffer back as done: the player, already
    // Stopped, sends nothing more.
    EXPECT_EQ(ops(device), (std::vector<Op>{Op::Stop, Op::Unprepare, Op::Unprepare, Op::Close}));
    // The buffers are gone but the events stay, so the next play can build its buffers again
    // without a new load.
    EXPECT_TRUE(player.buffers().empty());
    EXPECT_FALSE(device.streamOpen());

    // Playing again starts from the first event.
    device.clearCalls();
    output([&] { player.play(); });
    auto sends = device.callsOf(Op::Send);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].buffer->data, player.events().data());
}

TEST_F(MusicPlayerTest, AStreamThatCannotBeOpenedLeavesThePlayerFailed) {
    device.refuseOpen(true);
    MusicPlayer player(device);
    player.load(tune(2));
    player.play();
    EXPECT_EQ(player.state(), State::Failed);
    // A refused Open is recorded too. No Close follows, as there is no stream to close.
    EXPECT_EQ(ops(device), (std::vector<Op>{Op::Open}));
}

TEST_F(MusicPlayerTest, ARefusedTimeDivisionFailsAndStopClosesTheStream) {
    device.refuseTimeDivision(true);
    MusicPlayer player(device);
    player.load(tune(2));
    player.play();
    EXPECT_EQ(player.state(), State::Failed);
    // The failure comes after the stream was opened and leaves it open. It takes a stop to close
    // it, which works on a failed player and doesn't change its state.
    EXPECT_TRUE(device.streamOpen());
    EXPECT_EQ(ops(device), (std::vector<Op>{Op::Open, Op::TimeDivision}));
    player.stop();
    EXPECT_FALSE(device.streamOpen());
    EXPECT_EQ(player.state(), State::Failed);
    EXPECT_EQ(device.callsOf(Op::Close).size(), 1u);
    EXPECT_EQ(device.callsOf(Op::Restart).size(), 0u);
}

TEST_F(MusicPlayerTest, DestroyingAPlayingPlayerClosesItsStream) {
    {
        // The inner scope ends the player's life while the device can still be asked what
        // happened.
        MusicPlayer player(device);
        player.load(tune(2));
        output([&] { player.play(); });
        EXPECT_TRUE(device.streamOpen());
    }
    EXPECT_FALSE(device.streamOpen());
    EXPECT_EQ(device.callsOf(Op::Stop).size(), 1u);
}

TEST_F(MusicPlayerTest, AShorterTuneAfterALongerOneDoesNotTouchAMissingBuffer) {
    MusicPlayer player(device);
    player.load(tune(2700));
    output([&] {
        player.play();
        device.signalDone();  // buffer 1 was sent last
    });
    // The player remembers the index of the buffer it sent last, and the load below doesn't bring
    // a second buffer to match it.
    EXPECT_EQ(player.previousBuffer(), 1);
    player.load(tune(2));
    // Cleared after the load, whose own stop unprepares the old buffers; only calls made by the
    // new play may count.
    device.clearCalls();
    output([&] { player.play(); });
    // The remembered index 1 is beyond the one buffer of the new tune.
    EXPECT_TRUE(device.callsOf(Op::Unprepare).empty());
    EXPECT_EQ(player.state(), State::Playing);
}

}  // namespace
}  // namespace quenby
