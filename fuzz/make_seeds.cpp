// Writes the seed corpora of the fuzz targets, one folder per target, from
// the program's own embedded resources and a few texts of our own.
//   quenby_fuzz_seeds OUTPUT_FOLDER
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "gfx/data_stream.h"
#include "net/score_report.h"
#include "platform/embedded_resources.h"
#include "platform/registry.h"
#include "writers/zip_writer.h"

namespace {

using namespace quenby;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Upper size in bytes of a sprite file that becomes a seed of its own; small_sprites.zip takes a
// tighter limit of 1024.
constexpr std::size_t kSmallMember = 8192;

// Set by main before the seed functions run, since write() builds its paths from it.
fs::path output;
// Stays set once raised: a failure does not stop the other seeds, and main turns it into exit
// status 1.
bool failed = false;

// The error of create_directories is not looked at: without its folder the file cannot be opened,
// and the check on the stream then reports that as well.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::path folder = output / target;
    std::error_code error;
    fs::create_directories(folder, error);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "quenby_fuzz_seeds: cannot write %s/%s\n", target.c_str(),
                     name.c_str());
        failed = true;
    }
}

void writeText(const std::string& target, const std::string& name, std::string_view text) {
    write(target, name, Bytes(text.begin(), text.end()));
}

// Returns a copy of the embedded bytes. A missing resource marks the run as failed and yields an
// empty vector, so the caller goes on.
Bytes resource(ResourceType type, const ResourceName& name) {
    auto found = embeddedResources().find(type, name);
    if (!found) {
        std::fprintf(stderr, "quenby_fuzz_seeds: a resource is not embedded\n");
        failed = true;
        return {};
    }
    return Bytes(found->begin(), found->end());
}

