#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenby {

// MIDI note number of a name such as "C4" (60), "F#2" or "Bb3".
std::optional<int> parseNoteName(const std::string& name);

// A chord symbol such as "E", "C#m", "A7", "Gmaj7", "Dsus4", "B5" or "C/E":
// pitch classes of the root and of the bass, and the intervals above the
// root (semitones, 0 first).
class Chord {
public:
    static std::optional<Chord> parse(const std::string& symbol);

    int root() const { return root_; }
    int bass() const { return bass_; }
    const std::vector<int>& intervals() const { return intervals_; }

    // MIDI note of a chord degree in the register that starts at floor.
    // 1 and 8 are the bass note (its lowest place at or above floor, and an
    // octave up); the other degrees are counted from the root's lowest place
    // at or above floor: 3, 5 and 7 are the chord's own third, fifth and
    // seventh (a minor seventh when it has none), 2, 4, 6 and 9 follow the
    // major scale. With an accidental (-1 flat, +1 sharp) the degree is
    // taken from the major scale above the root and then altered.
    int degreeNote(int degree, int accidental, int floor) const;

    // The lowest MIDI note of the pitch class at or above the floor.
    static int placeAtOrAbove(int pitchClass, int floor);

    // Close voicing: every chord tone at its lowest place at or above floor.
    std::vector<int> voicing(int floor) const;

    // Root, fifth and octave, the root at its lowest place at or above floor.
    std::vector<int> powerChord(int floor) const;

private:
    int root_ = 0;
    int bass_ = 0;
    std::vector<int> intervals_;
};

}  // namespace quenby
