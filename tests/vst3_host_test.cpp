// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Drives the built plug-in module the way a VST3 host does: loaded, entered,
// GetPluginFactory, and only the published interfaces from there.
#include "vst3_test_host.h"

#include "host/vst3/abi/process_context.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <utility>
#include <vector>

namespace {

using namespace vst3;
using namespace vst3_test;

// The ids are literals, so a changed id in the plug-in fails ParameterInfo. Hosts store automation
// and settings under these numbers, so a new id would cut existing projects off from the
// parameter.
constexpr ParamID GAIN = 3165055;
constexpr ParamID CLIP_AMOUNT = 858542119;
constexpr ParamID SOFTNESS = 1319065985;
// No parameter has this id. The calls do not treat it alike: setters and text conversions refuse
// it, a value read answers 0.5, and the plain/normalized conversions hand their argument back.
constexpr ParamID UNKNOWN_ID = 12345;
// Each word is four ASCII letters, 0x7461726E being "tarn". Where COM layout applies the first
// eight bytes are swapped within their fields, so the stored bytes differ by platform although the
// four words are the same.
constexpr Iid CLASS_ID = make_tuid(0x7461726E, 0x7769636B, 0x70657270, 0x6C756769);
#if VST3_COM_COMPATIBLE
static_assert(iid_equal(CLASS_ID, "nratiwkcperplugi"));  // GUID order: the first three fields little-endian
#else
static_assert(iid_equal(CLASS_ID, "tarnwickperplugi"));
#endif
constexpr Iid UNKNOWN_IID = make_tuid(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);

// Compared byte for byte, so key order and number format count: the parameters stand in
// alphabetical order, gain and clip amount in dB, softness as a fraction from 0 to 1.
constexpr std::string_view DEFAULT_STATE =
    R"({"version":"0.0.2","params":{"clip_amount":{"f32":0.0},"gain":{"f32":0.0},"softness":{"f32":0.5}},)"
    R"("fields":{"editor-state":"{\"size\":{\"width\":260.0,\"height\":360.0}}"}})";
// Only the gain, at -6 dB (normalized 0.375).
constexpr std::string_view QUIET_STATE = R"({"params":{"gain":{"f32":-6.0}},"fields":{}})";

// The module stays loaded for the whole test program, as in a host.
const Vst3Module& module() {
    // A function-local static is built on the first call, so the module loads when the first test
    // asks for it and not during static initialisation. The later calls share that one load.
    static const Vst3Module loaded(TARNWICK_VST3_MODULE_PATH);
    return loaded;
}

// Throws instead of returning null when the load failed. GoogleTest by default reports the
// exception as a failure of the running test, so callers can use the reference without a check.
// The reference stays with the module; callers must not release it.
IPluginFactory& factory() {
    if (!module().error().empty()) throw std::runtime_error(module().error());
    return *module().factory();
}

template <class I>
I* query(FUnknown* object) {
    void* obj = nullptr;
    if (object->queryInterface(I::iid, &obj) != kResultOk) return nullptr;
    return static_cast<I*>(obj);
}

// ASCII rendering of a NUL-terminated narrow or UTF-16 text of at most `max` units.
template <class Char>
std::string ascii(const Char* text, std::size_t max = 128) {
    std::string out;
    // The limit is tested before the unit is read, so a field filled to its end without a
    // terminator is not read past.
    for (std::size_t i = 0; i < max && text[i] != 0; ++i) {
        const auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        // Each unit from 0x80 up becomes one '?', so leftover 0xAB filler shows up in a failure
        // message, and a surrogate pair prints as two marks.
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return out;
}

// A fixed-size field holds exactly the text, then zeros to its end.
template <class Char, std::size_t N>
::testing::AssertionResult field_is(const Char (&field)[N], std::string_view expected) {
    // Runs over all N units and not just the text. With the structure filled with 0xAB beforehand,
    // a plug-in that writes only the text and one terminator fails at the first unit after it.
    for (std::size_t i = 0; i < N; ++i) {
        const Char want = i < expected.size() ? static_cast<Char>(expected[i]) : Char{0};
        if (field[i] != want) return ::testing::AssertionFailure() << "\"" << ascii(field, N) << "\" differs at " << i;
    }
    return ::testing::AssertionSuccess();
}

// Amplitude for a level in dB: 0 gives 1, 12 about 3.98, and 0.025 about 1.0029.
// LoadWhileActiveTakesEffectWithoutRamp compares against it for exact equality, so rewriting the
// expression, say as a division by 20, may change the last bit and fail that test.
float gain_factor(float db) { return std::pow(10.0f, db * 0.05f); }

// One instance as a host holds it: created as a component, initialised with
// a host context, seen through its processor and controller. The destructor
// stops it and checks that the last release frees it and nothing is kept.
class Instance {
public:
    // A constructor cannot use the ASSERT macros, so a failed creation is recorded and the
    // pointers stay null. The owner must check ok() before using the instance; the destructor
    // copes with the null case itself.
    explicit Instance(IPluginFactory& from = factory()) {
        void* obj = nullptr;
        if (from.createInstance(CLASS_ID, IComponent::iid, &obj) != kResultOk || obj == nullptr) {
            ADD_FAILURE() << "createInstance failed";
            return;
        }
        component = static_cast<IComponent*>(obj);
        EXPECT_EQ(component->initialize(&context), kResultOk);
        // Each query adds a reference to the same object, so together with the one from
        // createInstance the instance now holds three.
        processor = query<IAudioProcessor>(component);
        controller = query<IEditController>(component);
    }
    // Undoes the setup in reverse: processing off, inactive, terminated, then the references. It
    // runs before the members are destroyed, so the context is still alive while the plug-in lets
    // go of it.
    ~Instance() {
        if (component == nullptr) return;
        // The flags record which calls succeeded, so nothing is stopped that was not started. A
        // test that stops the plug-in by hand must clear the matching flag.
        if (processing) {
            EXPECT_EQ(processor->setProcessing(0), kResultOk);
        }
        if (active) {
            EXPECT_EQ(component->setActive(0), kResultOk);
        }
        EXPECT_EQ(component->terminate(), kResultOk);
        // The two queried references go first and must leave a count above 0. Only then does a 0
        // from the component's release show that no reference was lost or left over.
        if (controller) {
            EXPECT_GT(controller->release(), 0u);
        }
        if (processor) {
            EXPECT_GT(processor->release(), 0u);
        }
        EXPECT_EQ(component->release(), 0u);
        // The one remaining reference is the context's own; a higher count would mean the plug-in
        // still holds its host after being freed.
        EXPECT_EQ(context.refs(), 1u);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // False if the creation or either query failed.
    bool ok() const { return component && processor && controller; }

    // Softness 0 leaves a pure hard clip, so quiet outputs show the gain
    // exactly. Before activation this takes effect without a ramp.
    void make_hard() { EXPECT_EQ(controller->setParamNormalized(SOFTNESS, 0.0), kResultOk); }

    // Follows the order VST3 prescribes: setup while inactive, then activation, then processing.
    // Each outcome is stored separately, so after a partial start the destructor undoes just the
    // part that worked.
    bool start() {
        ProcessSetup setup = realtime_setup();
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        active = component->setActive(1) == kResultOk;
        processing = processor->setProcessing(1) == kResultOk;
        return active && processing;
    }

    // The changes pointer is written on every call, null included, so a block used twice does not
    // carry the first call's changes into the second.
    tresult process(StereoBlock& block, ParameterChanges* changes = nullptr) {
        block.data.inputParameterChanges = changes;
        return processor->process(block.data);
    }

    ParamValue value(ParamID id) { return controller->getParamNormalized(id); }

    // Returns the bytes the component wrote. The count of 1 afterwards shows that the plug-in kept
    // no reference to the stream, which dies at the end of this function.
    std::string save() {
        MemoryStream stream;
        EXPECT_EQ(component->getState(&stream), kResultOk);
        EXPECT_EQ(stream.refs(), 1u);
        return stream.bytes;
    }

    // Takes the stream as it is, so a test can choose its start position or make its calls fail.
    // The result is passed on unchecked because many callers expect a failure.
    tresult load(MemoryStream& stream) {
        const tresult result = component->setState(&stream);
        EXPECT_EQ(stream.refs(), 1u);
        return result;
    }
    // Copies the bytes into a stream of their own, for tests that care only about the document.
    tresult load(std::string_view bytes) {
        MemoryStream stream{std::string(bytes)};
        return load(stream);
    }

    // Must outlive the plug-in object, which gets its address in initialize. As a member it does,
    // since the destructor body releases the object first.
    HostContext context;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool active = false;
    bool processing = false;
};

// Each test gets a new instance with default values, and the destructor's reference checks run
// after each of them, so a leak in any test body fails that test.
class Vst3Host : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below may use the
    // three pointers without checking them.
    void SetUp() override { ASSERT_TRUE(plugin.ok()); }

    Instance plugin;
};

// --- module and factory -----------------------------------------------------

TEST(Vst3Module, ExportsItsEntryPoints) {
    // An empty error text means the module loaded. Stopping here otherwise keeps the symbol
    // lookups from adding failures that have the same cause.
    ASSERT_EQ(module().error(), "");
#if defined(_WIN32)
    // Neither loop header has braces: the single check after the conditional block is the body of
    // whichever one is compiled. ModuleEntry and ModuleExit are asked for on the other platforms
    // only.
    for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll", "clap_entry"})
#else
    for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll", "ModuleEntry", "ModuleExit", "clap_entry"})
#endif
        EXPECT_NE(module().symbol(name), nullptr) << name;
    using BoolProc = bool (*)();
    const auto init = reinterpret_cast<BoolProc>(module().symbol("InitDll"));
    const auto exit_dll = reinterpret_cast<BoolProc>(module().symbol("ExitDll"));
    // Both pointers are tested before either is called, since a call through a null function
    // pointer would end the whole test program.
    ASSERT_TRUE(init && exit_dll);
    EXPECT_TRUE(init());  // a second init finds everything done
    // Matches the extra init above one for one. The other tests share this loaded module, so init
    // and exit calls have to stay paired.
    EXPECT_TRUE(exit_dll());
}

TEST(Vst3Factory, FactoryInfo) {
    PFactoryInfo info;
    // The filler makes bytes the plug-in leaves unwritten visible. Zeroed memory would hide a
    // missing terminator or tail, because field_is expects zeros there.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(factory().getFactoryInfo(&info), kResultOk);
    EXPECT_TRUE(field_is(info.vendor, "Vontair"));
    // URL and e-mail are checked for their form only; ModuleInfoAgreesWithTheFactory compares
    // their full text with the bundle's description.
    EXPECT_EQ(ascii(info.url, sizeof(info.url)).substr(0, 8), "https://");
    const std::string email = ascii(info.email, sizeof(info.email));
    EXPECT_NE(email.find('@'), std::string::npos) << email;
    // 16 is the SDK's kUnicode bit. The comparison is for equality, so any further flag would fail
    // too.
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory().countClasses(), 1);
}

