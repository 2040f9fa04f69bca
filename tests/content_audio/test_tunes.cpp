#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "platform/embedded_resources.h"
#include "sound_gen/played_tune.h"
#include "tune_file_layout.h"

namespace quenby {
namespace {

using content::readTuneFileLayout;
using content::TrackChunk;
using content::TuneFileLayout;

struct TuneCase {
    int id;
    double minSeconds;
    double maxSeconds;
};

// Level tunes play 30 to 60 s a pass. The victory tune plays from the 91st
// to the 244th tick of the level end (154 ticks of 40 ms): it must last at
// least that long, or it would start over before it is stopped.
const TuneCase kTunes[] = {
    {271, 30.0, 60.0}, {272, 30.0, 60.0}, {273, 30.0, 60.0}, {274, 30.0, 60.0}, {275, 6.16, 7.5},
};

void PrintTo(const TuneCase& c, std::ostream* os) {
    *os << "tune " << c.id;
}

bool isNoteOn(const PlayedEvent& e) {
    return !e.tempo() && (e.status() & 0xF0) == 0x90 && e.data2() > 0;
}
bool isNoteOff(const PlayedEvent& e) {
    return !e.tempo() &&
           ((e.status() & 0xF0) == 0x80 || ((e.status() & 0xF0) == 0x90 && e.data2() == 0));
}

// The tune as the game's music player loads it, and the layout of its file.
bool loadTune(int id, PlayedTune& tune, TuneFileLayout& layout) {
    auto bytes = moduleResources().find(ResourceType::RawData, id);
    if (!bytes) {
        ADD_FAILURE() << "no raw-data resource " << id;
        return false;
    }
    if (!readTuneFileLayout(*bytes, layout)) {
        ADD_FAILURE() << "resource " << id << " is not a MIDI file";
        return false;
    }
    if (!readPlayedTune(*bytes, tune)) {
        ADD_FAILURE() << "the music player cannot load resource " << id;
        return false;
    }
    return true;
}

class TuneResourceTest : public testing::TestWithParam<TuneCase> {
protected:
    void SetUp() override {
        setModuleResources(&embeddedResources());
        loaded_ = loadTune(GetParam().id, tune_, layout_);
    }
    void TearDown() override { setModuleResources(nullptr); }

    bool loaded_ = false;
    PlayedTune tune_;
    TuneFileLayout layout_;
};

TEST_P(TuneResourceTest, HeaderIsFormatOneWithFourToSixTracks) {
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(layout_.headerLength, 6u);
    EXPECT_EQ(layout_.format, 1);
    EXPECT_EQ(layout_.trackCount, tune_.trackCount);
    EXPECT_GE(tune_.trackCount, 4);
    EXPECT_LE(tune_.trackCount, 6);
    EXPECT_EQ(tune_.division, 3072);
}

// The player ignores chunk lengths and reads each track to its end-of-track
// event, so that event must be the last thing in every chunk.
TEST_P(TuneResourceTest, EveryTrackEndsWhereItsChunkEnds) {
    ASSERT_TRUE(loaded_);
    ASSERT_EQ(layout_.chunks.size(), layout_.trackCount);
    for (const TrackChunk& chunk : layout_.chunks) {
        EXPECT_TRUE(chunk.tagged) << "chunk at byte " << chunk.begin;
        EXPECT_TRUE(chunk.readToEnd) << "chunk at byte " << chunk.begin;
    }
    auto bytes = moduleResources().find(ResourceType::RawData, GetParam().id);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(layout_.chunks.back().end, bytes->size());
}

TEST_P(TuneResourceTest, HasOneTempoEventAtTimeZero) {
    ASSERT_TRUE(loaded_);
    std::vector<PlayedEvent> tempos;
    std::copy_if(tune_.events.begin(), tune_.events.end(), std::back_inserter(tempos),
                 [](const PlayedEvent& e) { return e.tempo(); });
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0].time, 0u);
    EXPECT_GT(tempos[0].microsPerQuarter(), 0u);
}

TEST_P(TuneResourceTest, FitsOneStreamBuffer) {
    ASSERT_TRUE(loaded_);
    EXPECT_LT(tune_.events.size(), 2100u);
}

