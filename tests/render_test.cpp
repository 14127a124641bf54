// tarnwick-render end to end: the built program, given the built module with
// --plugin, renders small generated files. Its output must equal, bit for
// bit, the core's own processing of the same samples with the same settings
// (it is the same code behind the CLAP layer), with automation at the same
// frames; refusals leave no output behind.
#include "lib/clipper_plugin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Audio {
    int sample_rate = 48000;
    int channels = 2;
    std::vector<float> samples;  // interleaved
    [[nodiscard]] std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

Audio read_audio(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    Audio audio{info.samplerate, info.channels,
                std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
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
    const float amplitude = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? 0.7f : 0.45f;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / sample_rate;
            const double f = 220.0 * (c + 1);
            audio.samples.push_back(amplitude * static_cast<float>(std::cos(2 * std::numbers::pi * f * t) +
                                                                   std::cos(2 * std::numbers::pi * f * 1.51 * t)));
        }
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, audio.samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    return read_audio(path);
}

// A parameter change for the reference: as text (read with the core's parser)
// or as a plain value (as a saved state holds it).
struct Setting {
    std::string param;  // gain, clip_amount, softness
    std::string text;
    std::optional<float> plain = std::nullopt;
};

struct TimedSetting {
    std::size_t frame;
    Setting setting;
};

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
        p.set_normalized(*p.value_from_text(s.text));
    }
}