TEST(Vst3Factory, ClassInfoInAllThreeForms) {
    // The query adds a reference to the factory shared by all tests; the release at the end gives
    // it back.
    auto* f3 = query<IPluginFactory3>(&factory());
    ASSERT_NE(f3, nullptr);

    PClassInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(f3->getClassInfo(0, &info), kResultOk);
    EXPECT_TRUE(iid_equal(info.cid, CLASS_ID));
    // The largest int32, which the VST3 SDK uses to say that a host may create any number of
    // instances.
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_TRUE(field_is(info.category, "Audio Module Class"));
    EXPECT_TRUE(field_is(info.name, "tarnwick"));

    PClassInfo2 info2;
    std::memset(&info2, 0xAB, sizeof(info2));
    ASSERT_EQ(f3->getClassInfo2(0, &info2), kResultOk);
    EXPECT_TRUE(iid_equal(info2.cid, CLASS_ID));
    EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
    EXPECT_TRUE(field_is(info2.category, "Audio Module Class"));
    EXPECT_TRUE(field_is(info2.name, "tarnwick"));
    // Bit 0, the SDK's kDistributable, is clear. That fits a component and controller that are one
    // object and cannot be split across processes.
    EXPECT_EQ(info2.classFlags, 2u);
    EXPECT_TRUE(field_is(info2.subCategories, "Fx|Distortion"));
    EXPECT_TRUE(field_is(info2.vendor, "Vontair"));
    EXPECT_TRUE(field_is(info2.version, TARNWICK_VERSION));  // the build's project version
    EXPECT_TRUE(field_is(info2.sdkVersion, "VST 3.6.14"));

    PClassInfoW wide;
    // The wide form mixes character types: name, vendor and versions are UTF-16 while the category
    // strings stay narrow. field_is takes the unit type from the field, so the same expected texts
    // serve both.
    std::memset(&wide, 0xAB, sizeof(wide));
    ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_TRUE(iid_equal(wide.cid, CLASS_ID));
    EXPECT_EQ(wide.cardinality, 0x7FFFFFFF);
    EXPECT_TRUE(field_is(wide.category, "Audio Module Class"));
    EXPECT_TRUE(field_is(wide.name, "tarnwick"));
    EXPECT_EQ(wide.classFlags, 2u);
    EXPECT_TRUE(field_is(wide.subCategories, "Fx|Distortion"));
    EXPECT_TRUE(field_is(wide.vendor, "Vontair"));
    EXPECT_TRUE(field_is(wide.version, TARNWICK_VERSION));
    EXPECT_TRUE(field_is(wide.sdkVersion, "VST 3.6.14"));

    // There is one class, so index 0 is the only valid one. 1 is the first past the end and -1
    // catches a check that tests the upper bound only.
    for (const int32 index : {1, -1}) {
        EXPECT_EQ(f3->getClassInfo(index, &info), kInvalidArgument) << index;
        EXPECT_EQ(f3->getClassInfo2(index, &info2), kInvalidArgument) << index;
        EXPECT_EQ(f3->getClassInfoUnicode(index, &wide), kInvalidArgument) << index;
    }
    // More than 0 must remain, since the module object still holds its own reference.
    EXPECT_GT(f3->release(), 0u);
}

