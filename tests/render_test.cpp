// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// tarnwick-render end to end: the built program, given the built module with
// --plugin, renders small generated files. Its output must equal, bit for
// bit, the core's own processing of the same samples with the same settings
// (it is the same code behind the CLAP layer), with automation at the same
// frames; refusals leave no output behind.
#include "band_limited_waveform.h"
#include "lib/clipper_plugin.h"
#include "program_run.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#ifdef _WIN32
// Starts the built renderer as a user would and compares what it writes with a reference made by
// running ClipperPlugin directly on the same samples. Each test gets a folder of its own, writes
// its inputs there, runs the program and checks exit status, messages, report and files.
// write_fixture() and reference() are the two ends of the comparison: one gives the samples as
// decoded from the file, the other what the core makes of them. Loudness and true peak are
// measured again by separate means. Platform sections cover streams, terminals and signals on
// POSIX, and consoles and cmd on Windows.
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <sndfile.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
// POSIX leaves this declaration to the program; posix_spawn() below hands it to the child as its
// environment.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// libsndfile opens a path as the system names files: wide on Windows.
SNDFILE* open_sound(const fs::path& path, int mode, SF_INFO* info) {
#ifdef _WIN32
    return sf_wchar_open(path.c_str(), mode, info);
#else
    return sf_open(path.c_str(), mode, info);
#endif
}

// The defaults describe an empty stereo signal, so frames() of a default Audio is 0 and does not
// divide by zero.
struct Audio {
    int sample_rate = 48000;
    int channels = 2;
    std::vector<float> samples;  // interleaved
    [[nodiscard]] std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

Audio read_audio(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = open_sound(path, SFM_READ, &info);
    // A file that does not open gives an Audio without samples, so a later comparison fails as a
    // normal test failure.
    if (!file) return {};
    Audio audio{info.samplerate, info.channels,
                std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
    // Counts in frames, not samples, which is why info.frames is passed without the channel count.
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

// The one fixture: a few hundred milliseconds of two detuned sines per
// channel that start at their peak (so a ramp from the defaults in the first
// samples would show) and swing beyond full scale in float files.
Audio write_fixture(const fs::path& path, int sample_rate, int channels, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                    double seconds = 0.25) {
    Audio audio{sample_rate, channels, {}};
    const auto frames = static_cast<std::size_t>(seconds * sample_rate);
    // Two cosines of this amplitude add up at the first frame: 1.4 in float files, beyond full
    // scale, and 0.9 in the integer formats, which could not hold more than 1.
    const float amplitude = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 0.7f : 0.45f;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / sample_rate;
            // 220 Hz in the first channel and 440 Hz in the second, so swapped or mixed channels
            // show.
            const double f = 220.0 * (c + 1);
            audio.samples.push_back(amplitude * static_cast<float>(std::cos(2 * std::numbers::pi * f * t) +
                                                                   std::cos(2 * std::numbers::pi * f * 1.51 * t)));
        }
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = open_sound(path, SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    // Read back instead of returning the computed samples: integer formats round them, and the
    // reference must start from what the program will read.
    return read_audio(path);
}

// A parameter change for the reference: as text (read with the core's parser)
// or as a plain value (as a saved state holds it).
struct Setting {
    std::string param;  // gain, clip_amount, softness
    std::string text;
    // When set, it is used and text is ignored.
    std::optional<float> plain = std::nullopt;
};

// reference() goes through these once from front to back, so a list of them must be sorted by
// frame.
struct TimedSetting {
    std::size_t frame;
    Setting setting;
};

// Any id other than the first two gives softness, so a misspelt one is not noticed here.
FloatParameter& parameter(ClipperParams& params, const std::string& id) {
    if (id == "gain") return params.gain;
    if (id == "clip_amount") return params.clip_amount;
    return params.softness;
}

void apply(ClipperParams& params, const Setting& s) {
    FloatParameter& p = parameter(params, s.param);
    if (s.plain) {
        p.set_plain(*s.plain);
    } else {
        // The text must be one the parser accepts, because the result is used without a check.
        p.set_normalized(*p.value_from_text(s.text));
    }
}

// The core's processing as a host would run it: the settings before
// activation, then blocks of `block` frames cut again at every change.
Audio reference(const Audio& in, const std::vector<Setting>& settings, const std::vector<TimedSetting>& automation = {},
                std::uint32_t block = 512) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    // Applied before activation, so the smoothers start at these values and the first sample is
    // already processed with them.
    for (const Setting& s : settings) apply(params, s);
    const auto rate = static_cast<float>(in.sample_rate);
    params.activate(rate);
    EXPECT_TRUE(plugin.initialize(rate, 1, block));
    const std::size_t frames = in.frames();
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = in.samples[i * in.channels];
        // For stereo this is the second channel; for mono the index is i again, so both sides of
        // the core get the same signal.
        right[i] = in.samples[i * in.channels + in.channels - 1];
    }
    std::size_t next = 0;
    for (std::size_t start = 0; start < frames;) {
        // Every change due by this frame is applied before the frame is processed, including
        // several at the same frame.
        for (; next < automation.size() && automation[next].frame <= start; ++next)
            apply(params, automation[next].setting);
        // The end of the current block on a grid that starts at frame 0. After a cut at 4410 with
        // blocks of 256, the next end is (17 + 1) × 256 = 4608, so a change does not shift the
        // later blocks.
        std::size_t end = std::min(frames, (start / block + 1) * block);
        if (next < automation.size()) end = std::min(end, automation[next].frame);
        float* channels[2] = {left.data() + start, right.data() + start};
        plugin.process(channels, 2, static_cast<std::uint32_t>(end - start));
        start = end;
    }
    Audio out{in.sample_rate, in.channels, {}};
    for (std::size_t i = 0; i < frames; ++i) {
        out.samples.push_back(left[i]);
        // A mono result is the left side; the right one is left out.
        if (in.channels == 2) out.samples.push_back(right[i]);
    }
    return out;
}

// The program as a command starts it: through the emulator in a cross build.
std::vector<std::string> program_words() { return {TARNWICK_RENDER_LAUNCHER TARNWICK_RENDER_PATH}; }

#ifndef _WIN32
// Shell words, for the POSIX pipelines below.
std::string quoted(const std::string& text) {
    // A quote inside the text closes the quoted part, adds an escaped quote and opens it again.
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// The program's words as one string for commands that the tests hand to the shell themselves.
std::string program_command() {
    std::string command;
    for (const auto& word : program_words()) {
        if (!command.empty()) command += ' ';
        command += quoted(word);
    }
    return command;
}
#endif

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
        // This toolchain's leak checker misreads the dynamic TLS of a module
        // loaded with dlopen and crashes at the program's exit. Without TLS as
        // a root it can only report more, never hide a leak.
        setenv("LSAN_OPTIONS", "use_tls=0:print_suppressions=0", 0);
#endif
    }

    // A new folder per test, so what one test leaves behind cannot be counted by files() in
    // another.
    void SetUp() override { dir = make_test_folder("tarnwick-render-test"); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the arguments (and --plugin naming the built
    // module unless they name one), in the test's folder,
    // its standard input from the folder's file `input` if one is named.
    ProgramRun run(const std::vector<std::string>& args, const std::string& input = "") const {
        // The launcher and program come first, then --plugin, then the test's own arguments.
        std::vector<std::string> words = program_words();
        if (std::find(args.begin(), args.end(), "--plugin") == args.end())
            words.insert(words.end(), {"--plugin", TARNWICK_MODULE_PATH});
        words.insert(words.end(), args.begin(), args.end());
        // The error file is in the same folder, which is why files() leaves that name out.
        return run_program(words, dir, input, dir / "stderr.txt");
    }

    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the program starts.
    void write_text(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }

    // Every file in the folder but the program's captured stderr.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_directory() && entry.path().filename() != "stderr.txt")
                names.push_back(entry.path().lexically_relative(dir).generic_string());
        // Folder order is not defined, so the names are sorted to be comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

// The same settings twice: args for the program and settings for the reference. block must agree
// with a --block in args, because block edges are part of what the two sides are compared on.
struct OptionCase {
    const char* name;
    int sample_rate;
    int channels;
    std::vector<std::string> args;
    std::vector<Setting> settings;
    std::uint32_t block = 512;
};

// In the rows on spelling, the program gets the unusual text and the reference the usual one, so a
// parser that read "-3DB" differently would change the samples.
const std::vector<OptionCase> OPTION_CASES = {
    {"defaults", 48000, 2, {}, {}},
    {"unit_texts_44k1",
     44100,
     2,
     {"--gain", "6 dB", "--clip", "-3", "--softness", "40 %"},
     {{"gain", "6 dB"}, {"clip_amount", "-3"}, {"softness", "40 %"}}},
    {"unit_texts_in_any_case_and_spacing",
     48000,
     2,
     {"--gain", "6dB", "--clip", "-3DB", "--softness", "40%"},
     {{"gain", "6 dB"}, {"clip_amount", "-3"}, {"softness", "40 %"}}},
    {"unit_text_lower_case_spaced", 48000, 1, {"--gain", " 6 db "}, {{"gain", "6"}}},
    {"hard_clip_96k", 96000, 2, {"--gain", "12", "--softness", "0"}, {{"gain", "12"}, {"softness", "0"}}},
    {"mono_as_dual_mono", 48000, 1, {"--gain", "9 dB", "--clip", "-6 dB"}, {{"gain", "9"}, {"clip_amount", "-6"}}},
    {"odd_block", 44100, 2, {"--block", "100", "--softness", "100%"}, {{"softness", "100"}}, 100},
};

// Makes GoogleTest show the case's name where it would otherwise print the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class RenderOptions : public Render, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(RenderOptions, EqualsTheCoreBitForBit) {
    const OptionCase& c = GetParam();
    const Audio in = write_fixture(dir / "in.wav", c.sample_rate, c.channels);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--json", "in.wav", "out.wav"});
    const ProgramRun result = this->run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no log lines from the module, no progress bar off a terminal

    const Audio out = read_audio(dir / "out.wav");
    // The case's block size goes in here too, to match its --block.
    const Audio expected = reference(in, c.settings, {}, c.block);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.sample_rate, c.sample_rate);
    // Compared as one condition, so a mismatch does not print thousands of samples.
    EXPECT_TRUE(out.samples == expected.samples);

    const auto report = nlohmann::json::parse(result.out);
    float peak = 0.0f;
    for (float s : expected.samples) peak = std::max(peak, std::fabs(s));
    // The report gives the peak in dBFS; a peak of 1.0 would be 0.
    EXPECT_NEAR(report["output_peak_dbfs"].get<double>(), 20.0 * std::log10(peak), 1e-3);
    EXPECT_EQ(report["frames"], in.frames());
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderOptions, ::testing::ValuesIn(OPTION_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Render, StateHoldsFromTheFirstSampleAndOptionsOverrideIt) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2);
    write_text("state.json",
               R"({"version":"0.0.2","params":{"clip_amount":{"f32":-6.0},"gain":{"f32":8.0},"softness":{"f32":0.2}},)"
               R"("fields":{"editor-state":"{\"size\":{\"width\":260.0,\"height\":360.0}}"}})");
    // The option gives 70 % softness where the state has 0.2; gain and clip amount come from the
    // state.
    const ProgramRun result = this->run({"--state", "state.json", "--softness", "70", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The state holds plain values, so plain is set here and the text left empty. Applying them
    // before activation in reference() is what makes any ramp from the defaults show as a
    // difference.
    const Audio expected = reference(in, {{"gain", "", 8.0f}, {"clip_amount", "", -6.0f}, {"softness", "70"}});
    EXPECT_TRUE(read_audio(dir / "out.wav").samples == expected.samples);
}

TEST_F(Render, AutomationTakesEffectAtItsSample) {
    const Audio in = write_fixture(dir / "in.wav", 44100, 2);
    // Covers what the reader has to accept: a heading, a comment line, spaces after commas, and a
    // parameter by its shown name or by its id.
    write_text("automation.csv", "seconds,parameter,value\n# a comment\n0.1, Gain, 12 dB\n0.15,clip_amount,-9\n");
    const ProgramRun result = this->run({"--block", "256", "--automation", "automation.csv", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Audio out = read_audio(dir / "out.wav");
    // 0.1 s and 0.15 s at 44.1 kHz: frames 4410 and 6615, inside 256-frame blocks.
    const Audio expected = reference(in, {}, {{4410, {"gain", "12 dB"}}, {6615, {"clip_amount", "-9"}}}, 256);
    EXPECT_TRUE(out.samples == expected.samples);
    const Audio unautomated = reference(in, {}, {}, 256);
    const auto first_change = std::mismatch(out.samples.begin(), out.samples.end(), unautomated.samples.begin());
    // The position counts interleaved samples, so half of it is the frame. The first difference at
    // exactly 4410 shows that the change came neither early nor late.
    EXPECT_EQ((first_change.first - out.samples.begin()) / 2, 4410);
}

TEST_F(Render, SixteenBitOutputIsDitheredWithinOneStep) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ProgramRun result = this->run({"--gain", "6", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Audio out = read_audio(dir / "out.wav");
    // The reference is the unrounded signal, against which the written steps are measured.
    const Audio exact = reference(in, {{"gain", "6"}});
    ASSERT_EQ(out.samples.size(), exact.samples.size());
    std::size_t off_the_nearest_step = 0;
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        // Expressed in 16-bit steps, one step being 1/32768.
        const double error = (out.samples[i] - exact.samples[i]) * 32768.0;
        // Rounding moves a sample by up to half a step and triangular dither by up to one, 1.5
        // together.
        ASSERT_LE(std::fabs(error), 1.5) << "sample " << i;
        // Plain rounding stays within half a step, so anything farther off was moved by the
        // dither.
        off_the_nearest_step += std::fabs(error) > 0.5;
    }
    // TPDF dither moves a good share of samples off plain rounding.
    EXPECT_GT(off_the_nearest_step, out.samples.size() / 10);
}

#ifndef _WIN32
// POSIX: links (on Windows, OntoItselfAndThroughNoLink below).
TEST_F(Render, OutputOntoItsInputDirectlyOrThroughALink) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2);
    fs::create_symlink("in.wav", dir / "link.wav");
    const Audio once = reference(in, {{"gain", "6"}});
    // Input and output are one file here; the render has to read the old audio to its end although
    // the same name gets the new.
    ASSERT_EQ(run({"--gain", "6", "in.wav", "in.wav"}).status, 0);
    EXPECT_TRUE(read_audio(dir / "in.wav").samples == once.samples);

    ASSERT_EQ(run({"--gain", "6", "in.wav", "link.wav"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    // The first run already replaced in.wav, so this render starts from its output and the gain is
    // applied twice.
    EXPECT_TRUE(read_audio(dir / "in.wav").samples == reference(once, {{"gain", "6"}}).samples);
    // Nothing else may be left in the folder, such as a temporary file.
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "link.wav"}));
}

// A hard link's other name keeps the old audio (the new file is renamed over
// the name rendered to), and the render says so of the output.
TEST_F(Render, AnOutputWithOtherNamesSaysTheyKeepTheOldAudio) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2);
    // The old content need not be audio, since an output is not read before it is replaced.
    write_text("out.wav", "old");
    fs::create_hard_link(dir / "out.wav", dir / "other.wav");
    const ProgramRun result = run({"--gain", "6", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "tarnwick-render: out.wav: had another name (a hard link); that name keeps the old audio, this one has "
              "the new\n");
    EXPECT_TRUE(read_audio(dir / "out.wav").samples == reference(in, {{"gain", "6"}}).samples);
    std::ifstream other(dir / "other.wav");
    // The other name still leads to the old bytes, as the message says.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "old");
}
#endif