// Low byte first: 400, which is 0x190, is appended as 90 01 00 00.
void putU32LE(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The caller makes sure that four bytes exist from "at" on. The casts come before the shifts so
// that a high top byte is not shifted into the sign of an int.
std::uint32_t u32LE(const Bytes& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// A WAVE resource with its samples cut to a few hundred bytes, so the seed
// stays small; the chunks before the samples are kept as they are.
Bytes shortWave(const Bytes& wave) {
    // The RIFF id, the size and the form type are copied as they are, which takes at least 12
    // bytes; the size is put right at the end, when the length of the result is known.
    Bytes out(wave.begin(), wave.begin() + 12);
    std::size_t at = 12;
    // A chunk starts with an id and a size of four bytes each, so fewer than 8 remaining bytes
    // cannot hold another one.
    while (at + 8 <= wave.size()) {
        std::uint32_t size = u32LE(wave, at + 4);
        bool isData = std::string_view(reinterpret_cast<const char*>(&wave[at]), 4) == "data";
        // A sample chunk of 10000 bytes keeps 400, one of 300 keeps its 300.
        std::uint32_t kept = isData ? std::min<std::uint32_t>(size, 400) : size;
        // Tested before anything of the chunk is copied, so the result never gets a chunk header
        // without its bytes. For the samples it is enough that the kept part is there.
        if (at + 8 + kept > wave.size()) break;
        out.insert(out.end(), wave.begin() + std::ptrdiff_t(at),
                   wave.begin() + std::ptrdiff_t(at + 4));
        // The size written is that of the kept bytes, so that the shortened chunk agrees with
        // itself.
        putU32LE(out, kept);
        out.insert(out.end(), wave.begin() + std::ptrdiff_t(at + 8),
                   wave.begin() + std::ptrdiff_t(at + 8 + kept));
        // RIFF chunks start at even offsets: 301 kept bytes get one zero after them, which the
        // chunk's size does not count.
        if (kept & 1) out.push_back(0);
        if (isData) break;
        // Steps by the size in the source, with its padding: an 18-byte chunk at 12 leads to 12 +
        // 8 + 18 = 38.
        at += 8 + size + (size & 1);
    }
    // The RIFF size leaves out the id and the size field themselves. With a 16-byte format chunk
    // and 400 bytes of samples the result is 12 + 24 + 408 = 444 bytes and the size 436.
    std::uint32_t riffSize = std::uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(riffSize >> (8 * i));
    return out;
}

// [two-byte length] colour file [alpha file], the input of the ".ani" target.
Bytes aniInput(const Bytes& colours, const Bytes& alpha) {
    // High byte first, unlike the RIFF sizes: 300 colour bytes give 01 2C. Two bytes can tell the
    // split for at most 65535 bytes of colours; the alpha file needs no length, as it is the rest.
    Bytes out = {std::uint8_t(colours.size() >> 8), std::uint8_t(colours.size())};
    out.insert(out.end(), colours.begin(), colours.end());
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
}

// One-byte length fields, the input of the web-link target.
Bytes fields(const std::vector<std::string>& texts) {
    Bytes out;
    for (const std::string& text : texts) {
        // One byte holds the length, so a text may have at most 255 bytes.
        out.push_back(std::uint8_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

// Length-prefixed fields, then the rest of the input as it is: the input of
// the portal's query, cookie and escaping targets.
Bytes fieldsThen(const std::vector<std::string>& texts, std::string_view rest) {
    Bytes out = fields(texts);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// What the portal reads from a request: the game's personal-page query, a
// form, Cookie headers, and texts and links a page shows.
void portalSeeds() {
    write("portal_query", "personal_page",
          fieldsThen({"mail", "a b&c=d"},
                     "computerid=33221100-5544-7766-8899-AABBCCDDEEFF&gameid=38"
                     "&loginname=anna%40example.se&loginpassword=hemligt&showable=1"));
    write("portal_query", "malformed", fieldsThen({"%", "+"}, "a=%zz&=x&&b&c=%4&d=%41+%42"));
    write("portal_query", "empty", fieldsThen({"", ""}, ""));
    const std::string token(64, 'a');
    write("portal_cookie", "session",
          fieldsThen({"quenby_lang", "en"}, "quenby_lang=sv; quenby_session=" + token));
    write("portal_cookie", "odd", fieldsThen({"a", "b"}, " ; =; quenby_session = x ;;a==b"));
    write("page_escaping", "plain", fieldsThen({"/leaderboard?period=all"}, "Anna Svensson 120"));
    write("page_escaping", "markup",
          fieldsThen({"javascript:alert(1)"}, "<script>alert('x')</script> & \"q\""));
    write("page_escaping", "bytes",
          fieldsThen({"//evil.example/"}, "v\xE4n \xC3\xA4 \x01\x7F\xED\xA0\x80"));
}

// Collects the members of the embedded archive first, then sorts the copies by name and size into
// separate seeds and three new archives.
void archiveSeeds() {
    Bytes whole = resource(ResourceType::RawData, 247);
    DataStream archive;
    archive.borrow(whole.data(), std::uint32_t(whole.size()));
    std::vector<std::pair<std::string, Bytes>> members;
    // Name and bytes are copied, so the list does not depend on how long the walk keeps its views
    // valid.
    walkArchive(archive, [&](std::string_view name, std::span<const std::uint8_t> data) {
        members.emplace_back(std::string(name), Bytes(data.begin(), data.end()));
        return false;
    });
    if (members.empty()) {
        std::fprintf(stderr, "quenby_fuzz_seeds: the embedded archive has no members\n");
        failed = true;
    }

    // Small archives of small members, and the start of the real one.
    StoredZipWriter palettes, sprites, mixed;
    // Filled when the loop meets the two files of the same sprite, in whichever order they come;
    // the pair is written after the loop.
    Bytes colours, alpha;
    for (const auto& [name, data] : members) {
        if (name.ends_with(".pal")) {
            palettes.add(name, data);
            write("palette", name, data);
        }
        // A sprite of 5000 bytes becomes an "ani" seed but stays out of the archive; one of 900
        // goes into both.
        if (name.ends_with(".ani") && data.size() <= kSmallMember) {
            write("ani", name, aniInput(data, {}));
            if (data.size() <= 1024) sprites.add(name, data);
        }
        if (name == "game.pal" || name == "bilen_mask.ani" || name == "heart.ani") {
            mixed.add(name, data);
        }
        if (name == "bilen.ani") colours = data;
        if (name == "bilen_a.ani") alpha = data;
    }
    write("archive", "palettes.zip", palettes.finish());
    write("archive", "small_sprites.zip", sprites.finish());
    write("archive", "mixed.zip", mixed.finish());
    write("archive", "start_of_assets.zip",
          Bytes(whole.begin(),
                whole.begin() + std::ptrdiff_t(std::min<std::size_t>(whole.size(), 4096))));
    write("ani", "bilen_with_alpha", aniInput(colours, alpha));
    write("ani", "font_strip", aniInput(resource(ResourceType::RawData, 248), {}));
}

void audioSeeds() {
    for (int id : {397, 398, 399, 400, 401, 402, 406}) {
        write("wave", std::to_string(id) + ".wav", shortWave(resource(ResourceType::Wave, id)));
    }
    for (int id = 271; id <= 275; ++id) {
        write("midi", std::to_string(id) + ".mid", resource(ResourceType::RawData, id));
    }
}

// Makes real keys in a temporary folder and copies the files that FileRegistry wrote for them, so
// the seeds follow its own file format.
void registrySeeds() {
    std::string pattern = (fs::temp_directory_path() / "quenby-fuzz-seeds-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards the string holds the path of the folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        failed = true;
        return;
    }
    fs::path root = pattern;
    FileRegistry registry(root);
    // The numbers are little-endian: 39 30 00 00 is 0x3039, or 12345.
    const Bytes time = {0x39, 0x30, 0, 0}, bonus = {1, 0, 0, 0};
    const std::string login = "anna@example.se";
    const Bytes id = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // The file is read while the key is still in scope, so this counts on set() having written the
    // value by the time it returns.
    auto keyBytes = [&](std::string_view path) {
        std::ifstream in(root / *registryKeyFile(path), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    if (auto key = registry.createKey("SOFTWARE\\seeds\\empty")) {
        write("registry", "empty_key", keyBytes("SOFTWARE\\seeds\\empty"));
    }
    if (auto key = registry.createKey("SOFTWARE\\seeds\\settings")) {
        // The names and types stand for what the program itself stores; the login is written as
        // its 15 characters, without a closing zero.
        key->set("time", RegistryType::Dword, time);
        key->set("lastLogin", RegistryType::String,
                 std::span(reinterpret_cast<const std::uint8_t*>(login.data()), login.size()));
        key->set("bonus", RegistryType::Dword, bonus);
        write("registry", "settings_key", keyBytes("SOFTWARE\\seeds\\settings"));
    }
    if (auto key = registry.createKey("SOFTWARE\\seeds\\identity")) {
        key->set("ID", RegistryType::Binary, id);
        write("registry", "identity_key", keyBytes("SOFTWARE\\seeds\\identity"));
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void textSeeds() {
    write("strings", "strings_sv", resource(ResourceType::RawData, "strings_sv"));
    write("strings", "strings_en", resource(ResourceType::RawData, "strings_en"));
    writeText("strings", "two_records", "|key|[ok]|str|OK|key|[no]|str|Nej");

    const std::pair<const char*, std::string_view> answers[] = {
        {"accepted", "0"},
        {"accepted_old", "1"},
        {"no_user", "2"},
        {"wrong_password", "3\r\n"},
        {"update", "0\n2"},
        {"spaces", "  3"},
        {"negative", "-1\n-7"},
        {"page", "<html><body>Server error</body></html>"},
        {"overflow", "2147483648\n-2147483649"},
    };
    for (const auto& [name, text] : answers) writeText("score_answer", name, text);

    // Score reports as the client builds them: one with every field filled,
    // one tampered with (negative score, reserved texts set).
    ScoreReport report;
    report.prepare();
    report.userName = "anna@example.org";
    report.password = "secret12";
    report.score = 120;
    report.bestGamePlayTime = 90000;
    report.totalPlayTime = 300000;
    report.bestScorePlain = 8039;
    report.bestScoreMasked = 8039 ^ 0x5A5A3C3C;
    ScoreMeasures measures{1998, "CPU INTEL PENTIUM Ver 6.1 Build 0", 3395655888u, 3};
    const std::string identity = "33221100-5544-7766-8899-AABBCCDDEEFF";
    writeText("report_body", "genuine", buildScoreBody(report, measures, identity, kScrambleKey));
    report.score = -120;
    report.reservedTexts = {"a", "b&c", std::string(256, 'x')};
    writeText("report_body", "tampered", buildScoreBody(report, measures, identity, kScrambleKey));

    write("web_links", "plain", fields({"anna@example.se", "secret", "a@x.se", "b@x.se"}));
    write("web_links", "reserved",
          fields({"a b&c=d?e#f", "p&ss word%", "a b&c@x.se", "v\xE4n@x.se"}));
    write("web_links", "empty", fields({"", "", "", ""}));
    portalSeeds();
}

}  // namespace

// --- Soundfonts ----------------------------------------------------------

void putU16LE(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// A RIFF chunk: its tag, size and body, and the pad byte after an odd
// body unless left out (SF3 files leave it out).
Bytes riffChunk(const char* tag, const Bytes& body, bool pad = true) {
    Bytes out(tag, tag + 4);
    putU32LE(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) out.push_back(0);
    return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes riffList(const char* type, std::initializer_list<Bytes> chunks, bool pad = true) {
    Bytes body(type, type + 4);
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    return riffChunk("LIST", body, pad);
}

// A name field of a soundfont record: the text, zeros to the width.
Bytes nameField(std::string_view name, std::size_t width = 20) {
    Bytes out(name.begin(), name.end());
    out.resize(width, 0);
    return out;
}

// A preset header: name, program, bank, first bag, then three unused words.
Bytes presetHeader(std::string_view name, int program, int bank, int bag) {
    Bytes out = nameField(name);
    putU16LE(out, std::uint32_t(program));
    putU16LE(out, std::uint32_t(bank));
    putU16LE(out, std::uint32_t(bag));
    out.resize(38, 0);
    return out;
}

// Bags (generator and modulator indices) or generators (operator, amount).
Bytes pairs(std::initializer_list<std::pair<int, int>> values) {
    Bytes out;
    for (auto [a, b] : values) {
        putU16LE(out, std::uint32_t(a));
        putU16LE(out, std::uint32_t(b));
    }
    return out;
}

Bytes instrumentHeader(std::string_view name, int bag) {
    Bytes out = nameField(name);
    putU16LE(out, std::uint32_t(bag));
    return out;
}

// A sample header: name, start, end, loop start and end, rate, pitch,
// correction, link, type (1 mono, 2 right, 4 left).
Bytes sampleHeader(std::string_view name, std::uint32_t start, std::uint32_t end, int link,
                   int type) {
    Bytes out = nameField(name);
    for (std::uint32_t v : {start, end, start + 8, end - 8, 22050u}) putU32LE(out, v);
    out.push_back(60);
    out.push_back(0);
    putU16LE(out, std::uint32_t(link));
    putU16LE(out, std::uint32_t(type));
    return out;
}

// The preset data of a small General MIDI soundfont of our own: a piano
// (program 0), a bass (33) and a drum kit (bank 128), on two instruments,
// one of them on a stereo pair of samples.
Bytes smallPresetData() {
    const Bytes phdr = joined({presetHeader("Piano", 0, 0, 0), presetHeader("Bass", 33, 0, 1),
                               presetHeader("Kit", 0, 128, 2), presetHeader("EOP", 0, 0, 3)});
    const Bytes pbag = pairs({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    const Bytes pgen = pairs({{41, 0}, {41, 1}, {41, 0}, {0, 0}});
    const Bytes inst = joined(
        {instrumentHeader("Sine", 0), instrumentHeader("Pair", 1), instrumentHeader("EOI", 3)});
    const Bytes ibag = pairs({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    const Bytes igen = pairs({{53, 0}, {53, 1}, {53, 2}, {0, 0}});
    const Bytes shdr =
        joined({sampleHeader("sine", 0, 48, 0, 1), sampleHeader("right", 56, 104, 2, 2),
                sampleHeader("left", 112, 160, 1, 4), sampleHeader("EOS", 0, 8, 0, 0)});
    const Bytes terminalModulator(10, 0);
    return riffList(
        "pdta",
        {riffChunk("phdr", phdr), riffChunk("pbag", pbag), riffChunk("pmod", terminalModulator),
         riffChunk("pgen", pgen), riffChunk("inst", inst), riffChunk("ibag", ibag),
         riffChunk("imod", terminalModulator), riffChunk("igen", igen), riffChunk("shdr", shdr)});
}

// A whole soundfont of the given version around the preset data: SF3
// files, whose samples are compressed, are written without pad bytes.
Bytes smallSoundfont(int version, std::size_t sampleBytes) {
    const bool pad = version < 3;
    Bytes samples(sampleBytes);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(i * 37);
    Bytes ifil;
    putU16LE(ifil, std::uint32_t(version));
    putU16LE(ifil, 1);
    Bytes body = {'s', 'f', 'b', 'k'};
    for (const Bytes& list :
         {riffList("INFO", {riffChunk("ifil", ifil), riffChunk("INAM", nameField("Seed", 6))}),
          riffList("sdta", {riffChunk("smpl", samples, pad)}, pad), smallPresetData()}) {
        body.insert(body.end(), list.begin(), list.end());
    }
    return riffChunk("RIFF", body, pad);
}

// The set-up's soundfont where it is installed, with its sample data left
// out (the reader keeps the bytes before the preset data as they are).
void installedSoundfontSeeds() {
    std::ifstream in("/usr/share/sounds/sf2/TimGM6mb.sf2", std::ios::binary);
    Bytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (font.size() < 12 + 8 + 12) return;
    const std::size_t sdta = 12 + 8 + u32LE(font, 16);
    if (sdta + 12 > font.size()) return;
    const std::size_t pdta = sdta + 8 + u32LE(font, sdta + 4);
    if (pdta + 12 > font.size()) return;
    Bytes presetData(font.begin() + std::ptrdiff_t(pdta), font.end());
    write("soundfont", "timgm6mb_preset_data", presetData);
    Bytes body(font.begin() + 8, font.begin() + std::ptrdiff_t(sdta));
    Bytes emptySamples = riffList("sdta", {riffChunk("smpl", {})});
    body.insert(body.end(), emptySamples.begin(), emptySamples.end());
    body.insert(body.end(), presetData.begin(), presetData.end());
    write("soundfont", "timgm6mb_without_samples.sf2", riffChunk("RIFF", body));
}

void soundfontSeeds() {
    write("soundfont", "small.sf2", smallSoundfont(2, 168));
    write("soundfont", "small_odd.sf3", smallSoundfont(3, 167));
    write("soundfont", "small_preset_data", smallPresetData());
    installedSoundfontSeeds();
}

// Replays written by the game's own writer: a short one, one with many
// changes and big steps between them, and one that was stopped, not ended.
void replaySeeds() {
    Replay r;
    r.gameVersion = "0.1.0";
    r.seed = 42;
    r.finalScore = 130;
    r.ticks = 400;
    r.gameOver = true;
    r.start = {5, 9, 12, 20, true, true, 1, 2, 7, {0, 1, 51}};
    r.changes = {{0, 0x10}, {1, 0}, {90, 0x01}, {91, 0x05}, {399, 0x40}};
    write("replay", "short.qcr", writeReplay(r));
    r.ticks = 200000;
    r.gameOver = false;
    r.changes.clear();
    for (std::uint32_t t = 0; t < 200000; t += 997)
        r.changes.push_back({t, std::uint8_t(r.changes.size() % 2 == 0 ? 0x12 : 0x08)});
    write("replay", "long.qcr", writeReplay(r));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quenby_fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    output = argv[1];
    archiveSeeds();
    audioSeeds();
    registrySeeds();
    textSeeds();
    soundfontSeeds();
    replaySeeds();
    return failed ? 1 : 0;
}