// Hosts may read the bundle's description instead of loading the module, so
// it must say what the factory says.
TEST(Vst3Factory, ModuleInfoAgreesWithTheFactory) {
    std::ifstream file(TARNWICK_VST3_MODULE_INFO);
    ASSERT_TRUE(file) << TARNWICK_VST3_MODULE_INFO;
    const auto info = nlohmann::json::parse(file);
    auto* f3 = query<IPluginFactory3>(&factory());
    ASSERT_NE(f3, nullptr);
    PFactoryInfo factory_info{};
    PClassInfo2 class_info{};
    ASSERT_EQ(f3->getFactoryInfo(&factory_info), kResultOk);
    ASSERT_EQ(f3->getClassInfo2(0, &class_info), kResultOk);
    // The answers are already copied into the two structures, so the reference can go now, before
    // a fatal check further down could leave the test early.
    f3->release();

    EXPECT_EQ(info["Name"], ascii(class_info.name, sizeof(class_info.name)));
    EXPECT_EQ(info["Version"], ascii(class_info.version, sizeof(class_info.version)));
    EXPECT_EQ(info["Factory Info"]["Vendor"], ascii(factory_info.vendor, sizeof(factory_info.vendor)));
    EXPECT_EQ(info["Factory Info"]["URL"], ascii(factory_info.url, sizeof(factory_info.url)));
    EXPECT_EQ(info["Factory Info"]["E-Mail"], ascii(factory_info.email, sizeof(factory_info.email)));
    EXPECT_EQ(info["Factory Info"]["Flags"]["Unicode"], true);
    ASSERT_EQ(info["Classes"].size(), 1u);
    const auto& entry = info["Classes"][0];
    // The hex digits of the four make_tuid words in order. It is the same text on every platform,
    // even where the bytes of CLASS_ID are stored swapped.
    EXPECT_EQ(entry["CID"], "7461726E7769636B706572706C756769");  // "tarnwickperplugi"
    EXPECT_EQ(entry["Category"], ascii(class_info.category, sizeof(class_info.category)));
    EXPECT_EQ(entry["Name"], ascii(class_info.name, sizeof(class_info.name)));
    EXPECT_EQ(entry["Vendor"], ascii(class_info.vendor, sizeof(class_info.vendor)));
    EXPECT_EQ(entry["SDKVersion"], ascii(class_info.sdkVersion, sizeof(class_info.sdkVersion)));
    EXPECT_EQ(entry["Class Flags"], class_info.classFlags);
    EXPECT_EQ(entry["Cardinality"], class_info.cardinality);
    // The factory gives one string with a '|' between the parts, "Fx|Distortion"; the description
    // gives the same parts as a list, so they are compared with a literal here.
    EXPECT_EQ(entry["Sub Categories"], (std::vector<std::string>{"Fx", "Distortion"}));
}