// Status 2 is for wrong usage, found in the options or the files they name, and 1 for an input or
// output that fails. message is a part of the expected line, not the line itself.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

// The files named here are made by the test below for every case, except absent.wav and the folder
// nowhere, which must not exist.
const std::vector<RefusalCase> REFUSAL_CASES = {
    {"gain_above_range", {"--gain", "30 dB", "in.wav", "out.wav"}, 2, "valid values are -24.00 dB to 24.00 dB"},
    {"clip_above_range", {"--clip", "3", "in.wav", "out.wav"}, 2, "valid values are -24.00 dB to 0.00 dB"},
    {"softness_not_a_number", {"--softness", "soft", "in.wav", "out.wav"}, 2, "\"soft\" is not a value for Softness"},
    {"no_output", {"in.wav"}, 2, "expected INPUT OUTPUT"},
    {"unknown_format", {"--format", "xyz", "in.wav", "out.wav"}, 2, "--format"},
    {"bits_the_container_cannot_hold",
     {"--format", "ogg", "--bits", "16", "in.wav", "out.ogg"},
     2,
     "--format ogg --bits 16: Ogg is coded, with no bit depth to choose: leave out --bits\n"},
    // Before any input is read: the input need not exist.
    {"bits_a_named_output_cannot_hold",
     {"--bits", "32", "absent.wav", "out.flac"},
     2,
     "out.flac: --bits 32: FLAC holds 8-bit, 16-bit or 24-bit samples, not 32-bit\n"},
    {"bits_for_a_coded_output",
     {"--bits", "16", "in.wav", "out.mp3"},
     2,
     "out.mp3: --bits 16: MP3 is coded, with no bit depth to choose: leave out --bits\n"},
    {"format_against_extension",
     {"--format", "flac", "in.wav", "out.wav"},
     2,
     "out.wav: its extension names wav, not --format flac"},
    {"output_dir_is_a_file", {"-o", "notes.txt", "in.wav"}, 2, "notes.txt: not a folder (--output-dir)"},
    {"output_dir_missing", {"-o", "nowhere", "in.wav"}, 2, "nowhere: no such folder (--output-dir)"},
    {"missing_input", {"absent.wav", "out.wav"}, 1, "absent.wav: No such file"},
    {"not_audio", {"notes.txt", "out.wav"}, 1, "notes.txt: not an audio file"},
    {"six_channels", {"six.wav", "out.wav"}, 1, "six.wav: has 6 channels; only mono and stereo"},
    {"missing_output_folder", {"in.wav", "nowhere/out.wav"}, 1, "nowhere/out.wav: cannot create"},
    {"state_not_json", {"--state", "broken.json", "in.wav", "out.wav"}, 2, "broken.json:3: not a saved state"},
    {"state_refused", {"--state", "foreign.json", "in.wav", "out.wav"}, 2, "foreign.json: not a saved state of"},
    {"automation_bad_time", {"--automation", "late.csv", "in.wav", "out.wav"}, 2, "late.csv:2: \"-1\" is not a time"},
    {"automation_unknown_parameter",
     {"--automation", "drive.csv", "in.wav", "out.wav"},
     2,
     "drive.csv:1: no parameter named \"Drive\" (known: Gain, Clip Amount, Softness)"},
    {"automation_out_of_range",
     {"--automation", "loud.csv", "in.wav", "out.wav"},
     2,
     "loud.csv:1: \"40\" is out of range"},
    {"oversample_not_a_factor", {"--oversample", "3", "in.wav", "out.wav"}, 2, "--oversample"},
    {"quality_for_a_named_container_without_one",
     {"--format", "wav", "--quality", "5", "in.wav", "out.wav"},
     2,
     "--format wav: --quality: WAV has no encoder quality to set"},
    {"quality_for_an_output_without_one",
     {"--quality", "5", "in.wav", "out.aiff"},
     2,
     "out.aiff: --quality: AIFF has no encoder quality to set"},
    {"quality_for_a_wav_output",
     {"--quality", "5", "in.wav", "out.wav"},
     2,
     "out.wav: --quality: WAV has no encoder quality to set"},
    {"analyze_with_an_output_folder",
     {"--analyze", "-o", "nowhere", "in.wav"},
     2,
     "--analyze writes nothing: --output-dir does not go with it"},
    {"target_off_its_range",
     {"--target-lufs", "-80", "in.wav", "out.wav"},
     2,
     "--target-lufs \"-80\" is out of range: valid values are -70 to 0 LUFS (see --help)"},
    {"target_in_another_unit",
     {"--target-lufs", "-14 dB", "in.wav", "out.wav"},
     2,
     "--target-lufs \"-14 dB\" is not a loudness: give it in LUFS, e.g. -14 or \"-14 LUFS\""},
    {"quality_off_the_encoder_scale",
     {"--quality", "9", "in.wav", "out.flac"},
     2,
     "FLAC compression level runs from 0 to 8"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusals : public Render, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusals, OneLineNamingTheFileAndNoOutput) {
    const RefusalCase& c = GetParam();
    // Short files, because the program is meant to stop before or at the start of the render.
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_fixture(dir / "six.wav", 48000, 6, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("notes.txt", "not audio\n");
    // The colon is missing after "gain" on the third line, which is the line number the message
    // must give.
    write_text("broken.json", "{\n  \"params\": {\n    \"gain\" {}\n}\n");
    write_text("foreign.json", R"({"params":{"gain":{"f32":1.0}}})");
    // The fault is in the second line, so the message must count lines and not just name the file.
    write_text("late.csv", "0.01,Gain,3\n-1,Gain,4\n");
    write_text("drive.csv", "0.01,Drive,3\n");
    write_text("loud.csv", "0.01,Gain,40\n");
    // Taken after the inputs are written, so any difference afterwards was made by the program.
    const auto before = files();

    const ProgramRun result = this->run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // One line break means one line: no stack of follow-up messages.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderRefusals, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// POSIX: FIFOs, Unix sockets, devices, links and folder permissions.
// Collects on a thread of its own what the program writes into a FIFO or a
// listening Unix socket, until finish() (called once the program has ended)
// has taken what is left. Nothing here blocks for good, even when the program
// never opens the stream or replaces it with a file. A paced reader takes a
// page per `pause`, which holds the program's writing to that rate whatever
// the machine's speed.
class StreamReader {
public:
    // The FIFO or listening socket exists when the constructor returns, so the program can be
    // started right after it. The thread starts last, when the members it uses are ready.
    StreamReader(const fs::path& path, bool socket, std::chrono::milliseconds pause = {}) : path_(path), pause_(pause) {
        if (socket) {
            listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // One byte less than the field is copied; the struct was zeroed, so the path always
            // ends in a zero.
            std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
            EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
            EXPECT_EQ(listen(listener_, 1), 0);
        } else {
            EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        }
        thread_ = std::thread([this] { collect(); });
    }
    ~StreamReader() {
        // A thread that is still joinable when destroyed ends the whole process, so a test that
        // left early is cleaned up here.
        if (thread_.joinable()) finish();
        if (listener_ >= 0) close(listener_);
    }

    // Call it once the program has ended. The bytes are read after the join, when the collecting
    // thread no longer touches them, so they need no lock.
    std::string finish() {
        stop_ = true;
        thread_.join();
        return bytes_;
    }

private:
    // Waits for `fd` in short steps; false once finish() was called and nothing came.
    bool wait_for(int fd) const {
        for (;;) {
            // Read before polling, not after: once a stop is seen, one more poll still follows it,
            // so bytes that were already waiting are not lost.
            const bool stopping = stop_;
            pollfd ready{fd, POLLIN, 0};
            // A positive result can also mean that the writer hung up; the read that follows then
            // returns 0 and ends the loop.
            if (poll(&ready, 1, 20) > 0) return true;
            if (stopping) return false;
        }
    }

    void collect() {
        // A FIFO opened without waiting for a writer; poll() waits for one.
        const int fd = listener_ >= 0 ? (wait_for(listener_) ? accept(listener_, nullptr, nullptr) : -1)
                                      : open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        char buffer[65536];
        // Paced reading takes 4096 bytes at a time. With a pause of 5 ms that is at most about 819
        // kB per second.
        const std::size_t size = pause_.count() > 0 ? 4096 : sizeof(buffer);
        while (wait_for(fd)) {
            const ssize_t n = read(fd, buffer, size);
            if (n <= 0) break;
            bytes_.append(buffer, static_cast<std::size_t>(n));
            // With the default pause of zero this does not hold the reader back.
            std::this_thread::sleep_for(pause_);
        }
        close(fd);
    }

    fs::path path_;
    std::chrono::milliseconds pause_;
    // Stays -1 for a FIFO, which is how collect() and the destructor tell the two apart.
    int listener_ = -1;
    std::atomic<bool> stop_ = false;
    std::string bytes_;
    std::thread thread_;
};

// What OUTPUT (or INPUT) names, and what the program must do with it.
enum class PathKind {
    Regular,
    LinkToRegular,
    FifoWithReader,
    SocketWithListener,
    CharacterDevice,  // a copy of /dev/null made with mknod; root only
    StandardOutput,
    StandardInput,
    StandardOutputAiff,  // a container that cannot be written without seeking
    MissingFolder,
    Folder,
    ReadOnlyFolder,  // not for root, who may write there anyway
};

// Where the audio is expected to come out, which decides how the test checks it.
enum class Lands { InFile, ThroughReader, OnStandardOutput, Nowhere };

// kind decides what the test prepares, args what the program is told, and lands where the audio is
// looked for.
struct PathCase {
    const char* name;
    PathKind kind;
    std::vector<std::string> args;  // after the options: INPUT OUTPUT
    int status;
    const char* message;  // in standard error, or "" for a clean run
    Lands lands;
};

const std::vector<PathCase> PATH_CASES = {
    {"regular", PathKind::Regular, {"in.wav", "out.wav"}, 0, "", Lands::InFile},
    {"link_to_regular", PathKind::LinkToRegular, {"in.wav", "link.wav"}, 0, "", Lands::InFile},
    {"fifo_with_reader", PathKind::FifoWithReader, {"in.wav", "stream"}, 0, "", Lands::ThroughReader},
    {"unix_socket", PathKind::SocketWithListener, {"in.wav", "stream"}, 0, "", Lands::ThroughReader},
    {"character_device", PathKind::CharacterDevice, {"in.wav", "null"}, 0, "", Lands::Nowhere},
    {"dash_output", PathKind::StandardOutput, {"in.wav", "-"}, 0, "in.wav -> -", Lands::OnStandardOutput},
    {"dash_input", PathKind::StandardInput, {"-", "out.wav"}, 0, "", Lands::InFile},
    {"dash_output_aiff",
     PathKind::StandardOutputAiff,
     {"--format", "aiff", "in.wav", "-"},
     2,
     "standard output: AIFF cannot be written to a stream",
     Lands::Nowhere},
    {"missing_folder",
     PathKind::MissingFolder,
     {"in.wav", "nowhere/out.wav"},
     1,
     "nowhere/out.wav: cannot create a file beside it",
     Lands::Nowhere},
    {"folder", PathKind::Folder, {"in.wav", "sub"}, 1, "sub: is a folder", Lands::Nowhere},
    {"read_only_folder",
     PathKind::ReadOnlyFolder,
     {"in.wav", "sub/out.wav"},
     1,
     "sub/out.wav: cannot create a file beside it: Permission denied",
     Lands::Nowhere},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class RenderPaths : public Render, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RenderPaths, EachKindIsWrittenInItsOwnWayAndNothingElseIsReplaced) {
    const PathCase& c = GetParam();
    const Audio in = write_fixture(dir / "in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.1);
    // Filled for the FIFO and the socket alone; the other kinds have no stream to read.
    std::optional<StreamReader> reader;
    std::string input;
    switch (c.kind) {
        case PathKind::LinkToRegular:
            std::ofstream(dir / "target.wav") << "old";
            fs::create_symlink("target.wav", dir / "link.wav");
            break;
        case PathKind::FifoWithReader:
        case PathKind::SocketWithListener:
            // The reader must be waiting before the program starts, since opening a FIFO for
            // writing waits for one.
            reader.emplace(dir / "stream", c.kind == PathKind::SocketWithListener);
            break;
        case PathKind::CharacterDevice:
            if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
            // On Linux, major 1 and minor 3 is the null device. A node in the test's folder keeps
            // the machine's own /dev/null out of the test.
            ASSERT_EQ(mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
            break;
        case PathKind::StandardInput:
            // Given to run() as the file to redirect, so the program sees "-" and not the name.
            input = "in.wav";
            break;
        case PathKind::Folder:
            fs::create_directory(dir / "sub");
            break;
        case PathKind::ReadOnlyFolder:
            if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
            fs::create_directory(dir / "sub");
            // Read and execute rights let the program look into the folder but not create anything
            // there.
            fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
            break;
        default:
            break;
    }
    // Taken after the links, streams and folders above are made, so they count as present.
    const auto before = files();

    const ProgramRun result = this->run(c.args, input);
    // The program has ended, so the reader can take what is left and stop.
    const std::string streamed = reader ? reader->finish() : std::string();
    std::error_code ignored;  // so that TearDown can remove it
    // The folder is missing in many of the cases, so an error here means nothing.
    fs::permissions(dir / "sub", fs::perms::owner_all, fs::perm_options::add, ignored);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (*c.message) {
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.err, "");
    }

    const Audio expected = reference(in, {});
    // Puts collected bytes into a file, because read_audio() opens a path.
    const auto captured = [&](const std::string& bytes) {
        std::ofstream(dir / "captured.wav", std::ios::binary) << bytes;
        return read_audio(dir / "captured.wav");
    };
    switch (c.lands) {
        case Lands::InFile:
            // Through a link, the audio must be in the file the link leads to.
            EXPECT_TRUE(read_audio(dir / (c.kind == PathKind::LinkToRegular ? "target.wav" : "out.wav")).samples ==
                        expected.samples);
            break;
        case Lands::ThroughReader:
            EXPECT_TRUE(captured(streamed).samples == expected.samples);
            break;
        case Lands::OnStandardOutput:
            EXPECT_TRUE(captured(result.out).samples == expected.samples);
            break;
        case Lands::Nowhere:  // the report may still be there, but no audio
            // "RIFF" is how a WAV stream begins, so its absence shows that no audio went to
            // standard output.
            EXPECT_EQ(result.out.find("RIFF"), std::string::npos);
            EXPECT_EQ(files(), before);
            break;
    }
    // Nothing the program was pointed at changed its kind.
    const auto kind_of = [&](const char* name) {
        struct stat status {};
        // lstat() looks at a link itself and not at its target. A missing name gives 0, which
        // equals none of the expected kinds.
        return lstat((dir / name).c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0u;
    };
    // Kinds that a rename over the name would have turned into a regular file.
    const std::map<PathKind, std::pair<const char*, unsigned>> kept = {
        {PathKind::LinkToRegular, {"link.wav", S_IFLNK}},
        {PathKind::FifoWithReader, {"stream", S_IFIFO}},
        {PathKind::SocketWithListener, {"stream", S_IFSOCK}},
        {PathKind::CharacterDevice, {"null", S_IFCHR}},
    };
    if (const auto found = kept.find(c.kind); found != kept.end()) {
        EXPECT_EQ(kind_of(found->second.first), found->second.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPaths, ::testing::ValuesIn(PATH_CASES),
                         [](const auto& test) { return std::string(test.param.name); });
#endif

#ifndef _WIN32
// POSIX: sh, cat and /proc/self/fd (on Windows, APipelineThroughCmd below).
// sox and ffmpeg in a pipeline: standard input and output both ways, FLAC
// (which libsndfile cannot read from a pipe) in, a WAV stream out, and a
// container other than WAV named for the stream.
TEST_F(Render, SitsInAPipeline) {
    const Audio in = write_fixture(dir / "in.flac", 48000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.1);
    const Audio expected = reference(in, {{"gain", "6"}});
    const ProgramRun wav = this->run({"--gain", "6", "-", "-"}, "in.flac");
    ASSERT_EQ(wav.status, 0) << wav.err;
    // Standard output carries the audio, so the report has to be on standard error.
    EXPECT_NE(wav.err.find("- -> -"), std::string::npos) << wav.err;
    std::ofstream(dir / "piped.wav", std::ios::binary) << wav.out;
    const Audio piped = read_audio(dir / "piped.wav");
    ASSERT_EQ(piped.samples.size(), expected.samples.size());
    // The output is dithered to 16 bits, so it may be up to 1.5 steps from the unrounded
    // reference.
    for (std::size_t i = 0; i < piped.samples.size(); ++i)
        ASSERT_LE(std::fabs(piped.samples[i] - expected.samples[i]) * 32768.0, 1.5) << "sample " << i;

    // Oversampled from a pipe into a pipe: as long as the input and the same
    // as the render of the file.
    ASSERT_EQ(this->run({"--oversample", "4", "--gain", "12", "in.flac", "file4.wav"}).status, 0);
    // run() redirects a file, which can still be rewound; cat on both sides gives real pipes, in
    // which neither reading nor writing can seek.
    const std::string piped_command = "cd " + quoted(dir.string()) + " && cat in.flac | " + program_command() +
                                      " --plugin " + quoted(TARNWICK_MODULE_PATH) +
                                      " -q --oversample 4 --gain 12 - - | cat > piped4.wav";
    ASSERT_EQ(std::system(piped_command.c_str()), 0);
    const Audio piped4 = read_audio(dir / "piped4.wav");
    EXPECT_EQ(piped4.frames(), in.frames());
    // Both renders dither in the same way, so even the rounded samples must be equal.
    EXPECT_TRUE(piped4.samples == read_audio(dir / "file4.wav").samples);

    // Another name of standard output (as /dev/stdout is; a link here, so the
    // machine's own is never at stake) keeps the report out of the audio too.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    const ProgramRun named = this->run({"-q", "--json", "in.flac", "stdout"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out.substr(0, 4), "RIFF");
    // The whole of standard error must parse as the report, so nothing else may be mixed into it.
    EXPECT_EQ(nlohmann::json::parse(named.err)["output"], "stdout");

    const ProgramRun flac = this->run({"--jobs", "2", "--format", "flac", "--json", "in.flac", "-"});
    ASSERT_EQ(flac.status, 0) << flac.err;
    // The marker at the start of a FLAC stream.
    EXPECT_EQ(flac.out.substr(0, 4), "fLaC");
    EXPECT_EQ(nlohmann::json::parse(flac.err)["output"], "-");
}
#endif

#ifndef _WIN32
// POSIX: names of any bytes (Windows names are UTF-16; see UnicodeNames below).
TEST_F(Render, NamesThatAreNotUtf8AreReplacedInJsonAndKeptInText) {
    // Neither byte is valid UTF-8 where it stands, so JSON cannot hold the name as it is.
    const std::string name = "caf\xE9-\xFF.wav";  // Latin-1 bytes
    const Audio in = write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    fs::create_directory(dir / "out");
    const ProgramRun json = this->run({"--json", "-o", "out", name, "in-batch-after.wav"});
    EXPECT_EQ(json.status, 1) << json.err;  // the second file is missing: the batch went on to it
    // The reports are one JSON object per line, so the first can be parsed alone.
    const auto first_line = json.out.substr(0, json.out.find('\n'));
    EXPECT_EQ(nlohmann::json::parse(first_line)["input"], "caf\uFFFD-\uFFFD.wav");
    EXPECT_NE(json.out.find("in-batch-after.wav"), std::string::npos);
    // The output keeps the name's original bytes; the replacement is for the JSON text.
    EXPECT_TRUE(read_audio(dir / "out" / name).samples == reference(in, {}).samples);

    const ProgramRun text = this->run({name, "copy.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    // rfind() with position 0 looks at the very start, so this asks whether the text begins with
    // the line.
    EXPECT_EQ(text.out.rfind(name + " -> copy.wav\n", 0), 0u) << text.out;
}
#endif

// ASSERT returns from this function and not from the test, which goes on without the file and
// fails at its next check.
void write_audio(const fs::path& path, const Audio& audio, int format) {
    SF_INFO info{};
    info.samplerate = audio.sample_rate;
    info.channels = audio.channels;
    info.format = format;
    SNDFILE* file = open_sound(path, SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

// The peak as the report defines it, leaving out NaN and infinities. It is 0 if nothing finite is
// there.
float finite_peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples)
        if (std::isfinite(s)) peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST_F(Render, NonFiniteSamplesAreCountedAndLeftOutOfThePeaks) {
    Audio in = write_fixture(dir / "sine.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    // Sample 200 is the left channel of frame 100, so the signal has run for a while before it.
    in.samples[200] = std::numeric_limits<float>::quiet_NaN();
    write_audio(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const Audio expected = reference(in, {});
    // Counted in the reference and not assumed to be 1, since the core decides how far one NaN
    // spreads through its output.
    const auto output_nonfinite =
        std::count_if(expected.samples.begin(), expected.samples.end(), [](float s) { return !std::isfinite(s); });
    ASSERT_GT(output_nonfinite, 0);

    // Float files can hold a NaN and 16-bit files cannot, so the two differ in what is written and
    // in the message.
    for (const std::string bits : {"float", "16"}) {
        SCOPED_TRACE(bits);
        const ProgramRun result = this->run({"--json", "--bits", bits, "in.wav", "out.wav"});
        EXPECT_EQ(result.status, 0) << result.err;
        const auto report = nlohmann::json::parse(result.out);
        EXPECT_NEAR(report["input_peak_dbfs"].get<double>(), 20 * std::log10(finite_peak(in.samples)), 1e-3);
        EXPECT_NEAR(report["output_peak_dbfs"].get<double>(), 20 * std::log10(finite_peak(expected.samples)), 1e-3);
        EXPECT_EQ(report["input_nonfinite_samples"], 1);
        EXPECT_EQ(report["output_nonfinite_samples"], output_nonfinite);
        // One warning for the input and output together.
        EXPECT_EQ(report["warnings"].size(), 1u);
        EXPECT_NE(result.err.find("in.wav: 1 sample of the input and "), std::string::npos) << result.err;
        const bool integer = bits == "16";
        // The note on the replacement must appear for integer output and must not appear for
        // float.
        EXPECT_EQ(result.err.find("NaN was written as 0") != std::string::npos, integer) << result.err;
        const Audio out = read_audio(dir / "out.wav");
        for (std::size_t i = 0; i < expected.samples.size(); ++i) {
            // In 16 bits the NaN has to come out as exact zero, without dither added to it.
            if (integer && std::isnan(expected.samples[i])) {
                EXPECT_EQ(out.samples[i], 0.0f) << i;
            }
        }
    }
}

// One input file per sample encoding that libsndfile writes here, each in the
// first container that takes it.
std::vector<std::string> write_every_encoding(const fs::path& dir) {
    int majors = 0, subtypes = 0;
    // With no file given, these commands ask the library itself what it was built with, so the
    // list follows the libsndfile in use.
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof(majors));
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof(subtypes));
    std::vector<std::string> names;
    for (int s = 0; s < subtypes; ++s) {
        SF_FORMAT_INFO subtype{};
        subtype.format = s;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof(subtype));
        // The containers are tried in the library's order until one takes the encoding; the break
        // below then moves on to the next encoding.
        for (int m = 0; m < majors; ++m) {
            SF_FORMAT_INFO major{};
            major.format = m;
            sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof(major));
            SF_INFO info{};
            info.format = major.format | subtype.format;
            // One channel at 8 kHz, which narrow speech codecs such as GSM take too.
            info.channels = 1;
            info.samplerate = 8000;
            if (!sf_format_check(&info)) continue;
            // The encoding's number makes each name unique even without the extension, so the
            // outputs in one folder do not replace each other.
            const std::string name = "enc" + std::to_string(s) + "." + major.extension;
            SNDFILE* file = open_sound(dir / name, SFM_WRITE, &info);
            if (!file) continue;
            std::vector<float> tone(800);
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.5f * static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
            sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
            sf_close(file);
            // An encoding that cannot be read here would fail as an input for reasons outside the
            // renderer.
            if (read_audio(dir / name).frames() == 0) continue;  // written, but not read back here
            names.push_back(name);
            break;
        }
    }
    return names;
}

TEST_F(Render, EveryInputEncodingGoesIntoEveryContainerByDefault) {
    const std::vector<std::string> inputs = write_every_encoding(dir);
    EXPECT_GE(inputs.size(), 20u);  // PCM, float, A-law, µ-law, ADPCMs, GSM, Vorbis, Opus, MPEG, ...
    for (const std::string container : {"wav", "aiff", "flac", "ogg", "mp3"}) {
        SCOPED_TRACE(container);
        fs::create_directory(dir / container);
        // One batch per container, with every encoding in it.
        std::vector<std::string> args = {"--quiet", "--format", container, "-o", container};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const ProgramRun result = this->run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        std::size_t readable = 0;
        for (const auto& entry : fs::directory_iterator(dir / container))
            readable += read_audio(entry.path()).frames() > 0 ? 1 : 0;
        // Each input must have given a file that opens and holds audio.
        EXPECT_EQ(readable, inputs.size());
    }
}

TEST_F(Render, ACutShortInputIsRenderedAsFarAsItGoesWithAWarning) {
    struct Case {
        const char* name;
        int format;
    };
    for (const Case& c :
         {Case{"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Case{"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
          Case{"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        SCOPED_TRACE(c.name);
        const Audio whole = write_fixture(dir / c.name, 48000, 2, c.format, 1.0);
        // The header is left as it was, so it still promises the full length while half the bytes
        // are gone.
        fs::resize_file(dir / c.name, fs::file_size(dir / c.name) / 2);
        // Float output has no dither, so the samples can be compared exactly.
        const ProgramRun result = this->run({"--json", "--bits", "float", c.name, "out.wav"});
        EXPECT_EQ(result.status, 0) << result.err;
        const Audio out = read_audio(dir / "out.wav");
        ASSERT_GT(out.frames(), 0u);
        // The exact number is not fixed, since a cut FLAC ends at a frame of its own size; the
        // test takes it from the output and expects the message to agree.
        ASSERT_LT(out.frames(), whole.frames());
        const std::string warning =
            "input ended after " + std::to_string(out.frames()) + " of " + std::to_string(whole.frames()) + " frames";
        EXPECT_NE(result.err.find(std::string(c.name) + ": " + warning), std::string::npos) << result.err;
        const auto report = nlohmann::json::parse(result.out);
        EXPECT_EQ(report["frames"], out.frames());
        ASSERT_EQ(report["warnings"].size(), 1u);
        // The report's warning must begin with the same text as the line on standard error.
        EXPECT_EQ(report["warnings"][0].get<std::string>().rfind(warning, 0), 0u);
        // What is there is rendered as the whole file would have been.
        Audio head = whole;
        // The input cut to the length that was rendered, so its reference is what the program
        // should have written.
        head.samples.resize(out.samples.size());
        EXPECT_TRUE(out.samples == reference(head, {}).samples);
    }

#ifndef _WIN32
    // (POSIX: through sh and cat.)
    // Through a pipe, a WAV's size near 2 GiB is a placeholder left by a writer
    // that could not seek back (as sox leaves it), not a length to warn about;
    // the same header in a file is still a cut-short file.
    const Audio whole = write_fixture(dir / "piped.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
    {
        std::fstream file(dir / "piped.wav", std::ios::in | std::ios::out | std::ios::binary);
        const char data_size[4] = {'\xFC', '\xEF', '\xFF', '\x7F'};  // 0x7FFFEFFC, as sox writes to a pipe
        // Byte 40 is the length field of the data chunk in a WAV file with a 44-byte header.
        file.seekp(40);
        file.write(data_size, sizeof(data_size));
    }
    const std::string piped = "cd " + quoted(dir.string()) + " && cat piped.wav | " + program_command() + " --plugin " +
                              quoted(TARNWICK_MODULE_PATH) + " -q - out.wav 2>stderr.txt";
    ASSERT_EQ(std::system(piped.c_str()), 0);
    // The program must read to the end of the pipe, whatever the header claims.
    EXPECT_EQ(read_audio(dir / "out.wav").frames(), whole.frames());
    std::ifstream errors(dir / "stderr.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(errors), {}), "");
    // Given by name, the same file does get the warning.
    const ProgramRun named = this->run({"-q", "piped.wav", "out.wav"});
    EXPECT_NE(named.err.find("input ended after"), std::string::npos) << named.err;
#endif
}

TEST_F(Render, FormatNamesTheFilesOfAnOutputFolder) {
    const Audio in = write_fixture(dir / "m.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    fs::create_directory(dir / "outd");
    const ProgramRun result = this->run({"--format", "flac", "-q", "-o", "outd", "m.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The extension changes from .wav to .flac, and nothing else is left in the folder.
    EXPECT_EQ(files(), (std::vector<std::string>{"m.wav", "outd/m.flac"}));
    SF_INFO info{};
    SNDFILE* file = open_sound(dir / "outd/m.flac", SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    // The name alone proves little, so the container is also checked as libsndfile finds it.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
}

TEST_F(Render, APluginNamedWithoutASlashIsInTheWorkingFolder) {
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    // run() adds no --plugin of its own when the arguments have one, so the bare name is what the
    // program gets.
    fs::copy_file(TARNWICK_MODULE_PATH, dir / "tarnwick.clap");
    const ProgramRun result = this->run({"--plugin", "tarnwick.clap", "-q", "in.wav", "out.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir / "out.wav"));
}

// Without a precision, to_chars() gives the fewest digits that read back as the same float, for
// example 3.7274 and not 3.72740006.
std::string shortest(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

TEST_F(Render, ReportsAppliedValuesAsNumbersInTheirShortestForm) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("one.csv", "0.01,Gain,2\n");
    const ProgramRun result = this->run({"--json", "-g", "3.7274", "-c", "-3.3", "-s", "37.5", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    ClipperPlugin core;
    ClipperParams& params = *core.params();
    // The texts go through the core's own parser, so the expected values carry the same float
    // rounding as the program's.
    for (const Setting& s : {Setting{"gain", "3.7274"}, Setting{"clip_amount", "-3.3"}, Setting{"softness", "37.5"}})
        apply(params, s);
    // The plug-in's plain values, in the units of its texts (the softness's fraction as percent).
    const std::vector<std::pair<std::string, float>> applied = {
        {"Gain", params.gain.plain()}, {"Clip Amount", params.clip_amount.plain()}, {"Softness", 37.5f}};
    EXPECT_EQ(params.softness.plain(), 0.375f);
    const auto report = nlohmann::json::parse(result.out);
    for (const auto& [name, value] : applied) {
        // Reading the number and making it a float again must give the very value applied.
        EXPECT_EQ(static_cast<float>(report["values"][name].get<double>()), value) << name;
        const std::string written = "\"" + name + "\":" + shortest(value);
        const auto at = result.out.find(written);
        ASSERT_NE(at, std::string::npos) << written << " in " << result.out;
        // The number must end here. Without this check, a longer one that begins with the same
        // digits would pass.
        EXPECT_TRUE(result.out[at + written.size()] == ',' || result.out[at + written.size()] == '}') << name;
    }
    // The shown text rounds 37.5 to 38, which is why the values are reported separately as
    // numbers.
    EXPECT_EQ(report["settings"]["Softness"], "38%");  // the plug-in's own text stays beside it
    EXPECT_EQ(static_cast<float>(report["gain_db"].get<double>()), params.gain.plain());
    // Peaks to four decimals, written as such; zero without a sign.
    const std::string peak = report["output_peak_dbfs"].dump();
    // The length from the point to the end counts the point itself, so 5 allows four decimals.
    EXPECT_LE(peak.size() - peak.find('.'), 5u) << peak;

    // An option given again overrides the earlier one.
    const ProgramRun repeated = this->run({"--json", "-g", "1", "-s", "37.5", "--gain", "3.7274", "in.wav", "out.wav"});
    ASSERT_EQ(repeated.status, 0) << repeated.err;
    EXPECT_EQ(static_cast<float>(nlohmann::json::parse(repeated.out)["values"]["Gain"].get<double>()),
              params.gain.plain());

    const ProgramRun silent = this->run({"--json", "--automation", "one.csv", "in.wav", "out.wav"});
    // The Clip Amount default is zero and must be written as 0, not as 0.0 or with a minus sign.
    EXPECT_NE(silent.out.find("\"Clip Amount\":0,"), std::string::npos) << silent.out;
    EXPECT_EQ(silent.out.find("-0.0"), std::string::npos) << silent.out;
    const ProgramRun text = this->run({"--automation", "one.csv", "in.wav", "out.wav"});
    // A single point is counted in the singular.
    EXPECT_NE(text.out.find("Softness 50%, 1 automation point\n"), std::string::npos) << text.out;
}

TEST_F(Render, HelpAndVersionSpeakForThemselves) {
    const ProgramRun help = this->run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tarnwick-render [options] INPUT OUTPUT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--block N "), std::string::npos) << help.out;
    // Internal type names, range brackets and default marks must not show in a text meant for
    // users.
    for (const char* jargon : {"Positionals", "REQUIRED", "UINT", "[1 - 65536]", "=512", "TEXT", ":{"})
        EXPECT_EQ(help.out.find(jargon), std::string::npos) << jargon << " in " << help.out;

    const ProgramRun version = this->run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tarnwick-render ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find(std::string("plug-in: ") + TARNWICK_MODULE_PATH + " (tarnwick "), std::string::npos)
        << version.out;
}

TEST_F(Render, CodedOutputIsMeasuredAsWritten) {
    // Longer than the 3 s window that EBU R 128 uses for its loudness range.
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3.5);
    for (const std::string name : {"out.ogg", "out.mp3"}) {
        SCOPED_TRACE(name);
        const ProgramRun result = this->run({"--json", "--loudness", "--gain", "12", "--clip", "-6", "in.wav", name});
        ASSERT_EQ(result.status, 0) << result.err;
        const auto report = nlohmann::json::parse(result.out);
        // Coding changes the samples, so the expected peak comes from decoding the file and not
        // from the reference.
        const float decoded = finite_peak(read_audio(dir / name).samples);
        ASSERT_GT(decoded, 0.0f);
        EXPECT_NEAR(report["output_peak_dbfs"].get<double>(), 20 * std::log10(decoded), 1e-3);
        // The written file read as an input gives the same loudness figures.
        const ProgramRun reread = this->run({"--json", "--loudness", name, "reread.wav"});
        ASSERT_EQ(reread.status, 0) << reread.err;
        // Equal as JSON, without a tolerance: both sides must measure the same decoded samples in
        // the same way.
        EXPECT_EQ(report["output_loudness"], nlohmann::json::parse(reread.out)["input_loudness"]);
    }
    // Sent to a stream, it cannot be read back: no figure rather than a wrong one.
    const ProgramRun streamed = this->run({"--json", "--loudness", "--format", "ogg", "in.wav", "-"});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    // The audio is on standard output, so the report is read from standard error.
    const auto report = nlohmann::json::parse(streamed.err);
    EXPECT_TRUE(report["output_peak_dbfs"].is_null()) << streamed.err;
    EXPECT_TRUE(report["output_loudness"].is_null()) << streamed.err;
}

TEST_F(Render, TagsAreCarriedOverWhereTheContainerHoldsThem) {
    const std::vector<std::pair<int, std::string>> tags = {{SF_STR_TITLE, "Night Drive"},
                                                           {SF_STR_ARTIST, "Ana Lind"},
                                                           {SF_STR_ALBUM, "Roads"},
                                                           {SF_STR_DATE, "2024"},
                                                           {SF_STR_COMMENT, "take 3"}};
    // A tag that is not there has no entry, and a file that does not open gives an empty map, so
    // both show up below as missing tags.
    const auto tags_of = [](const fs::path& path) {
        std::map<int, std::string> found;
        SF_INFO info{};
        SNDFILE* file = open_sound(path, SFM_READ, &info);
        if (!file) return found;
        for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
            if (const char* text = sf_get_string(file, kind)) found[kind] = text;
        sf_close(file);
        return found;
    };
    struct Case {
        const char* input;
        int format;
        std::vector<const char*> outputs;
    };
    // Each input is listed with the outputs expected to hold all five tags, not with every
    // container.
    for (const Case& c : {Case{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"out.wav", "out.flac", "out.ogg"}},
                          Case{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {"out.wav", "out.flac"}},
                          Case{"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {"out.flac"}}}) {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = c.format;
        SNDFILE* file = open_sound(dir / c.input, SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        // Set before any audio is written, so that they can go into the header.
        for (const auto& [kind, text] : tags) sf_set_string(file, kind, text.c_str());
        const std::vector<float> tone(4800, 0.25f);
        sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
        sf_close(file);
        for (const char* output : c.outputs) {
            SCOPED_TRACE(std::string(c.input) + " -> " + output);
            ASSERT_EQ(run({"-q", c.input, output}).status, 0);
            const auto written = tags_of(dir / output);
            for (const auto& [kind, text] : tags) {
                const auto found = written.find(kind);
                // Missing and changed tags both fail, and the message names which.
                EXPECT_TRUE(found != written.end() && found->second == text) << "tag " << kind;
            }
        }
    }
}

#ifndef _WIN32
// POSIX: a pseudo-terminal and SIGINT.
// The program on a pseudo-terminal in the test's folder, interrupted once
// `seen` shows in what it draws: what the terminal showed, and how it ended.
struct TerminalRun {
    std::string shown;
    // Stays false if the expected text never appeared, so a test can tell that from a program that
    // ended by the signal.
    bool interrupted = false;
    int status = 0;  // as waitpid gives it
};

TerminalRun on_a_terminal(const fs::path& dir, const std::vector<std::string>& args, const std::string& seen) {
    std::vector<std::string> words = program_words();
    words.insert(words.end(), {"--plugin", TARNWICK_MODULE_PATH});
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not change or go away until execv()
    // has used them.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error; the parent reads
    // what is drawn through the descriptor.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        // _exit() leaves without running the test program's own clean-up in the child. 127 is also
        // what a shell gives for a command it cannot run.
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    char buffer[4096];
    // Ends when the child has closed the terminal; on Linux that shows as a read error, not as 0.
    for (ssize_t n; (n = read(terminal, buffer, sizeof(buffer))) > 0;) {
        run.shown.append(buffer, static_cast<std::size_t>(n));
        // The whole text so far is searched, because the awaited words may be split over two
        // reads. The flag keeps the signal to one.
        if (!run.interrupted && run.shown.find(seen) != std::string::npos) {
            kill(child, SIGINT);
            run.interrupted = true;
        }
    }
    close(terminal);
    waitpid(child, &run.status, 0);
    return run;
}

// The line is drawn a second in. The output goes into a FIFO read at 800 kB/s,
// which holds a 600 s input (19 MB) for over 20 s on any machine.
constexpr auto PACE = std::chrono::milliseconds(5);

// The progress line as a terminal shows it: the program on a pseudo-terminal,
// interrupted once the line is drawn.
TEST_F(Render, ProgressShowsTimesAndSpeedAndItsLineEndsOnCtrlC) {
    write_fixture(dir / "long.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 600.0);
    // The FIFO stands under the output's name before the program starts, so the program writes
    // into it at the reader's pace.
    StreamReader reader(dir / "out.wav", false, PACE);
    const TerminalRun run = on_a_terminal(dir, {"long.wav", "out.wav"}, "real time");
    reader.finish();
    const std::string& shown = run.shown;
    ASSERT_TRUE(run.interrupted) << shown;
    // The program must end by the signal itself, not by an exit status of its own, so that a shell
    // sees it as interrupted.
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT);
    EXPECT_NE(shown.find("long.wav ["), std::string::npos) << shown;
    for (const char* part : {"% ", " elapsed, ", " left, ", "\u00D7 real time"})
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    ASSERT_FALSE(shown.empty());
    // The line ends with a line break, so what the terminal shows next does not run into it.
    EXPECT_EQ(shown.back(), '\n') << shown;
    // The FIFO is still there: an interrupted render must not remove a stream it did not create.
    EXPECT_EQ(files(), (std::vector<std::string>{"long.wav", "out.wav"}));
}
#endif

TEST_F(Render, BatchGoesOnAfterAFailedFile) {
    const Audio a = write_fixture(dir / "a.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("b.wav", "not audio\n");
    // Another rate and channel count than a.wav, so settings carried over from one file to the
    // next would show.
    const Audio c = write_fixture(dir / "c.wav", 44100, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    fs::create_directory(dir / "out");
    const ProgramRun result = this->run({"--quiet", "--output-dir", "out", "a.wav", "b.wav", "c.wav"});
    // One failure makes the batch's status 1 although the others were rendered.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("b.wav: not an audio file"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 of 3 files rendered, 1 failed"), std::string::npos) << result.err;
    EXPECT_TRUE(read_audio(dir / "out/a.wav").samples == reference(a, {}).samples);
    EXPECT_TRUE(read_audio(dir / "out/c.wav").samples == reference(c, {}).samples);
    // The failed file leaves no empty or partial output.
    EXPECT_FALSE(fs::exists(dir / "out/b.wav"));
}

// --- Trust: names, formats, streams, batches --------------------------------

// The container libsndfile finds in a file (SF_FORMAT_WAV, ...), or 0.
int container_of(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = open_sound(path, SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    return info.format & SF_FORMAT_TYPEMASK;
}

TEST_F(Render, AnExtensionOfNoContainerIsWrittenOnlyWithFormat) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    for (const std::string name : {"o.mp4", "o.xyz"}) {
        SCOPED_TRACE(name);
        // Refused as wrong usage, before an output appears.
        const ProgramRun refused = this->run({"in.wav", name});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(name + ": its extension names no container that can be written (wav, aiff, "
                                          "flac, ogg, opus, mp3); name one with --format"),
                  std::string::npos)
            << refused.err;
        EXPECT_FALSE(fs::exists(dir / name));
    }
    // --format says what to write, so the unknown extension no longer matters.
    ASSERT_EQ(this->run({"-q", "--format", "flac", "in.wav", "o.xyz"}).status, 0);
    EXPECT_EQ(container_of(dir / "o.xyz"), SF_FORMAT_FLAC);
    // The input's own extension names the container the input is in.
    write_audio(dir / "in.au", in, SF_FORMAT_AU | SF_FORMAT_FLOAT);
    // .au is not in the list of the message above; it works here because the input has the same
    // extension.
    ASSERT_EQ(this->run({"-q", "in.au", "out.au"}).status, 0);
    EXPECT_EQ(container_of(dir / "out.au"), SF_FORMAT_AU);
}

#ifndef _WIN32
// POSIX: names with control characters or bytes that are not UTF-8 (Windows
// allows neither), flac's own checker, a pseudo-terminal and SIGINT.
// A name with an escape sequence in it reaches the terminal quoted as ls
// quotes it, in the report and in the error lines alike.
TEST_F(Render, ControlCharactersInNamesAreShownEscaped) {
    const std::string name = "a\x1B[31mred\tx.wav";
    // The shown form is 'a'$'\033''[31mred'$'\t''x.wav', which a shell would read back as the same
    // name.
    const std::string shown = "'a'$'\\033''[31mred'$'\\t''x.wav'";
    write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    const ProgramRun text = this->run({name, "out.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(shown + " -> out.wav\n", 0), 0u) << text.out;
    // No raw escape byte may reach the terminal, where it would change the colour.
    EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;

    // The name holds a sequence that sets a terminal's title and ends in a bell character.
    write_text("b\x1B]0;owned\x07.wav", "not audio\n");
    const ProgramRun failed = this->run({"b\x1B]0;owned\x07.wav", "out.wav"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("'b'$'\\033'']0;owned'$'\\a''.wav': not an audio file"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.err.find('\x1B'), std::string::npos) << failed.err;
    // Names without control characters are shown as they are.
    EXPECT_EQ(this->run({"in put's.wav", "out.wav"}).err.rfind("tarnwick-render: in put's.wav: ", 0), 0u);
}

TEST_F(Render, JsonGivesNamesThatAreNotUtf8Losslessly) {
    const std::string name = "caf\xE9-\xFF.wav";
    write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    const ProgramRun result = this->run({"--json", name, "copy\xE9.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto report = nlohmann::json::parse(result.out);
    // The bytes in standard Base64, as `printf 'caf\351-\377.wav' | base64` gives them.
    EXPECT_EQ(report["input_base64"], "Y2Fm6S3/Lndhdg==");
    EXPECT_EQ(report["output_base64"], "Y29weekud2F2");
    // A failed file is reported in JSON too, with its exact name.
    const ProgramRun failed = this->run({"--json", "gone\xFF.wav", "out.wav"});
    EXPECT_EQ(nlohmann::json::parse(failed.out)["input_base64"], "Z29uZf8ud2F2");
    // Names that are UTF-8 are exact in "input" and "output" already.
    const ProgramRun plain = this->run({"--json", name, "caf\u00E9.wav"});
    const auto plain_report = nlohmann::json::parse(plain.out);
    // The output's name is valid UTF-8 although the input's is not, so the extra field is decided
    // for each name by itself.
    EXPECT_FALSE(plain_report.contains("output_base64")) << plain.out;
    EXPECT_EQ(plain_report["output"], "caf\u00E9.wav");
}

// FLAC into a pipe: STREAMINFO gives the length from the start, nothing
// follows the last frame, and the bytes decode as the file render does.
TEST_F(Render, FlacIntoAPipeDeclaresItsLengthAndEndsAtItsLastFrame) {
    const Audio in = write_fixture(dir / "in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0);
    const ProgramRun piped = this->run({"-q", "--gain", "6", "--format", "flac", "in.wav", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The same render into a file, where the encoder can go back and fill in the header.
    ASSERT_EQ(this->run({"-q", "--gain", "6", "in.wav", "file.flac"}).status, 0);
    std::ofstream(dir / "piped.flac", std::ios::binary) << piped.out;
    // Equal size shows that nothing follows the last frame in the pipe.
    EXPECT_EQ(piped.out.size(), fs::file_size(dir / "file.flac"));
    // 4 bytes of marker, 4 of block header and 34 of STREAMINFO; the bytes read below lie inside
    // these.
    ASSERT_GE(piped.out.size(), 42u);
    const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(piped.out[i])}; };
    // STREAMINFO's 36-bit sample count, after "fLaC" and the block header.
    const std::uint64_t declared = (byte(21) & 0x0F) << 32 | byte(22) << 24 | byte(23) << 16 | byte(24) << 8 | byte(25);
    EXPECT_EQ(declared, in.frames());
    const Audio decoded = read_audio(dir / "piped.flac");
    EXPECT_EQ(decoded.frames(), in.frames());
    EXPECT_TRUE(decoded.samples == read_audio(dir / "file.flac").samples);
    // flac -t decodes the stream and checks it without writing audio. The output is kept in a file
    // so the message can be searched.
    const std::string test = "cd " + quoted(dir.string()) + " && flac -t piped.flac >flac.txt 2>&1";
    EXPECT_EQ(std::system(test.c_str()), 0);
    std::ifstream report(dir / "flac.txt");
    // The extra brackets keep this from being read as the declaration of a function.
    const std::string said((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
}

// a.wav's output, a paced FIFO, keeps the batch going past the line's first
// second; the run is interrupted once the line shows.
TEST_F(Render, ABatchShowsOneProgressLineOnATerminal) {
    write_fixture(dir / "a.wav", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 600.0);
    for (const char* name : {"b.wav", "c.wav"})
        write_fixture(dir / name, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 120.0);
    fs::create_directory(dir / "out");
    StreamReader reader(dir / "out/a.wav", false, PACE);
    const std::string shown =
        on_a_terminal(dir, {"--jobs", "2", "-o", "out", "a.wav", "b.wav", "c.wav"}, " spent").shown;
    reader.finish();
    // How many files are done when the line first shows depends on the machine, so any count from
    // 0 to 3 is accepted.
    EXPECT_TRUE(std::regex_search(shown, std::regex("tarnwick-render: [0-3] of 3 files done, [0-9]+:[0-9]{2} spent")))
        << shown;
    EXPECT_EQ(shown.find(" real time"), std::string::npos) << shown;  // no per-file bars tangled in
}

TEST_F(Render, AnInterruptedBatchSaysWhatItKept) {
    write_fixture(dir / "a.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    // Long files at 16 times oversampling keep both workers busy while the short a.wav is
    // finished.
    for (const char* name : {"b.wav", "c.wav"})
        write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20.0);
    fs::create_directory(dir / "out");
    std::vector<std::string> args = program_words();
    args.insert(args.end(), {"--plugin", TARNWICK_MODULE_PATH, "--quiet", "--jobs", "2", "--oversample", "16",
                             "--output-dir", "out", "a.wav", "b.wav", "c.wav"});
    // posix_spawn() wants a list of plain pointers that ends in a null; args owns the text and
    // must stay unchanged until the call.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the test's folder, so the relative names resolve there while the test
    // keeps its own folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto temporaries = [&] {
        std::size_t count = 0;
        // The mark in the name is how the renderer's temporary files are recognised.
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            count += entry.path().filename().string().find(".tarnwick-") != std::string::npos;
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until a.wav is finished and both remaining files are being written, which is the state
    // the message below describes. The deadline keeps a failing run from waiting for good.
    while ((temporaries() < 2 || !fs::exists(dir / "out/a.wav")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::ifstream err(dir / "stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    // The whole of standard error is compared, so a second line would fail as well.
    EXPECT_EQ(said, "tarnwick-render: interrupted: 1 of 3 files finished and kept, the unfinished ones removed\n");
    EXPECT_EQ(fs::directory_iterator(dir / "out")->path().filename(), "a.wav");
    EXPECT_EQ(temporaries(), 0u);
}

#endif

TEST_F(Render, NoClobberSkipsAnExistingOutputWithANote) {
    const Audio a = write_fixture(dir / "a.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_fixture(dir / "b.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    fs::create_directory(dir / "out");
    // Content that is not audio, so any attempt to render over it shows at once.
    std::ofstream(dir / "out/b.wav") << "old";
#ifndef _WIN32
    // A link to a file that does not exist; exists() would say that nothing is there.
    fs::create_symlink("nowhere.wav", dir / "out/dangling.wav");
#endif
    // Joined as a path, so the expected text has the system's own separator.
    const std::string b_out = (fs::path("out") / "b.wav").string();
    const ProgramRun batch = this->run({"--no-clobber", "--json", "-o", "out", "a.wav", "b.wav"});
    // A skipped file is not a failure, so the status stays 0.
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.err.find("tarnwick-render: " + b_out + ": exists; not replaced (--no-clobber)\n"),
              std::string::npos)
        << batch.err;
    EXPECT_NE(batch.err.find("1 of 2 files rendered, 1 skipped"), std::string::npos) << batch.err;
    std::ifstream kept(dir / "out/b.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "old");
    EXPECT_TRUE(read_audio(dir / "out/a.wav").samples == reference(a, {}).samples);
    // One JSON line per input in the inputs' order, the skipped one included.
    std::istringstream lines(batch.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(nlohmann::json::parse(line)["input"], "a.wav");
    std::getline(lines, line);
    const auto skipped = nlohmann::json::parse(line);
    EXPECT_EQ(skipped["output"], b_out);
    EXPECT_EQ(skipped["skipped"], "exists; not replaced (--no-clobber)");
#ifndef _WIN32
    // A link counts as there, even when it leads nowhere.
    const ProgramRun link = this->run({"--no-clobber", "a.wav", "out/dangling.wav"});
    EXPECT_EQ(link.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "out/dangling.wav"));
    // Writing through the link would have created this file.
    EXPECT_FALSE(fs::exists(dir / "out/nowhere.wav"));
#endif
    // A stream is not replaced anyway.
    const ProgramRun stream = this->run({"--no-clobber", "-q", "a.wav", "-"});
    EXPECT_EQ(stream.status, 0);
    EXPECT_EQ(stream.out.substr(0, 4), "RIFF");
}

TEST_F(Render, AnalyzeMeasuresEachInputAndWritesNothing) {
    write_fixture(dir / "a.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3.5);
    write_fixture(dir / "b.wav", 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5);
    // Used for both the analysis and the renders, so their figures can be compared.
    const std::vector<std::string> settings = {"--gain", "6", "--clip", "-6", "--loudness", "--json"};
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"--analyze", "a.wav", "b.wav"});
    const auto before = files();
    const ProgramRun analyzed = this->run(args);
    ASSERT_EQ(analyzed.status, 0) << analyzed.err;
    EXPECT_EQ(files(), before);
    std::istringstream lines(analyzed.out);
    for (const char* name : {"a.wav", "b.wav"}) {
        SCOPED_TRACE(name);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const auto report = nlohmann::json::parse(line);
        args = settings;
        // The same settings, now with an output, file by file.
        args.insert(args.end(), {name, "rendered.wav"});
        const auto rendered = nlohmann::json::parse(this->run(args).out);
        EXPECT_EQ(report["input"], name);
        EXPECT_TRUE(report["output"].is_null());
        // These do not depend on the written file, so an analysis must give the same values as a
        // render.
        for (const char* key : {"input_peak_dbfs", "threshold_share", "input_loudness", "frames", "values"})
            EXPECT_EQ(report[key], rendered[key]) << key;
        // Left out altogether, not given as null, because no output exists to measure.
        EXPECT_FALSE(report.contains("output_peak_dbfs")) << line;
        EXPECT_FALSE(report.contains("output_loudness")) << line;
    }
    const ProgramRun text = this->run({"--analyze", "--gain", "6", "--clip", "-6", "a.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("a.wav\n  48000 Hz stereo, 3.500 s, WAV 32-bit float\n", 0), 0u) << text.out;
    // The figures depend on the fixture, so the form of the line is checked and not its numbers.
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\n  peak -?[0-9.]+ dBFS; [0-9.]+ % of samples would reach "
                                                       "the threshold\n")))
        << text.out;
    EXPECT_EQ(text.out.find("->"), std::string::npos) << text.out;
}

TEST_F(Render, HelpGivesTheExitStatusesAndWhatGoesToStandardError) {
    const ProgramRun help = this->run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"Exit status: 0 when every file rendered (or was skipped), 1 when any failed, 2 for a "
                             "usage error",
                             "Standard error: one line per error or warning", "--analyze", "--no-clobber"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " in " << help.out;
}

// --- Mastering: oversampling, loudness, parallel batches ------------------

// A quiet signal through a clean gain is the gain alone at any factor: the
// oversampled render keeps the length, the alignment to the sample and the
// automation's instant (frame 4410 at 44.1 kHz, not a quarter of it).
TEST_F(Render, OversampledRenderKeepsLengthAlignmentAndAutomationTime) {
    const Audio in = write_fixture(dir / "in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.3);
    write_text("automation.csv", "0.1,Gain,-6\n");
    // At -12 dB the fixture's peak of 1.4 becomes about 0.35, and after the automation to -6 dB
    // about 0.7. Both are below the threshold and softness is 0, so the clipper adds nothing.
    const std::vector<std::string> common = {"--softness",     "0",     "--gain", "-12", "--automation",
                                             "automation.csv", "--json"};
    auto args = common;
    args.insert(args.end(), {"in.wav", "once.wav"});
    ASSERT_EQ(run(args).status, 0);
    args = common;
    args.insert(args.end(), {"--oversample", "4", "in.wav", "four.wav"});
    const ProgramRun four = run(args);
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(nlohmann::json::parse(four.out)["oversample"], 4);

    const Audio once = read_audio(dir / "once.wav");
    const Audio oversampled = read_audio(dir / "four.wav");
    // The length is checked first, so that the comparison by index below stays inside both files.
    ASSERT_EQ(oversampled.samples.size(), in.samples.size());
    ASSERT_EQ(once.samples.size(), in.samples.size());
    double worst = 0.0;
    // The fixture starts at its peak: the resampler's edge rings there.
    for (std::size_t i = 2 * 200; i < in.samples.size() - 2 * 200; ++i)
        worst = std::max(worst, std::fabs(double{oversampled.samples[i]} - once.samples[i]));
    // Small enough that a shift by a frame or a late change of gain would exceed it.
    EXPECT_LT(worst, 2e-3);
}

TEST_F(Render, LoudnessAndTruePeakOfInputAndOutput) {
    constexpr int RATE = 48000;
    // -23 dBFS, about 0.071. A 1 kHz sine of this peak in both channels reads -23 LUFS by the
    // BS.1770 weighting, so one number serves loudness and true peak.
    const float amplitude = static_cast<float>(std::pow(10.0, -23.0 / 20.0));
    std::vector<float> sine;
    for (std::size_t i = 0; i < 5 * RATE; ++i) {
        const auto s =
            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / RATE));
        sine.insert(sine.end(), {s, s});
    }
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    for (const char* name : {"sine.wav", "silence.wav"}) {
        SNDFILE* file = open_sound(dir / name, SFM_WRITE, &info);
        // The samples are cleared after sine.wav has been written, so the order of the two names
        // matters.
        if (std::string(name) == "silence.wav") std::fill(sine.begin(), sine.end(), 0.0f);
        sf_writef_float(file, sine.data(), static_cast<sf_count_t>(sine.size() / 2));
        sf_close(file);
    }

    const ProgramRun loud = run({"--loudness", "--json", "--gain", "6", "sine.wav", "out.wav"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    const auto report = nlohmann::json::parse(loud.out);
    EXPECT_NEAR(report["input_loudness"]["integrated_lufs"].get<double>(), -23.0, 0.1);
    EXPECT_NEAR(report["input_loudness"]["true_peak_dbtp"].get<double>(), -23.0, 0.1);
    EXPECT_NEAR(report["input_loudness"]["range_lu"].get<double>(), 0.0, 0.1);
    // 6 dB of gain on a signal far below the threshold: -23 + 6 = -17.
    EXPECT_NEAR(report["output_loudness"]["integrated_lufs"].get<double>(), -17.0, 0.2);
    // Each figure as the decimal it names (-12.29, never -12.290000000000001).
    const std::string figures = loud.out.substr(loud.out.find("\"input_loudness\""));
    // No figure may have three decimals or more. The search starts at the loudness part, since
    // other numbers in the report may have more.
    EXPECT_FALSE(std::regex_search(figures, std::regex("\\.[0-9]{3}"))) << figures;

    const ProgramRun text = run({"--loudness", "--gain", "6", "sine.wav", "out.wav"});
    EXPECT_NE(text.out.find("  loudness in -23.0 LUFS, range 0.0 LU, true peak -23.0"), std::string::npos) << text.out;

    const ProgramRun silent = run({"--loudness", "--json", "silence.wav", "out.wav"});
    ASSERT_EQ(silent.status, 0) << silent.err;
    // Silence has no loudness, and JSON has no infinity to say so with, so each figure is null.
    const auto nothing = nlohmann::json::parse(silent.out)["output_loudness"];
    EXPECT_TRUE(nothing["integrated_lufs"].is_null() && nothing["range_lu"].is_null() &&
                nothing["true_peak_dbtp"].is_null())
        << nothing;

    const ProgramRun skipped = run({"--json", "sine.wav", "out.wav"});
    // Without --loudness the field is missing, not null.
    EXPECT_FALSE(nlohmann::json::parse(skipped.out).contains("input_loudness"));
}

// Four seconds of music-like stereo: chords whose level swells and falls, so
// the clipper's share changes with the Gain and the loudness has a range.
Audio swelling_chords(int sample_rate, int channels, double level_db) {
    Audio audio{sample_rate, channels, {}};
    const double scale = std::pow(10.0, level_db / 20.0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(4 * sample_rate); ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        // Moves between 0.05 and 0.65 with a period of two seconds, so four seconds hold two
        // swells.
        const double swell = 0.35 + 0.3 * std::sin(2 * std::numbers::pi * 0.5 * t);
        for (int c = 0; c < channels; ++c) {
            double v = 0.0;
            // Three tones are shared and the fourth depends on the channel, so the channels are
            // alike but not equal.
            for (double f : {110.0, 138.6, 164.8, 440.0 * (c + 1)}) v += std::sin(2 * std::numbers::pi * f * t);
            audio.samples.push_back(static_cast<float>(scale * swell * v / 2.0));
        }
    }
    return audio;
}

// The written file's integrated loudness, decoded, as libebur128 measures it alone.
double integrated_lufs(const fs::path& path) {
    // Measures the decoded file with a meter set up here, so a wrong figure in the renderer's
    // report cannot hide itself.
    const Audio audio = read_audio(path);
    ebur128_state* state = ebur128_init(static_cast<unsigned>(audio.channels),
                                        static_cast<unsigned long>(audio.sample_rate), EBUR128_MODE_I);
    ebur128_add_frames_float(state, audio.samples.data(), audio.frames());
    double lufs = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

// args holds the other settings; the Gain is left out, since the program is to find it.
struct TargetCase {
    const char* name;
    double target;
    std::vector<std::string> args;
    const char* output;
    int channels;
};

const TargetCase TARGET_CASES[] = {
    {"below_the_knee", -24.0, {"--clip", "-1"}, "out.wav", 2},
    {"clipped_hard_and_oversampled", -9.0, {"--clip", "-3", "--softness", "0", "--oversample", "4"}, "out.wav", 2},
    {"clipped_soft_into_16_bits", -12.0, {"--clip", "-1", "--bits", "16"}, "out.wav", 2},
    {"mono", -14.0, {"--clip", "-2"}, "out.wav", 1},
    {"decoded_mp3", -11.0, {"--clip", "-1"}, "out.mp3", 2},
};

TEST_F(Render, TargetLoudnessIsReachedInTheWrittenFileWithTheGainReported) {
    for (const TargetCase& c : TARGET_CASES) {
        // Written again for each case, because the channel count differs.
        write_audio(dir / "in.wav", swelling_chords(44100, c.channels, -6.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--target-lufs", std::to_string(c.target), "in.wav", c.output});
        const ProgramRun result = run(args);
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        const auto report = nlohmann::json::parse(result.out);
        const auto& target = report["target"];
        EXPECT_EQ(target["target_lufs"].get<double>(), c.target) << c.name;
        EXPECT_NEAR(target["gain_db"].get<double>(), report["values"]["Gain"].get<double>(), 1e-3) << c.name;
        // What the program says it reached; the line with integrated_lufs() below checks the file
        // itself.
        EXPECT_NEAR(target["reached_lufs"].get<double>(), c.target, 0.1) << c.name;
        EXPECT_GE(target["passes"].get<int>(), 1) << c.name;
        EXPECT_NEAR(report["output_loudness"]["integrated_lufs"].get<double>(), c.target, 0.1) << c.name;
        // For the MP3 case this includes the change that coding makes, since the file is decoded
        // first.
        EXPECT_NEAR(integrated_lufs(dir / c.output), c.target, 0.1) << c.name;
    }
    // The unit may be given, as the report writes it.
    const ProgramRun text = run({"--target-lufs", "-14 LUFS", "--clip", "-1", "in.wav", "out.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The number of passes depends on the search, so both the singular and the plural are
    // accepted.
    EXPECT_TRUE(
        std::regex_search(text.out, std::regex("\n  target -14\\.0 LUFS: Gain \\+[0-9.]+ dB, reached -14\\.[0-9]+ "
                                               "LUFS \\([0-9]+ pass(es)?\\)\n")))
        << text.out;
}

// Ogg Opus from any input: named by the extension or by --format (an output
// folder's names then end in .opus), with --quality; a rate Opus does not
// take is written at 48 kHz.
TEST_F(Render, OpusIsWrittenFromAnyInput) {
    write_audio(dir / "in.wav", swelling_chords(44100, 2, -12.0), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const ProgramRun named = run({"--json", "--loudness", "in.wav", "out.opus"});
    ASSERT_EQ(named.status, 0) << named.err;
    const auto report = nlohmann::json::parse(named.out);
    // 44.1 kHz is not a rate Opus takes, so the report has to name the rate written.
    EXPECT_EQ(report["output_format"], "Ogg Opus at 48000 Hz");
    SF_INFO info{};
    SNDFILE* file = open_sound(dir / "out.opus", SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    EXPECT_EQ(info.samplerate, 48000);
    // One percent of a second, 480 frames, is allowed for what the encoder adds or drops at the
    // ends.
    EXPECT_NEAR(static_cast<double>(info.frames), 4.0 * 48000, 48000 * 0.01);  // the input's 4 s
    // Coding and the change of rate may alter the samples, but not the level by more than half a
    // unit.
    EXPECT_NEAR(integrated_lufs(dir / "out.opus"), integrated_lufs(dir / "in.wav"), 0.5);
    EXPECT_NEAR(report["output_loudness"]["integrated_lufs"].get<double>(), integrated_lufs(dir / "out.opus"), 0.05);

    std::vector<std::uintmax_t> sizes;
    for (const char* quality : {"0", "10"}) {
        const std::string folder = std::string("q") + quality;
        fs::create_directory(dir / folder);
        const ProgramRun result = run({"-q", "--format", "opus", "--quality", quality, "-o", folder, "in.wav"});
        ASSERT_EQ(result.status, 0) << result.err;
        sizes.push_back(fs::file_size(dir / folder / "in.opus"));
    }
    // Lowest against highest quality: the files must differ in size, which shows that the option
    // reaches the encoder.
    EXPECT_LT(sizes[0], sizes[1]);
    // At a rate Opus takes, the rate is kept.
    write_audio(dir / "in16k.wav", swelling_chords(16000, 1, -12.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(run({"in16k.wav", "out16k.opus"}).status, 0);
    EXPECT_EQ(read_audio(dir / "out16k.opus").sample_rate, 16000);
}

TEST_F(Render, EachFileOfABatchGetsItsOwnGain) {
    write_audio(dir / "loud.wav", swelling_chords(48000, 2, -3.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_audio(dir / "quiet.wav", swelling_chords(48000, 2, -15.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    fs::create_directory(dir / "out");
    const ProgramRun result = run({"--json", "-j", "2", "--target-lufs", "-16", "-o", "out", "loud.wav", "quiet.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<double> gains;
    // The reports come in the order of the inputs, loud.wav first.
    for (std::string line; std::getline(lines, line);)
        gains.push_back(nlohmann::json::parse(line)["target"]["gain_db"]);
    ASSERT_EQ(gains.size(), 2u) << result.out;
    // Unclipped, 12 dB apart at the input is 12 dB apart in Gain.
    EXPECT_NEAR(gains[1] - gains[0], 12.0, 0.1);
    for (const char* name : {"out/loud.wav", "out/quiet.wav"})
        EXPECT_NEAR(integrated_lufs(dir / name), -16.0, 0.1) << name;
}

// Analysis with a target names the Gain a render would choose, and what
// share of samples that Gain takes to the threshold; it writes nothing.
TEST_F(Render, AnalysisWithATargetNamesTheGainItWouldChoose) {
    write_audio(dir / "in.wav", swelling_chords(48000, 2, -6.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto before = files();
    const ProgramRun analyzed = run({"--json", "--analyze", "--target-lufs", "-12", "--clip", "-1", "in.wav"});
    ASSERT_EQ(analyzed.status, 0) << analyzed.err;
    EXPECT_EQ(files(), before);
    const auto analysis = nlohmann::json::parse(analyzed.out);
    const auto rendered =
        nlohmann::json::parse(run({"--json", "--target-lufs", "-12", "--clip", "-1", "in.wav", "out.wav"}).out);
    // Equal without a tolerance, so analysis and render must arrive at the same gain and not
    // merely at a close one.
    EXPECT_EQ(analysis["target"]["gain_db"], rendered["target"]["gain_db"]);
    EXPECT_EQ(analysis["threshold_share"], rendered["threshold_share"]);
    const ProgramRun text = run({"--analyze", "--target-lufs", "-12", "--clip", "-1", "in.wav"});
    EXPECT_NE(text.out.find("\n  target -12.0 LUFS: Gain +"), std::string::npos) << text.out;
}

TEST_F(Render, UnreachableTargetFailsTheFileNamingWhatTheGainReaches) {
    write_audio(dir / "in.wav", swelling_chords(48000, 2, -6.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_audio(dir / "silent.wav", Audio{48000, 2, std::vector<float>(96000, 0.0f)}, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // With the threshold at -12 dB, more gain only flattens the signal, so its loudness stops
    // rising well below -2 LUFS.
    const ProgramRun loud = run({"--clip", "-12", "--target-lufs", "-2", "in.wav", "out.wav"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_TRUE(std::regex_search(
        loud.err, std::regex("in\\.wav: -2\\.0 LUFS is out of reach: Gain -24 to \\+24 dB gives -[0-9.]+ to -[0-9.]+ "
                             "LUFS with these settings\n")))
        << loud.err;
    // The other end: even the lowest Gain of -24 dB leaves the file louder than -70 LUFS.
    const ProgramRun quiet = run({"--target-lufs", "-70", "in.wav", "out.wav"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("-70.0 LUFS is out of reach"), std::string::npos) << quiet.err;
    const ProgramRun silent = run({"--target-lufs", "-20", "silent.wav", "out.wav"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.err.find("silent.wav: -20.0 LUFS is out of reach: the input is silent (below the loudness gate "
                              "even at Gain +24 dB), so no Gain gives it a loudness\n"),
              std::string::npos)
        << silent.err;
    // A silent file has no loudness, and the message must say so in words and not print an
    // infinity.
    EXPECT_EQ(silent.err.find("-inf"), std::string::npos) << silent.err;
    // None of the three failures may leave an output.
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

// Too quiet to measure at 0 dB, loud enough near the top of the Gain's range.
TEST_F(Render, TargetReachesAFileBelowTheGatesAtNoGain) {
    write_audio(dir / "loud.wav", swelling_chords(48000, 2, -6.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_audio(dir / "quiet.wav", swelling_chords(48000, 2, -78.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const double quiet = integrated_lufs(dir / "quiet.wav");
    // The absolute gate is at -70 LUFS. Below it nothing is counted and libebur128 gives minus
    // infinity.
    ASSERT_TRUE(!std::isfinite(quiet) || quiet < -70.0) << quiet;
    // The quiet file is the loud one 72 dB lower, so its loudness is the measured value less 72.
    // Adding 20 gives a target that needs about +20 dB, within the Gain's range of 24.
    const double target = integrated_lufs(dir / "loud.wav") - 72.0 + 20.0;
    const ProgramRun result = run({"--json", "--target-lufs", std::to_string(target), "quiet.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NEAR(integrated_lufs(dir / "out.wav"), target, 0.1);
}

TEST_F(Render, TargetAndAGivenGainAreAUsageError) {
    write_audio(dir / "in.wav", swelling_chords(48000, 2, -6.0), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_text("gain.csv", "0.5,gain,3\n");
    write_text("clip.csv", "0.5,clip_amount,-3\n");
    const ProgramRun given = run({"--gain", "3", "--target-lufs", "-14", "in.wav", "out.wav"});
    // A contradiction between options is wrong usage, so the status is 2 and not 1.
    EXPECT_EQ(given.status, 2);
    EXPECT_NE(given.err.find("--gain and --target-lufs both set the Gain"), std::string::npos) << given.err;
    const ProgramRun automated = run({"--automation", "gain.csv", "--target-lufs", "-14", "in.wav", "out.wav"});
    EXPECT_EQ(automated.status, 2);
    EXPECT_NE(automated.err.find("gain.csv: automates the Gain, which --target-lufs sets"), std::string::npos)
        << automated.err;
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    // Other parameters' automation is applied as given.
    const ProgramRun other = run({"--automation", "clip.csv", "--json", "--target-lufs", "-14", "in.wav", "out.wav"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NEAR(integrated_lufs(dir / "out.wav"), -14.0, 0.1);
}

// The true peak of a written file, decoded: the band-limited waveform its
// samples describe (a Hann-windowed sinc over 2 × 256 neighbours), searched
// everywhere. Independent of the renderer's own meter.
double reference_true_peak_dbtp(const fs::path& path) {
    // The table is built once for all calls, since it does not depend on the file.
    static const SincRows rows = sinc_rows(256);
    const Audio audio = read_audio(path);
    const auto frames = static_cast<long>(audio.frames());
    double peak = 0.0;
    // Starts at the channel's first sample and steps by the channel count, so each channel is
    // searched within the interleaved data.
    for (std::size_t c = 0; c < static_cast<std::size_t>(audio.channels); ++c)
        peak = std::max(peak, band_limited_peak(rows, audio.samples.data() + c, frames,
                                                static_cast<std::size_t>(audio.channels), 0, frames - 1));
    return 20.0 * std::log10(peak);
}

// A second of bright stereo material: chords under noise, so a hard clip
// folds harmonics up to the Nyquist frequency.
Audio bright_mix(int sample_rate) {
    Audio audio = swelling_chords(sample_rate, 2, -6.0);
    // Two samples per frame, so this keeps the first second of the four.
    audio.samples.resize(static_cast<std::size_t>(2 * sample_rate));
    // A fixed seed, so a build gets the same noise on every run.
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.03f);
    for (float& v : audio.samples) v += noise(random);
    return audio;
}

// A 20 kHz tone at 44.1 kHz whose peaks fall between its samples, faded in
// and out over 20 ms (an abrupt edge is broadband).
Audio tone_near_nyquist() {
    Audio audio{44100, 2, {}};
    for (std::size_t i = 0; i < 44100; ++i) {
        // The distance to the nearer end in units of 882 frames, which is 20 ms at 44.1 kHz. Below
        // 1 the raised cosine fades from 0 to 1; at 1 and above the tone is at full level.
        const double edge = static_cast<double>(std::min<std::size_t>(i, 44099 - i)) / 882.0;
        const double fade = edge < 1.0 ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge) : 1.0;
        const auto v = static_cast<float>(
            0.5 * fade * std::sin(2 * std::numbers::pi * 20000.0 * static_cast<double>(i) / 44100.0 + 0.3));
        audio.samples.insert(audio.samples.end(), {v, v});
    }
    return audio;
}

// With target_lufs set, the program has to find the Gain as well as the Clip Amount; otherwise
// args gives the Gain or leaves it at its default.
struct CeilingCase {
    const char* name;
    bool tone;  // else the bright mix
    std::vector<std::string> args;
    const char* output;
    std::optional<double> target_lufs;
};

// Both lossless and coded outputs, with and without oversampling. The coded ones have to keep to
// the ceiling after decoding.
const CeilingCase CEILING_CASES[] = {
    {"tone_wav", true, {"--gain", "6", "--clip", "0", "--softness", "0"}, "out.wav", std::nullopt},
    {"tone_flac_oversampled", true, {"--gain", "6", "--softness", "0", "--oversample", "4"}, "out.flac", std::nullopt},
    {"mix_wav_target", false, {"--clip", "0", "--softness", "0"}, "out.wav", -9.0},
    {"mix_flac_target", false, {"--softness", "20", "--bits", "16"}, "out.flac", -7.0},
    {"mix_mp3_target", false, {"--clip", "0", "--softness", "0"}, "out.mp3", -7.0},
    {"mix_mp3_oversampled", false, {"--gain", "12", "--softness", "0", "--oversample", "2"}, "out.mp3", std::nullopt},
};

TEST_F(Render, TruePeakCeilingHoldsInTheWrittenFileWithTheClipAmountReported) {
    write_audio(dir / "tone.wav", tone_near_nyquist(), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    write_audio(dir / "mix.wav", bright_mix(44100), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const CeilingCase& c : CEILING_CASES) {
        const fs::path input = c.tone ? "tone.wav" : "mix.wav";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--true-peak-max", "-1"});
        if (c.target_lufs) args.insert(args.end(), {"--target-lufs", std::to_string(*c.target_lufs)});
        args.insert(args.end(), {input.string(), c.output});
        const ProgramRun result = run(args);
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        const auto report = nlohmann::json::parse(result.out);
        const auto& ceiling = report["true_peak_ceiling"];
        EXPECT_EQ(ceiling["max_dbtp"].get<double>(), -1.0) << c.name;
        EXPECT_LE(ceiling["reached_dbtp"].get<double>(), -1.0) << c.name;
        // The lower bound keeps the search from passing by clipping far too much: the result has
        // to lie between -1.5 and -1 dBTP.
        EXPECT_GT(ceiling["reached_dbtp"].get<double>(), -1.5) << c.name << ": clipped more than needed";
        EXPECT_NEAR(ceiling["clip_amount_db"].get<double>(), report["values"]["Clip Amount"].get<double>(), 1e-3)
            << c.name;
        // The peaks between samples are above the samples themselves, so a threshold near 0 cannot
        // be enough for this material.
        EXPECT_LT(ceiling["clip_amount_db"].get<double>(), -0.5) << c.name << ": the Clip Amount must come down";
        EXPECT_LE(report["output_loudness"]["true_peak_dbtp"].get<double>(), -1.0) << c.name;
        // Measured by a separate method, so 0.05 dB is allowed between the two meters.
        EXPECT_LE(reference_true_peak_dbtp(dir / c.output), -1.0 + 0.05) << c.name;
        if (c.target_lufs) {
            EXPECT_NEAR(report["target"]["reached_lufs"].get<double>(), *c.target_lufs, 0.1) << c.name;
            EXPECT_NEAR(integrated_lufs(dir / c.output), *c.target_lufs, 0.1) << c.name;
        }
    }
    const ProgramRun text = run({"--true-peak-max", "-1.5", "--gain", "6", "tone.wav", "out.wav"});
    // Reached values from -1.50 to -1.99 fit, so anything above the ceiling fails.
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\n  ceiling -1\\.5 dBTP: clip amount, Clip Amount -[0-9.]+ "
                                                       "dB, reached -1\\.[5-9][0-9] dBTP \\([0-9]+ passes\\)\n")))
        << text.out;
}

TEST_F(Render, UnreachableCeilingFailsTheFileNamingTheNearestPair) {
    write_audio(dir / "mix.wav", bright_mix(48000), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Louder than any clip of this mix under -6 dBTP.
    const ProgramRun loud = run({"--true-peak-max", "-6", "--target-lufs", "-3", "mix.wav", "out.flac"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_TRUE(std::regex_search(
        loud.err, std::regex("mix\\.wav: -3\\.0 LUFS under -6\\.0 dBTP is out of reach: .*; the nearest "
                             "reached is -[0-9.]+ LUFS at [-+][0-9.]+ dBTP \\(Gain [-+][0-9.]+ dB, "
                             "Clip Amount -[0-9.]+ dB\\)\n")))
        << loud.err;
    // The Gain as set is too loud for any threshold: the clipper's output peaks at its threshold and beyond.
    const ProgramRun low = run({"--true-peak-max", "-24", "--gain", "24", "--softness", "0", "mix.wav", "out.wav"});
    EXPECT_EQ(low.status, 1);
    EXPECT_NE(low.err.find("-24.0 dBTP is out of reach: Clip Amount -24.00 dB still gives"), std::string::npos)
        << low.err;
    EXPECT_FALSE(fs::exists(dir / "out.flac"));
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    write_text("clip.csv", "0.5,clip_amount,-3\n");
    const ProgramRun automated = run({"--automation", "clip.csv", "--true-peak-max", "-1", "mix.wav", "out.wav"});
    // The program sets the Clip Amount itself here, so automation of it is refused as wrong usage.
    EXPECT_EQ(automated.status, 2);
    EXPECT_NE(automated.err.find("clip.csv: automates the Clip Amount, which --true-peak-max sets"), std::string::npos)
        << automated.err;
}

TEST_F(Render, TruePeaksAboveFullScaleAreWarnedOfWhenLoudnessIsMeasured) {
    // A quarter of the rate at 45°: samples at -0.5 dBFS, peaks between them at +2.5 dBTP.
    Audio tone{48000, 2, {}};
    for (std::size_t i = 0; i < 96000; ++i) {
        const auto v =
            static_cast<float>(std::pow(10.0, 2.5 / 20.0) *
                               std::sin(std::numbers::pi / 2 * static_cast<double>(i) + std::numbers::pi / 4));
        tone.samples.insert(tone.samples.end(), {v, v});
    }
    write_audio(dir / "in.wav", tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Of the file written, named as such, with the peak's sign.
    const std::string warning = "tarnwick-render: out.wav: inter-sample peaks above 0 dBTP (";
    const ProgramRun measured = run({"--loudness", "in.wav", "out.wav"});
    ASSERT_EQ(measured.status, 0) << measured.err;
    // The samples pass under the threshold or close to it, so the clipper takes some of the peak
    // away but does not bring it below 0 dBTP.
    EXPECT_NE(measured.err.find(warning + "+1."), std::string::npos) << measured.err;  // clipped from +2.5
    EXPECT_NE(measured.err.find("dBTP): lossy encoders and converters will clip"), std::string::npos) << measured.err;
    // The input has peaks above full scale as well, but the warning is about the file written.
    EXPECT_EQ(measured.err.find("in.wav:"), std::string::npos) << measured.err;
    EXPECT_EQ(nlohmann::json::parse(run({"--json", "--loudness", "in.wav", "out.wav"}).out)["warnings"].size(), 1u);
    // At -3 dB the peaks of +2.5 dBTP come down to -0.5, so there is nothing to warn of.
    const ProgramRun lowered = run({"--loudness", "--gain", "-3", "in.wav", "out.wav"});
    EXPECT_EQ(lowered.err.find(warning), std::string::npos) << lowered.err;
    // Without --loudness the true peak is not measured, so no warning can be given.
    const ProgramRun unmeasured = run({"in.wav", "out.wav"});
    EXPECT_EQ(unmeasured.err.find(warning), std::string::npos) << unmeasured.err;
}

// Two workers: each file as the core renders it, the reports in the order
// of the inputs, the broken file failing alone.
TEST_F(Render, ParallelBatchReportsInInputOrder) {
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav"};
    std::vector<Audio> inputs;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] != "b.wav")
            inputs.push_back(write_fixture(dir / names[i], 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                           0.4 - 0.1 * static_cast<double>(i)));
    write_text("b.wav", "not audio\n");
    fs::create_directory(dir / "out");
    std::vector<std::string> args = {"--jobs", "2", "--json", "--gain", "9", "--output-dir", "out"};
    args.insert(args.end(), names.begin(), names.end());
    const ProgramRun result = run(args);
    EXPECT_EQ(result.status, 1);
    std::istringstream lines(result.out);
    std::vector<std::string> order;
    for (std::string line; std::getline(lines, line);) order.push_back(nlohmann::json::parse(line)["input"]);
    // The failed b.wav keeps its place in the list too.
    EXPECT_EQ(order, names);
    EXPECT_TRUE(read_audio(dir / "out/a.wav").samples == reference(inputs[0], {{"gain", "9"}}).samples);
    // inputs has no entry for b.wav, so index 2 is d.wav.
    EXPECT_TRUE(read_audio(dir / "out/d.wav").samples == reference(inputs[2], {{"gain", "9"}}).samples);
    EXPECT_FALSE(fs::exists(dir / "out/b.wav"));
}

// The renderer's temporary files in a folder.
std::size_t temporary_files_in(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().find(".tarnwick-") != std::string::npos;
    return count;
}

#ifndef _WIN32
// POSIX: SIGINT (on Windows, ConsoleControlEvent below).
// Ctrl-C while two workers each write a file: both temporary files go.
TEST_F(Render, InterruptRemovesEveryWorkersTemporaryFile) {
    for (const char* name : {"a.wav", "b.wav"})
        write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20.0);
    fs::create_directory(dir / "out");
    std::vector<std::string> args = program_words();
    // Full paths, because this child starts in the test's own working folder.
    args.insert(args.end(),
                {"--plugin", TARNWICK_MODULE_PATH, "--quiet", "--jobs", "2", "--oversample", "16", "--output-dir",
                 (dir / "out").string(), (dir / "a.wav").string(), (dir / "b.wav").string()});
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const auto temporaries = [&] { return temporary_files_in(dir / "out"); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both temporary files must exist before the signal, or the test would show nothing about
    // removing them. The deadline ends the wait if they never come.
    while (temporaries() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(temporaries(), 2u);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(temporaries(), 0u);
    // Neither a finished file nor a remainder is left in the output folder.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}
#endif

// The same input and settings give the x86-64 Linux build's samples, bit for
// bit, on every build: the Linux build writes a digest of each case's output
// into its tests folder, the cross builds compare theirs with it.
struct DigestCase {
    // name also becomes part of the digest file's name, so the builds that are compared must use
    // the same names.
    const char* name;
    std::vector<std::string> args;
};

// Float, 24-bit, dithered 16-bit and FLAC output, so that dither and oversampling are compared
// across builds as well.
const std::vector<DigestCase> DIGEST_CASES = {
    {"float", {"--gain", "9", "--clip", "-3", "--softness", "30", "--block", "100"}},
    {"oversampled_24_bit", {"--gain", "12", "--softness", "0", "--oversample", "4", "--bits", "24"}},
    {"dithered_16_bit", {"--gain", "6", "--bits", "16"}},
    {"flac", {"--gain", "3", "--format", "flac", "--bits", "24"}},
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class RenderDigests : public Render, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(RenderDigests, OutputEqualsTheLinuxBuilds) {
    const DigestCase& c = GetParam();
    write_fixture(dir / "in.wav", 44100, 2);
    std::vector<std::string> args = c.args;
    // The same name for every case; read_audio() goes by what is in the file, not by an extension.
    args.insert(args.end(), {"-q", "in.wav", "out"});
    ASSERT_EQ(this->run(args).status, 0);
    const Audio out = read_audio(dir / "out");
    ASSERT_GT(out.frames(), 0u);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the samples' bits
    for (const float sample : out.samples) {
        // Bits and not values are compared, so 0 and -0 count as different.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof(bits));
        // The shift takes the lowest byte first on every machine, so the digest does not depend on
        // the order of bytes in memory.
        for (int b = 0; b < 4; ++b, bits >>= 8) hash = (hash ^ (bits & 0xFF)) * 1099511628211ull;
    }
    std::ostringstream digest;
    // The frame count goes beside the hash, so a difference in length can be told from one in the
    // samples.
    digest << std::hex << hash << " " << std::dec << out.frames();
    const std::string file = std::string("/render_") + c.name + ".digest";
#ifdef TARNWICK_LINUX_DIGEST_DIR
    std::ifstream linux_digest(TARNWICK_LINUX_DIGEST_DIR + file);
    std::string expected;
    // Without a digest there is nothing to compare with, so the case is skipped and does not count
    // as passed.
    if (!std::getline(linux_digest, expected))
        GTEST_SKIP() << "no digest from the x86-64 Linux build in " << TARNWICK_LINUX_DIGEST_DIR;
    EXPECT_EQ(digest.str(), expected) << "output differs from the x86-64 Linux build's";
#else
    // The build without a folder to compare with writes the digests that the other builds read.
    std::ofstream(TARNWICK_DIGEST_DIR + file) << digest.str() << "\n";
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderDigests, ::testing::ValuesIn(DIGEST_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

#ifdef _WIN32
// A path made from u8string is read as UTF-8; from a plain string Windows would use its own code
// page.
fs::path utf8_path(const std::string& text) { return std::u8string(text.begin(), text.end()); }

// Read in binary, so line breaks come back as the bytes that are in the file.
std::string text_of(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Names in Japanese and with an emoji, on the command line, in the files
// written, in the text report and the JSON, and as an output folder.
TEST_F(Render, UnicodeNamesRenderAndShowAsUtf8) {
    const std::string name = "\u65E5\u672C\u8A9E-\U0001F3B5.wav";
    const std::string folder = "\u51FA\u529B";
    const Audio in = write_fixture(dir / utf8_path(name), 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    // The name goes through run_program() as UTF-8 and reaches the program as UTF-16, so the JSON
    // shows whether it came back unchanged.
    const ProgramRun json = this->run({"--json", "--gain", "6", name, "out-" + name});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["input"], name);
    EXPECT_EQ(report["output"], "out-" + name);
    EXPECT_TRUE(read_audio(dir / utf8_path("out-" + name)).samples == reference(in, {{"gain", "6"}}).samples);

    const ProgramRun text = this->run({name, "copy.wav"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(name + " -> copy.wav\n", 0), 0u) << text.out;

    fs::create_directory(dir / utf8_path(folder));
    const ProgramRun batch = this->run({"-q", "-o", folder, name});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(fs::exists(dir / utf8_path(folder) / utf8_path(name)));
}

// A target another program holds open, or one marked read-only, is refused
// in one line; it keeps its bytes and nothing is left beside it.
TEST_F(Render, InUseAndReadOnlyTargetsAreRefusedAndKept) {
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("held.wav", "held open\n");
    write_text("locked.wav", "read-only\n");
    // Removing the write permissions sets the read-only attribute on Windows.
    fs::permissions(dir / "locked.wav", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Shares reading alone, so no one else may write, rename or delete the file while this handle
    // is open.
    const HANDLE held = CreateFileW((dir / "held.wav").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto before = files();
    // Can be read while it is held, since reading is what the handle shares.
    const std::string held_bytes = text_of(dir / "held.wav");
    const std::string locked_bytes = text_of(dir / "locked.wav");
    const ProgramRun in_use = this->run({"in.wav", "held.wav"});
    // Closed as soon as the program has ended, before the checks, so a failing check cannot keep
    // the file held.
    CloseHandle(held);
    EXPECT_EQ(in_use.status, 1);
    EXPECT_NE(in_use.err.find("held.wav: is open in another program"), std::string::npos) << in_use.err;
    const ProgramRun read_only = this->run({"in.wav", "locked.wav"});
    EXPECT_EQ(read_only.status, 1);
    EXPECT_NE(read_only.err.find("locked.wav: is read-only"), std::string::npos) << read_only.err;
    EXPECT_EQ(std::count(read_only.err.begin(), read_only.err.end(), '\n'), 1) << read_only.err;
    EXPECT_EQ(files(), before);
    EXPECT_EQ(text_of(dir / "held.wav"), held_bytes);
    EXPECT_EQ(text_of(dir / "locked.wav"), locked_bytes);
    // Made writable again so that TearDown can remove the folder.
    fs::permissions(dir / "locked.wav", fs::perms::owner_write, fs::perm_options::add);
}

// NUL as OUTPUT: the report alone, nothing written.
TEST_F(Render, NulIsAReportOnlyRun) {
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    // Windows takes device names in any case, so both spellings must be recognised.
    for (const char* nul : {"NUL", "nul"}) {
        const ProgramRun result = this->run({"--json", "in.wav", nul});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["output"], nul);
        // No file of that name may appear in the folder.
        EXPECT_EQ(files(), (std::vector<std::string>{"in.wav"}));
    }
}

// Rendering a file onto itself replaces it, though it is open as the input.
TEST_F(Render, OntoItselfAndThroughNoLink) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2);
    const ProgramRun result = run({"--gain", "6", "in.wav", "in.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read_audio(dir / "in.wav").samples == reference(in, {{"gain", "6"}}).samples);
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav"}));
}

// cmd's pipes carry the audio both ways in binary: FLAC in through standard
// input, a WAV stream out into the next renderer, which clips it once more.
TEST_F(Render, APipelineThroughCmd) {
    const Audio in = write_fixture(dir / "in.flac", 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0.2);
    // The two steps of the pipeline done with files. Float output in both keeps dither out, so the
    // results can be compared exactly.
    ASSERT_EQ(this->run({"--oversample", "2", "--gain", "12", "--bits", "float", "in.flac", "file.wav"}).status, 0);
    ASSERT_EQ(this->run({"--bits", "float", "file.wav", "twice.wav"}).status, 0);
    const std::string program =
        std::string("\"") + TARNWICK_RENDER_PATH + "\" --plugin \"" + TARNWICK_MODULE_PATH + "\"";
    // The command is put into a batch file because cmd has quoting rules of its own. The @ keeps
    // it from printing the line.
    write_text("pipe.bat", "@" + program + " -q --oversample 2 --gain 12 --bits float - - < in.flac | " + program +
                               " -q --bits float - piped.wav\r\n");
    const ProgramRun result = run_program({"cmd.exe", "/c", "pipe.bat"}, dir, "", dir / "stderr.txt");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Audio piped = read_audio(dir / "piped.wav");
    EXPECT_EQ(piped.frames(), in.frames());
    EXPECT_TRUE(piped.samples == read_audio(dir / "twice.wav").samples);
}

// cmd hands wildcards over as they are: the program expands * and ? itself,
// in sorted order, leaves a pattern that matches nothing as it is, and takes
// a quoted wildcard as the character.
TEST_F(Render, WildcardsThroughCmdAreExpandedUnlessQuoted) {
    // Created out of order, and other.wav does not fit the pattern, so both sorting and matching
    // are tested.
    for (const char* name : {"batch2.wav", "batch1.wav", "batch10.wav", "other.wav"})
        write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    for (const char* folder : {"out", "one", "quoted"}) fs::create_directory(dir / folder);
    const std::string program =
        std::string("\"") + TARNWICK_RENDER_PATH + "\" --plugin \"" + TARNWICK_MODULE_PATH + "\"";
    write_text("glob.bat", "@" + program + " --json -o out batch*.wav\r\n");
    const ProgramRun expanded = run_program({"cmd.exe", "/c", "glob.bat"}, dir, "", dir / "stderr.txt");
    ASSERT_EQ(expanded.status, 0) << expanded.err;
    std::vector<std::string> inputs;
    std::istringstream lines(expanded.out);
    for (std::string line; std::getline(lines, line);) inputs.push_back(nlohmann::json::parse(line)["input"]);
    // Sorted as text, so batch10 comes before batch2.
    EXPECT_EQ(inputs, (std::vector<std::string>{"batch1.wav", "batch10.wav", "batch2.wav"}));

    // The question mark stands for one character, so this fits batch1.wav but not batch10.wav.
    write_text("one.bat", "@" + program + " -q -o one b?tch1.wav\r\n");
    ASSERT_EQ(run_program({"cmd.exe", "/c", "one.bat"}, dir, "", dir / "stderr.txt").status, 0);
    EXPECT_TRUE(fs::exists(dir / "one" / "batch1.wav"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "one"), fs::directory_iterator()), 1);

    // In quotes the star is an ordinary character, and the second pattern fits nothing. Both names
    // reach the program as written and fail as missing files.
    write_text("quoted.bat", "@" + program + " -q -o quoted \"batch*.wav\" none*.wav\r\n");
    const ProgramRun literal = run_program({"cmd.exe", "/c", "quoted.bat"}, dir, "", dir / "stderr.txt");
    EXPECT_EQ(literal.status, 1);
    EXPECT_NE(literal.err.find("tarnwick-render: batch*.wav: "), std::string::npos) << literal.err;
    EXPECT_NE(literal.err.find("tarnwick-render: none*.wav: "), std::string::npos) << literal.err;
    // batch*.wav would have matched three files if the quotes had been ignored, and the folder
    // would not be empty.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "quoted"), fs::directory_iterator()), 0);
}

// Ctrl-Break (as Ctrl-C, in a process group of its own) while two workers
// write: both temporary files go, one line says what was kept, and the
// status is Windows' for a program Ctrl-C ended.
TEST_F(Render, ConsoleControlEventRemovesEveryWorkersTemporaryFile) {
    for (const char* name : {"a.wav", "b.wav"})
        write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20.0);
    fs::create_directory(dir / "out");
    // Console events travel through a console, so one is made if the test has none.
    if (!GetConsoleWindow()) AllocConsole();
    std::wstring command = L"\"" + fs::path(TARNWICK_RENDER_PATH).native() + L"\" --plugin \"" +
                           fs::path(TARNWICK_MODULE_PATH).native() +
                           L"\" --quiet --jobs 2 --oversample 16 --output-dir out a.wav b.wav";
    // Lets the child inherit the error file's handle.
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    const HANDLE err = CreateFileW((dir / "stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // A new process group makes the event below reach the child and not the test itself. Ctrl-C is
    // switched off in such a group, so Ctrl-Break is sent.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                               dir.c_str(), &startup, &process));
    // The child has its own copy of the handle.
    CloseHandle(err);
    const auto temporaries = [&] { return temporary_files_in(dir / "out"); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both workers must have begun their files before the event is sent.
    while (temporaries() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(temporaries(), 2u);
    // The number of the new group is the process ID of the child that leads it.
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId)) {
        const DWORD error = GetLastError();
        // The child is still rendering, so it is ended and waited for before the test is skipped;
        // its open files would keep TearDown from removing the folder.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Wine started without a console (as CTest starts it) has none to send the event through.
        GTEST_SKIP() << "no console to send Ctrl-Break through (error " << error << ")";
    }
    // A program that does not react within a minute is ended, so the test cannot hang.
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Checked after the handles are closed, because a failure returns from the test here.
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0xC000013Au);
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_NE(text_of(dir / "stderr.txt").find("interrupted: 0 finished files kept"), std::string::npos)
        << text_of(dir / "stderr.txt");
}
#endif

}  // namespace