// The core's processing as a host would run it: the settings before
// activation, then blocks of `block` frames cut again at every change.
Audio reference(const Audio& in, const std::vector<Setting>& settings, const std::vector<TimedSetting>& automation = {},
                std::uint32_t block = 512) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    for (const Setting& s : settings) apply(params, s);
    const auto rate = static_cast<float>(in.sample_rate);
    params.activate(rate);
    EXPECT_TRUE(plugin.initialize(rate, 1, block));
    const std::size_t frames = in.frames();
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = in.samples[i * in.channels];
        right[i] = in.samples[i * in.channels + in.channels - 1];
    }
    std::size_t next = 0;
    for (std::size_t start = 0; start < frames;) {
        for (; next < automation.size() && automation[next].frame <= start; ++next)
            apply(params, automation[next].setting);
        std::size_t end = std::min(frames, (start / block + 1) * block);
        if (next < automation.size()) end = std::min(end, automation[next].frame);
        float* channels[2] = {left.data() + start, right.data() + start};
        plugin.process(channels, 2, static_cast<std::uint32_t>(end - start));
        start = end;
    }
    Audio out{in.sample_rate, in.channels, {}};
    for (std::size_t i = 0; i < frames; ++i) {
        out.samples.push_back(left[i]);
        if (in.channels == 2) out.samples.push_back(right[i]);
    }
    return out;
}

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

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

    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "tarnwick-render-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with --plugin and the arguments, in the test's folder.
    ProgramRun run(const std::vector<std::string>& args) const {
        std::string command = "cd " + quoted(dir.string()) + " && " + quoted(TARNWICK_RENDER_PATH) + " --plugin " +
                              quoted(TARNWICK_MODULE_PATH);
        for (const auto& a : args) command += " " + quoted(a);
        command += " 2>" + quoted((dir / "stderr.txt").string());
        ProgramRun result{};
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(dir / "stderr.txt");
        result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return result;
    }

    void write_text(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }

    // Every file in the folder but the program's captured stderr.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (!entry.is_directory() && entry.path().filename() != "stderr.txt")
                names.push_back(entry.path().lexically_relative(dir).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

struct OptionCase {
    const char* name;
    int sample_rate;
    int channels;
    std::vector<std::string> args;
    std::vector<Setting> settings;
    std::uint32_t block = 512;
};

const std::vector<OptionCase> OPTION_CASES = {
    {"defaults", 48000, 2, {}, {}},
    {"unit_texts_44k1",
     44100,
     2,
     {"--gain", "6 dB", "--clip", "-3", "--softness", "40 %"},
     {{"gain", "6 dB"}, {"clip_amount", "-3"}, {"softness", "40 %"}}},
    {"hard_clip_96k", 96000, 2, {"--gain", "12", "--softness", "0"}, {{"gain", "12"}, {"softness", "0"}}},
    {"mono_as_dual_mono", 48000, 1, {"--gain", "9 dB", "--clip", "-6 dB"}, {{"gain", "9"}, {"clip_amount", "-6"}}},
    {"odd_block", 44100, 2, {"--block", "100", "--softness", "100%"}, {{"softness", "100"}}, 100},
};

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
    const Audio expected = reference(in, c.settings, {}, c.block);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.sample_rate, c.sample_rate);
    EXPECT_TRUE(out.samples == expected.samples);

    const auto report = nlohmann::json::parse(result.out);
    float peak = 0.0f;
    for (float s : expected.samples) peak = std::max(peak, std::fabs(s));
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
    const ProgramRun result = this->run({"--state", "state.json", "--softness", "70", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Audio expected = reference(in, {{"gain", "", 8.0f}, {"clip_amount", "", -6.0f}, {"softness", "70"}});
    EXPECT_TRUE(read_audio(dir / "out.wav").samples == expected.samples);
}

TEST_F(Render, AutomationTakesEffectAtItsSample) {
    const Audio in = write_fixture(dir / "in.wav", 44100, 2);
    write_text("automation.csv", "seconds,parameter,value\n# a comment\n0.1, Gain, 12 dB\n0.15,clip_amount,-9\n");
    const ProgramRun result = this->run({"--block", "256", "--automation", "automation.csv", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Audio out = read_audio(dir / "out.wav");
    // 0.1 s and 0.15 s at 44.1 kHz: frames 4410 and 6615, inside 256-frame blocks.
    const Audio expected = reference(in, {}, {{4410, {"gain", "12 dB"}}, {6615, {"clip_amount", "-9"}}}, 256);
    EXPECT_TRUE(out.samples == expected.samples);
    const Audio unautomated = reference(in, {}, {}, 256);
    const auto first_change = std::mismatch(out.samples.begin(), out.samples.end(), unautomated.samples.begin());
    EXPECT_EQ((first_change.first - out.samples.begin()) / 2, 4410);
}

TEST_F(Render, SixteenBitOutputIsDitheredWithinOneStep) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ProgramRun result = this->run({"--gain", "6", "in.wav", "out.wav"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Audio out = read_audio(dir / "out.wav");
    const Audio exact = reference(in, {{"gain", "6"}});
    ASSERT_EQ(out.samples.size(), exact.samples.size());
    std::size_t off_the_nearest_step = 0;
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        const double error = (out.samples[i] - exact.samples[i]) * 32768.0;
        ASSERT_LE(std::fabs(error), 1.5) << "sample " << i;
        off_the_nearest_step += std::fabs(error) > 0.5;
    }
    // TPDF dither moves a good share of samples off plain rounding.
    EXPECT_GT(off_the_nearest_step, out.samples.size() / 10);
}

TEST_F(Render, OutputOntoItsInputDirectlyOrThroughALink) {
    const Audio in = write_fixture(dir / "in.wav", 48000, 2);
    fs::create_symlink("in.wav", dir / "link.wav");
    const Audio once = reference(in, {{"gain", "6"}});
    ASSERT_EQ(run({"--gain", "6", "in.wav", "in.wav"}).status, 0);
    EXPECT_TRUE(read_audio(dir / "in.wav").samples == once.samples);

    ASSERT_EQ(run({"--gain", "6", "in.wav", "link.wav"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_TRUE(read_audio(dir / "in.wav").samples == reference(once, {{"gain", "6"}}).samples);
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "link.wav"}));
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

const std::vector<RefusalCase> REFUSAL_CASES = {
    {"gain_above_range", {"--gain", "30 dB", "in.wav", "out.wav"}, 2, "valid values are -24.00 dB to 24.00 dB"},
    {"clip_above_range", {"--clip", "3", "in.wav", "out.wav"}, 2, "valid values are -24.00 dB to 0.00 dB"},
    {"softness_not_a_number", {"--softness", "soft", "in.wav", "out.wav"}, 2, "\"soft\" is not a value for Softness"},
    {"no_output", {"in.wav"}, 2, "expected INPUT OUTPUT"},
    {"unknown_format", {"--format", "xyz", "in.wav", "out.wav"}, 2, "--format"},
    {"bits_the_container_cannot_hold",
     {"--format", "ogg", "--bits", "16", "in.wav", "out.ogg"},
     2,
     "Ogg cannot hold 16-bit samples"},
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
     1,
     "out.aiff: --quality: AIFF has no encoder quality to set"},
    {"quality_off_the_encoder_scale",
     {"--quality", "9", "in.wav", "out.flac"},
     1,
     "FLAC compression level runs from 0 to 8"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusals : public Render, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusals, OneLineNamingTheFileAndNoOutput) {
    const RefusalCase& c = GetParam();
    write_fixture(dir / "in.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_fixture(dir / "six.wav", 48000, 6, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("notes.txt", "not audio\n");
    write_text("broken.json", "{\n  \"params\": {\n    \"gain\" {}\n}\n");
    write_text("foreign.json", R"({"params":{"gain":{"f32":1.0}}})");
    write_text("late.csv", "0.01,Gain,3\n-1,Gain,4\n");
    write_text("drive.csv", "0.01,Drive,3\n");
    write_text("loud.csv", "0.01,Gain,40\n");
    const auto before = files();

    const ProgramRun result = this->run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderRefusals, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Render, BatchGoesOnAfterAFailedFile) {
    const Audio a = write_fixture(dir / "a.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    write_text("b.wav", "not audio\n");
    const Audio c = write_fixture(dir / "c.wav", 44100, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.05);
    fs::create_directory(dir / "out");
    const ProgramRun result = this->run({"--quiet", "--output-dir", "out", "a.wav", "b.wav", "c.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("b.wav: not an audio file"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 of 3 files rendered, 1 failed"), std::string::npos) << result.err;
    EXPECT_TRUE(read_audio(dir / "out/a.wav").samples == reference(a, {}).samples);
    EXPECT_TRUE(read_audio(dir / "out/c.wav").samples == reference(c, {}).samples);
    EXPECT_FALSE(fs::exists(dir / "out/b.wav"));
}

// --- Mastering: oversampling, loudness, parallel batches ------------------

// A quiet signal through a clean gain is the gain alone at any factor: the
// oversampled render keeps the length, the alignment to the sample and the
// automation's instant (frame 4410 at 44.1 kHz, not a quarter of it).
TEST_F(Render, OversampledRenderKeepsLengthAlignmentAndAutomationTime) {
    const Audio in = write_fixture(dir / "in.wav", 44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.3);
    write_text("automation.csv", "0.1,Gain,-6\n");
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
    ASSERT_EQ(oversampled.samples.size(), in.samples.size());
    ASSERT_EQ(once.samples.size(), in.samples.size());
    double worst = 0.0;
    // The fixture starts at its peak: the resampler's edge rings there.
    for (std::size_t i = 2 * 200; i < in.samples.size() - 2 * 200; ++i)
        worst = std::max(worst, std::fabs(double{oversampled.samples[i]} - once.samples[i]));
    EXPECT_LT(worst, 2e-3);
}

TEST_F(Render, LoudnessAndTruePeakOfInputAndOutput) {
    constexpr int RATE = 48000;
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
        SNDFILE* file = sf_open((dir / name).c_str(), SFM_WRITE, &info);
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
    EXPECT_NEAR(report["output_loudness"]["integrated_lufs"].get<double>(), -17.0, 0.2);

    const ProgramRun text = run({"--loudness", "--gain", "6", "sine.wav", "out.wav"});
    EXPECT_NE(text.out.find("  loudness in -23.0 LUFS, range 0.0 LU, true peak -23.0"), std::string::npos) << text.out;

    const ProgramRun silent = run({"--loudness", "--json", "silence.wav", "out.wav"});
    ASSERT_EQ(silent.status, 0) << silent.err;
    const auto nothing = nlohmann::json::parse(silent.out)["output_loudness"];
    EXPECT_TRUE(nothing["integrated_lufs"].is_null() && nothing["range_lu"].is_null() &&
                nothing["true_peak_dbtp"].is_null())
        << nothing;

    const ProgramRun skipped = run({"--json", "sine.wav", "out.wav"});
    EXPECT_FALSE(nlohmann::json::parse(skipped.out).contains("input_loudness"));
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
    EXPECT_EQ(order, names);
    EXPECT_TRUE(read_audio(dir / "out/a.wav").samples == reference(inputs[0], {{"gain", "9"}}).samples);
    EXPECT_TRUE(read_audio(dir / "out/d.wav").samples == reference(inputs[2], {{"gain", "9"}}).samples);
    EXPECT_FALSE(fs::exists(dir / "out/b.wav"));
}

// Ctrl-C while two workers each write a file: both temporary files go.
TEST_F(Render, InterruptRemovesEveryWorkersTemporaryFile) {
    for (const char* name : {"a.wav", "b.wav"})
        write_fixture(dir / name, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 20.0);
    fs::create_directory(dir / "out");
    const std::vector<std::string> args = {TARNWICK_RENDER_PATH,
                                           "--plugin",
                                           TARNWICK_MODULE_PATH,
                                           "--quiet",
                                           "--jobs",
                                           "2",
                                           "--oversample",
                                           "16",
                                           "--output-dir",
                                           (dir / "out").string(),
                                           (dir / "a.wav").string(),
                                           (dir / "b.wav").string()};
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const auto temporaries = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            count += entry.path().filename().string().find(".tarnwick-") != std::string::npos;
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (temporaries() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(temporaries(), 2u);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