TEST(Vst3Factory, EachCallGivesANewFactoryWithThreeVersions) {
    // Each call hands over a reference that belongs to the test. The instance count is therefore
    // known, and the final releases can be expected to report exactly 0.
    IPluginFactory* first = module().create_factory();
    IPluginFactory* second = module().create_factory();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first, module().factory());

    auto* f2 = query<IPluginFactory2>(first);
    auto* f3 = query<IPluginFactory3>(first);
    auto* unknown = query<FUnknown>(first);
    ASSERT_TRUE(f2 && f3 && unknown);
    // Asking for FUnknown must give the object's identity pointer. COM-style code compares these
    // pointers to tell whether two interfaces belong to the same object.
    EXPECT_EQ(unknown, static_cast<FUnknown*>(first));
    // Any non-null start value will do. A null afterwards then proves that the failed query
    // cleared the pointer and did not just leave it alone.
    void* obj = &obj;
    EXPECT_EQ(first->queryInterface(UNKNOWN_IID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    HostContext context;
    // Setting a context and then null must leave nothing behind; the context's count is checked
    // once both factories are gone.
    EXPECT_EQ(f3->setHostContext(&context), kResultOk);
    EXPECT_EQ(f3->setHostContext(nullptr), kResultOk);
    for (FUnknown* view : {static_cast<FUnknown*>(f2), static_cast<FUnknown*>(f3), unknown})
        EXPECT_GT(view->release(), 0u);
    // The views were released above, so this is the last reference and the factory must be freed.
    EXPECT_EQ(first->release(), 0u);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_EQ(context.refs(), 1u);
}

TEST(Vst3Factory, CreateInstanceChecksItsArguments) {
    int sentinel = 0;
    void* obj = &sentinel;
    // With the id stored as plain text, only the last byte differs, 'I' for 'i'. A comparison that
    // stopped before the sixteenth byte would accept it.
    constexpr char foreign[] = "tarnwickperplugI";
    EXPECT_EQ(factory().createInstance(foreign, IComponent::iid, &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory().createInstance(nullptr, IComponent::iid, &obj), kInvalidArgument);
    EXPECT_EQ(factory().createInstance(CLASS_ID, nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(factory().createInstance(CLASS_ID, IComponent::iid, nullptr), kInvalidArgument);

    // The refused calls above have cleared the pointer, so it is set again; otherwise the null
    // check below would pass without the call doing anything.
    obj = &sentinel;
    // The class is known but the interface is not, which is told apart from a bad argument by its
    // own result code. The object made on the way, if any, must not leak out through obj.
    EXPECT_EQ(factory().createInstance(CLASS_ID, UNKNOWN_IID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Vst3Factory, CreatesTheInstanceThroughEachOfItsInterfaces) {
    // Whichever interface is asked for, the caller must get exactly one reference. These instances
    // are never initialised, so the loop also covers a host that creates an object and drops it at
    // once.
    for (const Iid& iid : {IComponent::iid, IAudioProcessor::iid, IEditController::iid, FUnknown::iid}) {
        void* obj = nullptr;
        ASSERT_EQ(factory().createInstance(CLASS_ID, iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // Every one of these interfaces starts with FUnknown's vtable.
        auto* unknown = static_cast<FUnknown*>(obj);
        auto* component = query<IComponent>(unknown);
        ASSERT_NE(component, nullptr);
        EXPECT_GT(component->release(), 0u);
        EXPECT_EQ(unknown->release(), 0u);
    }
}

// Once the host lets go, nothing is kept: the last release of each object
// reports 0, and the host's objects are back to the test's own reference.
TEST(Vst3Factory, ReleasingEverythingFreesFactoryAndInstance) {
    // Uses a factory of its own, because the shared one is held by the module and its count would
    // never reach 0 here.
    IPluginFactory* own = module().create_factory();
    ASSERT_NE(own, nullptr);
    HostContext context;
    ComponentHandler handler;
    void* obj = nullptr;
    ASSERT_EQ(own->createInstance(CLASS_ID, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    ASSERT_EQ(component->initialize(&context), kResultOk);
    auto* controller = query<IEditController>(component);
    auto* processor = query<IAudioProcessor>(component);
    ASSERT_TRUE(controller && processor);
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // One reference is the test's own and one the plug-in's. The handler is deliberately not reset
    // below, so the plug-in has to drop it by itself.
    EXPECT_EQ(handler.refs(), 2u);
    MemoryStream saved;
    EXPECT_EQ(component->getState(&saved), kResultOk);
    // A second stream starts at the front of the bytes just saved, while a load from the first
    // would begin wherever the writing left its position.
    MemoryStream loaded(saved.bytes);
    EXPECT_EQ(component->setState(&loaded), kResultOk);
    EXPECT_EQ(saved.refs(), 1u);
    EXPECT_EQ(loaded.refs(), 1u);

    // Terminate comes before the releases, as a host must do it. The handler and context counts
    // are read only after the last release, so either step may be the one that lets them go.
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_GT(controller->release(), 0u);
    EXPECT_GT(processor->release(), 0u);
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(handler.refs(), 1u);
    EXPECT_EQ(context.refs(), 1u);
    // The factory goes last, after the instance it made, and must have no reference left from it.
    EXPECT_EQ(own->release(), 0u);
    // A load may ask the host to reread values; it never reports edits.
    for (const HandlerCall& call : handler.calls)
        EXPECT_EQ(call, (HandlerCall{HandlerCall::RESTART, kParamValuesChanged, 0.0}));
}

// --- the instance's interfaces -------------------------------------------

TEST_F(Vst3Host, OneObjectAnswersForEveryInterface) {
    FUnknown* identity = query<FUnknown>(plugin.component);
    ASSERT_NE(identity, nullptr);
    // Each query adds a reference, released at the end of its turn in the loop below.
    FUnknown* views[] = {query<IEditController>(plugin.component), query<IUnitInfo>(plugin.component),
                         query<IMidiMapping>(plugin.component), query<IAudioProcessor>(plugin.component),
                         query<IProcessContextRequirements>(plugin.component)};
    for (FUnknown* view : views) {
        ASSERT_NE(view, nullptr);
        // Whatever view the question goes through, the answer must be the same identity pointer,
        // although the views themselves may have different addresses.
        FUnknown* same = query<FUnknown>(view);
        EXPECT_EQ(same, identity);
        if (same) same->release();
        // Asking the other way round works too.
        if (auto* back = query<IComponent>(view)) {
            back->release();
        } else {
            ADD_FAILURE() << "no IComponent from a view";
        }
        view->release();
    }
    void* obj = &obj;
    EXPECT_EQ(plugin.component->queryInterface(UNKNOWN_IID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(plugin.controller->queryInterface(UNKNOWN_IID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Released only after the loop has made its comparisons, so the pointer they compare against
    // stays owned by the test throughout.
    identity->release();

    TUID controller_class;
    // There is no separate controller class to name. A host then has to ask the component itself
    // for IEditController, which is how Instance gets it.
    EXPECT_EQ(plugin.component->getControllerClassId(controller_class), kNoInterface);
}

TEST_F(Vst3Host, OneStereoBusEachWay) {
    // Counts and descriptions have to agree: one audio bus each way makes index 0 the only valid
    // one, and with no event buses even index 0 is refused below.
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kOutput), 0);
    for (const BusDirection direction : {kInput, kOutput}) {
        BusInfo info;
        std::memset(&info, 0xAB, sizeof(info));
        ASSERT_EQ(plugin.component->getBusInfo(kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, direction);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(ascii(info.name), direction == kInput ? "Input" : "Output");
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        // One past the end and one below zero; the structure is not examined after a refusal.
        EXPECT_EQ(plugin.component->getBusInfo(kAudio, direction, 1, info), kInvalidArgument);
        EXPECT_EQ(plugin.component->getBusInfo(kAudio, direction, -1, info), kInvalidArgument);
        EXPECT_EQ(plugin.component->getBusInfo(kEvent, direction, 0, info), kInvalidArgument);
    }
}

TEST_F(Vst3Host, AcceptsOnlyTheStereoArrangement) {
    using namespace SpeakerArr;
    struct Case {
        std::vector<SpeakerArrangement> in, out;
        tresult result;
    };
    const Case cases[] = {
        {{kStereo}, {kStereo}, kResultOk},
        {{kMono}, {kStereo}, kResultFalse},
        {{kStereo}, {kMono}, kResultFalse},
        {{kStereo, kStereo}, {kStereo}, kResultFalse},
        {{kStereo}, {kStereo, kStereo}, kResultFalse},
        {{}, {kStereo}, kResultFalse},
        {{kStereo}, {kSpeakerL | kSpeakerR | kSpeakerM}, kResultFalse},
    };
    // Accepted or refused, the request must leave the current arrangement stereo, so the cases do
    // not influence each other.
    for (const auto& c : cases) {
        // The call takes non-const arrays, hence the copies of the const case data.
        auto in = c.in;
        auto out = c.out;
        EXPECT_EQ(plugin.processor->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                                       static_cast<int32>(out.size())),
                  c.result)
            << in.size() << " in, " << out.size() << " out";
        for (const BusDirection direction : {kInput, kOutput}) {
            // Starts at 0, which is not the stereo value, so the comparison can only pass if the
            // call wrote its answer.
            SpeakerArrangement arrangement = 0;
            EXPECT_EQ(plugin.processor->getBusArrangement(direction, 0, arrangement), kResultOk);
            EXPECT_EQ(arrangement, kStereo);
        }
    }
    SpeakerArrangement stereo = kStereo;
    // A null array together with a count above 0 is a bad argument. The empty input list in the
    // table is different: its count is 0, and it is merely an unsupported arrangement, answered
    // with kResultFalse.
    EXPECT_EQ(plugin.processor->setBusArrangements(nullptr, 1, &stereo, 1), kInvalidArgument);
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, 1, nullptr, 1), kInvalidArgument);
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, -1, &stereo, 1), kInvalidArgument);
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, 1, &stereo, -1), kInvalidArgument);
    SpeakerArrangement arrangement = 0;
    // Only failure is required here; the test leaves open which code is returned.
    EXPECT_NE(plugin.processor->getBusArrangement(kInput, 1, arrangement), kResultOk);
}

TEST_F(Vst3Host, ProcessingCapabilities) {
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample32), kResultOk);
    // Double precision is declined with kResultFalse, a plain no and not an argument error, so the
    // host is to send 32-bit buffers.
    EXPECT_EQ(plugin.processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
    EXPECT_EQ(plugin.processor->getTailSamples(), 0u);

    auto* requirements = query<IProcessContextRequirements>(plugin.component);
    ASSERT_NE(requirements, nullptr);
    using R = IProcessContextRequirements;
    // Compared for equality, so a need that is added or dropped in the plug-in has to be changed
    // here too.
    EXPECT_EQ(requirements->getProcessContextRequirements(), R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic |
                                                                 R::kNeedCycleMusic | R::kNeedTempo |
                                                                 R::kNeedTimeSignature | R::kNeedTransportState);
    requirements->release();

    ASSERT_TRUE(plugin.start());
    // Asked a second time because a host may read these values both before and after activation;
    // they must not differ.
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
    EXPECT_EQ(plugin.processor->getTailSamples(), 0u);
}

// --- parameters ----------------------------------------------------------

TEST_F(Vst3Host, ParameterInfo) {
    EXPECT_EQ(plugin.controller->getParameterCount(), 3);
    struct Expected {
        ParamID id;
        const char* title;
        const char* units;
        double default_value;
    };
    // The index order is gain, clip amount, softness, unlike the alphabetical order in the saved
    // state. Gain runs from -24 to 24 dB, so its default of 0 dB is 24 / 48 = 0.5; clip amount
    // ends at 0 dB, so its default is 1.
    const Expected expected[] = {
        {GAIN, "Gain", " dB", 0.5}, {CLIP_AMOUNT, "Clip Amount", " dB", 1.0}, {SOFTNESS, "Softness", "%", 0.5}};
    for (int32 i = 0; i < 3; ++i) {
        const Expected& e = expected[i];
        ParameterInfo info;
        std::memset(&info, 0xAB, sizeof(info));
        ASSERT_EQ(plugin.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, e.id);
        EXPECT_TRUE(field_is(info.title, e.title));
        EXPECT_TRUE(field_is(info.shortTitle, e.title));
        EXPECT_TRUE(field_is(info.units, e.units));
        EXPECT_EQ(info.stepCount, 0);
        // Exact comparison is fine, since 0.5 and 1 have exact binary forms.
        EXPECT_EQ(info.defaultNormalizedValue, e.default_value);
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
        EXPECT_EQ(plugin.value(e.id), e.default_value);
    }
    ParameterInfo info{};
    EXPECT_EQ(plugin.controller->getParameterInfo(3, info), kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParameterInfo(-1, info), kInvalidArgument);
    // A read has no result code to report an error with, so an unknown id simply yields 0.5.
    EXPECT_EQ(plugin.value(UNKNOWN_ID), 0.5);
}

TEST_F(Vst3Host, ValueTexts) {
    struct Case {
        ParamID id;
        ParamValue value;
        const char* text;
    };
    // Clip amount spans -24 to 0 dB, so 0.75 gives -24 + 0.75 * 24 = -6. A gain of 1.5 is limited
    // to 1 and prints 24.00. The texts carry no unit; that is reported separately by
    // ParameterInfo.
    const Case cases[] = {{CLIP_AMOUNT, 0.75, "-6.00"}, {GAIN, 0.5, "0.00"},  {SOFTNESS, 0.5, "50"},
                          {GAIN, 0.0, "-24.00"},        {GAIN, 1.5, "24.00"}, {SOFTNESS, 1.0, "100"}};
    for (const auto& c : cases) {
        String128 text;
        // Without the filler a missing terminator could go unnoticed; with it, ascii would run on
        // and add question marks to the text.
        std::memset(text, 0xAB, sizeof(text));
        ASSERT_EQ(plugin.controller->getParamStringByValue(c.id, c.value, text), kResultOk) << c.text;
        EXPECT_EQ(ascii(text), c.text);
    }
    String128 text;
    EXPECT_EQ(plugin.controller->getParamStringByValue(UNKNOWN_ID, 0.5, text), kInvalidArgument);
    EXPECT_EQ(plugin.controller->getParamStringByValue(GAIN, 0.5, nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, TextToValue) {
    // Half a surrogate pair is not valid UTF-16, once as a high half followed by a digit, once as
    // a low half with nothing before it. Both count as a bad argument, while readable text that is
    // no number gives kResultFalse.
    const std::u16string high_alone = std::u16string(1, char16_t{0xD800}) + u"1";
    const std::u16string low_alone{u'1', char16_t{0xDC00}};
    struct Case {
        ParamID id;
        std::u16string text;
        tresult result;
        ParamValue value;
    };
    // "12 dB" is (12 + 24) / 48 = 0.75. The blank before the unit is required, blanks around the
    // text are not. Softness is read as a percentage even without the sign, so "0.5" means 0.005,
    // and -30 is limited to the clip amount's lower end.
    const Case cases[] = {
        {GAIN, u"12 dB", kResultOk, 0.75},
        {GAIN, u" 12 dB ", kResultOk, 0.75},
        {GAIN, u"abc", kResultFalse, 0},
        {GAIN, u"12dB", kResultFalse, 0},
        {GAIN, u"", kResultFalse, 0},
        {SOFTNESS, u"25 %", kResultOk, 0.25},
        {SOFTNESS, u"0.5", kResultOk, 0.005},
        {CLIP_AMOUNT, u"-30", kResultOk, 0.0},
        {GAIN, high_alone, kInvalidArgument, 0},
        {GAIN, low_alone, kInvalidArgument, 0},
        {UNKNOWN_ID, u"1", kInvalidArgument, 0},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        // Lies outside the normalized range, so a failed call that wrote to the result anyway
        // would be seen.
        ParamValue result = -1.0;
        EXPECT_EQ(plugin.controller->getParamValueByString(c.id, text.data(), result), c.result) << ascii(text.c_str());
        if (c.result == kResultOk) {
            // A tolerance is needed for values such as 0.005, which has no exact binary form.
            EXPECT_NEAR(result, c.value, 1e-6) << ascii(text.c_str());
        } else {
            EXPECT_EQ(result, -1.0) << ascii(text.c_str());
        }
    }
    ParamValue result = -1.0;
    EXPECT_EQ(plugin.controller->getParamValueByString(GAIN, nullptr, result), kInvalidArgument);
    EXPECT_EQ(result, -1.0);
    // Conversions set nothing.
    EXPECT_EQ(plugin.value(GAIN), 0.5);
    EXPECT_EQ(plugin.value(CLIP_AMOUNT), 1.0);
    EXPECT_EQ(plugin.value(SOFTNESS), 0.5);
}

TEST_F(Vst3Host, PlainAndNormalizedConversions) {
    struct Case {
        ParamID id;
        ParamValue normalized, plain;
    };
    // Gain is -24 + 48 * normalized, so 0.75 gives 12; clip amount is -24 + 24 * normalized, so
    // 0.5 gives -12. The plain value of softness is the fraction itself, though its text is a
    // percentage.
    const Case cases[] = {{GAIN, 0.75, 12.0},
                          {GAIN, 0.0, -24.0},
                          {CLIP_AMOUNT, 0.5, -12.0},
                          {SOFTNESS, 0.25, 0.25},
                          {CLIP_AMOUNT, 1.0, 0.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(plugin.controller->normalizedParamToPlain(c.id, c.normalized), c.plain) << c.id;
        EXPECT_DOUBLE_EQ(plugin.controller->plainParamToNormalized(c.id, c.plain), c.normalized) << c.id;
    }
    // Both directions clamp into the range.
    EXPECT_EQ(plugin.controller->normalizedParamToPlain(GAIN, 1.5), 24.0);
    EXPECT_EQ(plugin.controller->plainParamToNormalized(GAIN, -100.0), 0.0);
    // With an unknown id there is no range to convert or limit to, so the number comes back
    // unchanged, even 7.5, which is no valid normalized value.
    EXPECT_EQ(plugin.controller->normalizedParamToPlain(UNKNOWN_ID, 0.3), 0.3);
    EXPECT_EQ(plugin.controller->plainParamToNormalized(UNKNOWN_ID, 7.5), 7.5);
}

TEST_F(Vst3Host, NoUnitsProgramsOrMidiMappings) {
    auto* units = query<IUnitInfo>(plugin.component);
    auto* midi = query<IMidiMapping>(plugin.component);
    ASSERT_TRUE(units && midi);
    // No units are listed, yet the selected unit is still the root, the same id that ParameterInfo
    // reports for the parameters.
    EXPECT_EQ(units->getUnitCount(), 0);
    UnitInfo unit{};
    EXPECT_EQ(units->getUnitInfo(0, unit), kInvalidArgument);
    EXPECT_EQ(units->getProgramListCount(), 0);
    ProgramListInfo list{};
    EXPECT_EQ(units->getProgramListInfo(0, list), kInvalidArgument);
    String128 name;
    EXPECT_EQ(units->getProgramName(0, 0, name), kInvalidArgument);
    EXPECT_EQ(units->getProgramInfo(0, 0, "name", name), kInvalidArgument);
    EXPECT_EQ(units->hasProgramPitchNames(0, 0), kInvalidArgument);
    EXPECT_EQ(units->getProgramPitchName(0, 0, 60, name), kInvalidArgument);
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
    EXPECT_EQ(units->selectUnit(0), kResultFalse);
    UnitID owner = -7;
    EXPECT_EQ(units->getUnitByBus(kAudio, kInput, 0, 0, owner), kResultFalse);
    MemoryStream data;
    EXPECT_EQ(units->setUnitProgramData(0, 0, &data), kInvalidArgument);
    // A refused call must not hold on to the stream it was offered.
    EXPECT_EQ(data.refs(), 1u);

    // 129 is beyond the MIDI controller range of 0 to 127; VST3 uses it for pitch bend, so that is
    // covered as well as two ordinary controllers.
    for (const CtrlNumber cc : {CtrlNumber{1}, CtrlNumber{7}, CtrlNumber{129}}) {
        ParamID id = kNoParamId;
        EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, cc, id), kResultFalse) << cc;
    }
    units->release();
    midi->release();
}

TEST_F(Vst3Host, SetParamNormalizedOnlyWhileNotProcessing) {
    ComponentHandler handler;
    ASSERT_EQ(plugin.controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(plugin.controller->setParamNormalized(GAIN, 0.75), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 0.75);
    EXPECT_EQ(plugin.controller->setParamNormalized(GAIN, 0.75), kResultOk);  // unchanged is still fine
    EXPECT_EQ(plugin.controller->setParamNormalized(GAIN, 1.5), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 1.0);
    EXPECT_EQ(plugin.controller->setParamNormalized(UNKNOWN_ID, 0.5), kInvalidArgument);

    ASSERT_TRUE(plugin.start());
    // While processing, the call reports success but the value stays put: from here on, changes
    // arrive through process. A host may call this to update its display, so an error would be
    // misleading.
    EXPECT_EQ(plugin.controller->setParamNormalized(GAIN, 0.25), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 1.0);

    ParameterChanges changes;
    changes.add(GAIN, 0, 0.25);
    StereoBlock block(64, 0.1f);
    EXPECT_EQ(plugin.process(block, &changes), kResultOk);
    // The reported value is the target, not the point the ramp has reached; 64 frames are only
    // part of the 480 it takes.
    EXPECT_EQ(plugin.value(GAIN), 0.25);

    ASSERT_EQ(plugin.processor->setProcessing(0), kResultOk);
    // Processing was stopped by hand, so the flag is cleared to keep the destructor from stopping
    // it a second time.
    plugin.processing = false;
    EXPECT_EQ(plugin.controller->setParamNormalized(GAIN, 0.5), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 0.5);
    // Host-side changes are never echoed back to the host.
    EXPECT_TRUE(handler.calls.empty());
    // The handler is a local and dies before the fixture's plug-in does, so the plug-in has to
    // give up its pointer here.
    EXPECT_EQ(plugin.controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(handler.refs(), 1u);
}

TEST_F(Vst3Host, SetComponentHandlerSwapsReferences) {
    ComponentHandler first, second;
    EXPECT_EQ(plugin.controller->setComponentHandler(&first), kResultOk);
    EXPECT_EQ(first.refs(), 2u);
    // Replacing a handler must release the old one at once, not at teardown.
    EXPECT_EQ(plugin.controller->setComponentHandler(&second), kResultOk);
    EXPECT_EQ(first.refs(), 1u);
    EXPECT_EQ(second.refs(), 2u);
    // Setting the same handler again must leave the count as it is; one reference too many would
    // leak the handler and one too few would free it while in use.
    EXPECT_EQ(plugin.controller->setComponentHandler(&second), kResultOk);
    EXPECT_EQ(second.refs(), 2u);
    EXPECT_EQ(plugin.controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(second.refs(), 1u);
}

// --- processing ----------------------------------------------------------

TEST_F(Vst3Host, ProcessBeforeActivationFails) {
    StereoBlock block(64, 0.5f);
    // The input is 0.5, so a zero in the output shows that a refused call did not pass the signal
    // through.
    EXPECT_NE(plugin.process(block), kResultOk);
    EXPECT_EQ(block.out_left[0], 0.0f);
    ProcessSetup setup = realtime_setup();
    ASSERT_EQ(plugin.processor->setupProcessing(setup), kResultOk);
    // setupProcessing alone is not enough; the component has not been activated.
    EXPECT_NE(plugin.process(block), kResultOk);
    EXPECT_EQ(block.out_left[0], 0.0f);
    EXPECT_EQ(block.out_right[63], 0.0f);
}

TEST_F(Vst3Host, ProcessesDefaultsInAndOutOfPlace) {
    ASSERT_TRUE(plugin.start());
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    // With 0 dB gain and clip level and softness 0.5, the results equal an even mix of a hard clip
    // and tanh. For 2.0 that is (1 + 0.96403) / 2 = 0.98201, and for 0.5 it is (0.5 + 0.46212) / 2
    // = 0.48106.
    for (const auto& [input, output] : {std::pair{0.5f, 0.48106f}, std::pair{2.0f, 0.98201f}}) {
        StereoBlock block(32, input);
        block.data.processContext = &context;
        ASSERT_EQ(plugin.process(block), kResultOk);
        EXPECT_NEAR(block.out_left[0], output, 1e-5f);
        EXPECT_NEAR(block.out_right[31], output, 1e-5f);
        EXPECT_EQ(block.in_left[0], input);  // the input is copied, not overwritten
    }

    StereoBlock in_place(16, 2.0f);
    // The output now points at the input buffers, so the results are read from in_left and
    // in_right.
    in_place.output.channelBuffers32 = in_place.inputs;
    ASSERT_EQ(plugin.process(in_place), kResultOk);
    EXPECT_NEAR(in_place.in_left[5], 0.98201f, 1e-5f);
    EXPECT_NEAR(in_place.in_right[15], 0.98201f, 1e-5f);

    StereoBlock no_input(16, 1.0f);
    no_input.data.numInputs = 0;
    no_input.data.inputs = nullptr;
    // Filled with a value that is neither silence nor the input, so the zeros below must have been
    // written by the plug-in.
    no_input.out_left.assign(16, 5.0f);
    no_input.out_right.assign(16, 5.0f);
    ASSERT_EQ(plugin.process(no_input), kResultOk);
    EXPECT_EQ(no_input.out_left[3], 0.0f);
    EXPECT_EQ(no_input.out_right[15], 0.0f);
}

// A single gain point starts its ramp at its own frame; offsets beyond the
// block and negative ones land on the last frame.
TEST(Vst3Process, APointTakesEffectAtItsFrame) {
    struct Case {
        int32 offset;
        std::size_t frame;
    };
    // 511 is the last frame of the block and 512 the first beyond it. INT_MIN guards against
    // arithmetic on the offset that would overflow.
    const Case cases[] = {{0, 0}, {100, 100}, {511, 511}, {512, 511}, {600, 511}, {-1, 511}, {INT_MIN, 511}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // Every case needs a new instance, because the gain left by one case would change the
        // starting level of the next. That is why this test does without the fixture.
        Instance instance;
        ASSERT_TRUE(instance.ok());
        instance.make_hard();
        ASSERT_TRUE(instance.start());
        ParameterChanges changes;
        changes.add(GAIN, c.offset, 0.75);
        StereoBlock block(512, 0.1f);
        ASSERT_EQ(instance.process(block, &changes), kResultOk);
        // Before the point the gain is exactly 0 dB and the hard clip leaves 0.1 alone, so the
        // samples must match bit for bit.
        for (std::size_t i = 0; i < c.frame; ++i) ASSERT_EQ(block.out_left[i], 0.1f) << i;
        // The ramp covers 12 dB in 480 frames, 0.025 dB each, and its first step already applies
        // at the point's own frame: 0.1 becomes about 0.10029.
        EXPECT_NEAR(block.out_left[c.frame], 0.1f * gain_factor(0.025f), 1e-7f);
        EXPECT_NEAR(block.out_right[c.frame], 0.1f * gain_factor(0.025f), 1e-7f);
        EXPECT_EQ(instance.value(GAIN), 0.75);
    }
}

// Points at 0, 256 and 600 (the last frame): each bends the 480-sample ramp
// exactly at its frame.
TEST_F(Vst3Host, PointsBendTheRampAtTheirFrames) {
    plugin.make_hard();
    ASSERT_TRUE(plugin.start());
    ParameterChanges changes;
    changes.add(GAIN, 0, 0.75);    // towards +12 dB: 0.025 dB per frame
    changes.add(GAIN, 256, 0.5);   // back towards 0 dB from 6.4 dB
    changes.add(GAIN, 600, 0.75);  // towards +12 dB again from 3 dB
    StereoBlock block(512, 0.1f);
    ASSERT_EQ(plugin.process(block, &changes), kResultOk);
    const auto& out = block.out_left;
    EXPECT_NEAR(out[0], 0.1f * gain_factor(0.025f), 1e-6f);
    // Frame 255 is the 256th step of 0.025 dB, which makes 6.4 dB. The wider tolerance leaves room
    // for rounding that builds up along the ramp.
    EXPECT_NEAR(out[255], 0.1f * gain_factor(6.4f), 2e-5f);
    // A new point starts a full 480-frame ramp from the level reached, so the step is now 6.4 /
    // 480, about 0.0133 dB downwards.
    EXPECT_NEAR(out[256], 0.1f * gain_factor(6.4f - 6.4f / 480.0f), 2e-5f);
    // Frames 256 to 510 are 255 steps down: 6.4 * (1 - 255 / 480) = 3.0 dB. From there the last
    // frame takes one step of 9 / 480 towards 12 dB.
    EXPECT_NEAR(out[510], 0.1f * gain_factor(3.0f), 2e-5f);
    EXPECT_NEAR(out[511], 0.1f * gain_factor(3.0f + 9.0f / 480.0f), 2e-5f);
    // The slope checks catch a jump or a stall between the few frames whose levels are compared.
    for (std::size_t i = 1; i < 256; ++i) ASSERT_GT(out[i], out[i - 1]) << i;
    for (std::size_t i = 256; i < 511; ++i) ASSERT_LT(out[i], out[i - 1]) << i;
    EXPECT_GT(out[511], out[510]);
    EXPECT_EQ(block.out_right, block.out_left);
    EXPECT_EQ(plugin.value(GAIN), 0.75);
}

// Points are applied by time whatever the order a queue gives them in; at
// equal times, the later point wins.
TEST_F(Vst3Host, PointsApplyInTimeOrder) {
    plugin.make_hard();
    ASSERT_TRUE(plugin.start());
    ParameterChanges changes;
    // Added later point first. Applied in that order, the gain would end at 0.25 instead of 0.75.
    changes.add(GAIN, 300, 0.75);
    changes.add(GAIN, 100, 0.25);
    changes.add(CLIP_AMOUNT, 10, 0.5);
    // Same frame as the point before, so the order of adding decides and 0.0 remains, a threshold
    // of -24 dB or about 0.063. The input at +12 dB would reach only about 0.04, so clipping does
    // not disturb the gain checks.
    changes.add(CLIP_AMOUNT, 10, 0.0);
    StereoBlock block(512, 0.01f);  // far below every threshold
    ASSERT_EQ(plugin.process(block, &changes), kResultOk);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(block.out_left[i], 0.01f) << i;
    EXPECT_LT(block.out_left[100], 0.01f);
    EXPECT_LT(block.out_left[299], block.out_left[298]);
    EXPECT_GT(block.out_left[300], block.out_left[299]);
    EXPECT_EQ(plugin.value(GAIN), 0.75);
    EXPECT_EQ(plugin.value(CLIP_AMOUNT), 0.0);
}

TEST_F(Vst3Host, EmptyBlocksOnlyApplyChanges) {
    plugin.make_hard();
    ASSERT_TRUE(plugin.start());
    ParameterChanges changes;
    changes.add(GAIN, 0, 0.75);
    // Zero frames: hosts send such blocks to deliver parameter changes when there is no audio to
    // compute.
    StereoBlock empty(0, 0.1f);
    EXPECT_EQ(plugin.process(empty, &changes), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 0.75);
    // The ramp has not advanced: the next block starts on its first step.
    StereoBlock next(8, 0.1f);
    ASSERT_EQ(plugin.process(next), kResultOk);
    EXPECT_NEAR(next.out_left[0], 0.1f * gain_factor(0.025f), 1e-7f);

    ParameterChanges more;
    more.add(SOFTNESS, 3, 0.5);
    StereoBlock no_buffers(64, 0.1f);
    // The block still claims 64 frames but has no buses at all. The change must be applied without
    // touching a buffer.
    no_buffers.data.numInputs = no_buffers.data.numOutputs = 0;
    no_buffers.data.inputs = no_buffers.data.outputs = nullptr;
    EXPECT_EQ(plugin.process(no_buffers, &more), kResultOk);
    EXPECT_EQ(plugin.value(SOFTNESS), 0.5);
}

// --- state ----------------------------------------------------------------

TEST_F(Vst3Host, DefaultStateIsByteExact) {
    // Checks the test's own literal first, so a slip made while editing it is not mistaken for a
    // change in the plug-in's output.
    ASSERT_EQ(DEFAULT_STATE.size(), 172u);
    EXPECT_EQ(plugin.save(), DEFAULT_STATE);
}

TEST_F(Vst3Host, StateRoundTripsIntoAnotherInstance) {
    ASSERT_EQ(plugin.controller->setParamNormalized(GAIN, 0.375), kResultOk);
    ASSERT_EQ(plugin.controller->setParamNormalized(CLIP_AMOUNT, 0.5), kResultOk);
    // Unlike 0.375 and 0.5, 0.2 has no exact binary form. The state holds 32-bit values, so it
    // returns only to float precision and is compared as a float below.
    ASSERT_EQ(plugin.controller->setParamNormalized(SOFTNESS, 0.2), kResultOk);
    const std::string saved = plugin.save();
    EXPECT_NE(saved.find(R"("gain":{"f32":-6.0})"), std::string::npos) << saved;

    Instance other;
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other.load(saved), kResultOk);
    EXPECT_EQ(other.value(GAIN), 0.375);
    EXPECT_EQ(other.value(CLIP_AMOUNT), 0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(other.value(SOFTNESS)), 0.2f);
    // Saving again must give the same bytes; a state that drifted with each save and load would
    // fail here.
    EXPECT_EQ(other.save(), saved);
}

TEST_F(Vst3Host, StateIsReadFromTheStreamPositionToItsEnd) {
    // Five bytes of other data stand before the position. Reading from 0 would hit them and reject
    // the document.
    MemoryStream stream("xxxxx" + std::string(QUIET_STATE), 5);
    EXPECT_EQ(plugin.load(stream), kResultOk);
    EXPECT_EQ(plugin.value(GAIN), 0.375);
    EXPECT_EQ(plugin.value(SOFTNESS), 0.5);

    MemoryStream trailing(std::string(DEFAULT_STATE) + "garbage");
    EXPECT_EQ(plugin.load(trailing), kResultFalse);
    // Had the document before the extra bytes been applied, the gain would be back at its default
    // of 0.5.
    EXPECT_EQ(plugin.value(GAIN), 0.375);
}

TEST_F(Vst3Host, AcceptedDocuments) {
    struct Case {
        std::string_view json;
        ParamValue gain;
    };
    // One instance takes the cases in turn, so their order matters. The array form lists version,
    // params and fields by position. 30 dB is limited to 24 and gives 1.0, and the last case
    // expects that 1.0 because its value is skipped.
    const Case cases[] = {
        {QUIET_STATE, 0.375},
        {R"(["0.0.2",{"gain":{"f32":-12.0}},{}])", 0.25},
        {" {\"params\":{\"gain\":{\"f32\":12}},\"fields\":{}}\n", 0.75},
        {R"({"params":{"gain":{"f32":30.0},"other":{"f32":1.0}},"fields":{"x":"y"},"extra":[1]})", 1.0},
        {R"({"params":{"gain":{"i32":3}},"fields":{}})", 1.0},  // wrong kind: gain stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plugin.load(c.json), kResultOk) << c.json;
        EXPECT_EQ(plugin.value(GAIN), c.gain) << c.json;
        // No case names softness, so it keeps its value: a parameter missing from a document is
        // left alone.
        EXPECT_EQ(plugin.value(SOFTNESS), 0.5) << c.json;
    }
}

TEST_F(Vst3Host, BrokenStatesFailAndChangeNothing) {
    // 0.25 differs from both the default 0.5 and the 0.375 in the documents, so a reset and a
    // partly applied load would each be noticed.
    ASSERT_EQ(plugin.controller->setParamNormalized(GAIN, 0.25), kResultOk);
    const std::string good(QUIET_STATE);
    // Among them are a document missing its last brace, one without "fields", one with "params"
    // twice, and one with a value kind, f64, that is not accepted at all, whereas a mismatched i32
    // is merely skipped.
    const std::string documents[] = {
        "",
        "garbage",
        good.substr(0, good.size() - 1),
        good + "x",
        R"({"params":{"gain":{"f32":-6.0}}})",
        R"({"params":{"gain":{"f32":null}},"fields":{}})",
        R"({"params":{"gain":{"f32":-6.0}},"params":{},"fields":{}})",
        R"({"params":{"gain":{"f64":-6.0}},"fields":{}})",
    };
    for (const auto& bytes : documents) EXPECT_EQ(plugin.load(bytes), kResultFalse) << bytes;

    // The document in these three streams is good, so each failure comes from the stream: no
    // position, no seeking, or reads limited to 16 bytes.
    MemoryStream no_tell(good);
    no_tell.fail_tell = true;
    MemoryStream no_seek(good);
    no_seek.fail_seek = true;
    MemoryStream short_reads(good);
    short_reads.max_read = 16;
    for (MemoryStream* stream : {&no_tell, &no_seek, &short_reads}) EXPECT_EQ(plugin.load(*stream), kResultFalse);

    // Checked after all the failures together: a load is applied completely or not at all.
    EXPECT_EQ(plugin.value(GAIN), 0.25);
    EXPECT_EQ(plugin.value(SOFTNESS), 0.5);
}

TEST_F(Vst3Host, NullStreamsAreInvalid) {
    EXPECT_EQ(plugin.component->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin.component->setState(nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, ControllerStateCallsDoNothing) {
    MemoryStream component_state{std::string(QUIET_STATE)};
    // Component and controller are one object, so its state travels through the component alone.
    // The stream holds a gain of -6 dB, and the value staying at 0.5 shows that it was not
    // applied.
    EXPECT_EQ(plugin.controller->setComponentState(&component_state), kResultOk);
    MemoryStream controller_state{std::string(QUIET_STATE)};
    EXPECT_EQ(plugin.controller->setState(&controller_state), kResultOk);
    MemoryStream written;
    EXPECT_EQ(plugin.controller->getState(&written), kResultOk);
    // The controller has nothing of its own to save and still reports success.
    EXPECT_EQ(written.bytes, "");
    EXPECT_EQ(plugin.value(GAIN), 0.5);
    for (const MemoryStream* stream : {&component_state, &controller_state, &written}) EXPECT_EQ(stream->refs(), 1u);
}

TEST_F(Vst3Host, LoadWhileActiveTakesEffectWithoutRamp) {
    std::string loud;
    {
        // The source lives in an inner scope, so it is torn down and its references checked before
        // the loading instance starts.
        Instance source;
        ASSERT_TRUE(source.ok());
        // The saved state includes softness. Without this the load would bring 0.5 back and the
        // exact comparison at the end would fail.
        source.make_hard();
        ASSERT_EQ(source.controller->setParamNormalized(GAIN, 0.75), kResultOk);
        loud = source.save();
    }
    plugin.make_hard();
    ASSERT_TRUE(plugin.start());
    StereoBlock before(64, 0.1f);
    ASSERT_EQ(plugin.process(before), kResultOk);
    EXPECT_EQ(before.out_left[63], 0.1f);

    // Loaded between two process calls while the plug-in is active and processing, when
    // setParamNormalized would have no effect.
    ASSERT_EQ(plugin.load(loud), kResultOk);
    StereoBlock after(8, 0.1f);
    ASSERT_EQ(plugin.process(after), kResultOk);
    // The very first frame is at the full 12 dB, about 0.398 and still below the clip level of 1.
    // A ramp would have begun near 0.1003.
    EXPECT_EQ(after.out_left[0], 0.1f * gain_factor(12.0f));
    EXPECT_EQ(plugin.value(GAIN), 0.75);
}

}  // namespace