TEST_P(TuneResourceTest, EveryNoteOnHasItsNoteOff) {
    ASSERT_TRUE(loaded_);
    std::map<std::pair<int, int>, std::uint32_t> sounding;  // (channel, key) -> start
    for (const PlayedEvent& e : tune_.events) {
        std::pair<int, int> key{e.status() & 0x0F, e.data1()};
        if (isNoteOn(e)) {
            EXPECT_FALSE(sounding.count(key))
                << "key " << key.second << " on channel " << key.first + 1
                << " struck again at tick " << e.time << " while sounding";
            sounding[key] = e.time;
        } else if (isNoteOff(e)) {
            auto it = sounding.find(key);
            EXPECT_NE(it, sounding.end()) << "note-off without note-on at tick " << e.time;
            if (it != sounding.end()) sounding.erase(it);
        }
    }
    for (const auto& [key, start] : sounding) {
        ADD_FAILURE() << "key " << key.second << " on channel " << key.first + 1 << " from tick "
                      << start << " never ends";
    }
}

// The player jumps from the last kept event straight to the first: the
// first must be at time 0 and the last exactly on a bar line, with every
// note ended there.
TEST_P(TuneResourceTest, LoopsAtTheEndOfTheLastBar) {
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(tune_.events.front().time, 0u);
    const std::uint32_t barTicks = std::uint32_t(tune_.division) * 4 *
                                   std::uint32_t(layout_.beatsPerBar) /
                                   std::uint32_t(layout_.beatUnit);
    ASSERT_GT(barTicks, 0u);
    const PlayedEvent& last = tune_.events.back();
    EXPECT_GT(last.time, 0u);
    EXPECT_EQ(last.time % barTicks, 0u) << "last kept event at tick " << last.time;
    EXPECT_TRUE(isNoteOff(last)) << "the loop point is a note ending on the bar line";
}

TEST_P(TuneResourceTest, OnePassLastsAsLongAsItsRole) {
    ASSERT_TRUE(loaded_);
    const PlayedEvent& tempo = tune_.events.front();
    ASSERT_TRUE(tempo.tempo());
    double seconds =
        double(tune_.events.back().time) / tune_.division * tempo.microsPerQuarter() / 1e6;
    EXPECT_GE(seconds, GetParam().minSeconds);
    EXPECT_LE(seconds, GetParam().maxSeconds);
}

// General MIDI: every melodic channel chooses its program at time 0 before
// it plays, and the drums play General MIDI percussion keys on channel 10.
TEST_P(TuneResourceTest, UsesGeneralMidiChannelsAndDrums) {
    ASSERT_TRUE(loaded_);
    std::set<int> programmed;
    std::set<int> playing;
    int drumNotes = 0;
    for (const PlayedEvent& e : tune_.events) {
        if (e.tempo()) continue;
        int channel = e.status() & 0x0F;
        if ((e.status() & 0xF0) == 0xC0) {
            EXPECT_EQ(e.time, 0u);
            programmed.insert(channel);
        }
        if (!isNoteOn(e)) continue;
        playing.insert(channel);
        if (channel == 9) {
            ++drumNotes;
            EXPECT_GE(e.data1(), 35);
            EXPECT_LE(e.data1(), 81);
        } else {
            EXPECT_TRUE(programmed.count(channel))
                << "channel " << channel + 1 << " plays before its program";
        }
    }
    EXPECT_GT(drumNotes, 0);
    EXPECT_GE(playing.size(), 4u) << "a band: drums and at least three instruments";
}

INSTANTIATE_TEST_SUITE_P(Tunes, TuneResourceTest, testing::ValuesIn(kTunes),
                         [](const testing::TestParamInfo<TuneCase>& info) {
                             return "RawData" + std::to_string(info.param.id);
                         });

TEST(LevelTunesTest, EachHasItsOwnTempo) {
    setModuleResources(&embeddedResources());
    std::set<std::uint32_t> tempos;
    for (int id : {271, 272, 273, 274}) {
        PlayedTune tune;
        TuneFileLayout layout;
        ASSERT_TRUE(loadTune(id, tune, layout));
        ASSERT_TRUE(tune.events.front().tempo());
        tempos.insert(tune.events.front().microsPerQuarter());
    }
    EXPECT_EQ(tempos.size(), 4u);
    setModuleResources(nullptr);
}

}  // namespace
}  // namespace quenby
