// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 7: the controller side. IEditController and the host's
// IComponentHandler, ParameterInfo with its flags, the restart flags, plus
// the optional controller extensions IMidiMapping and IUnitInfo with the
// UnitInfo / ProgramListInfo records.
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

// Declares the binary contract for the plug-in's parameter and editor side. A host reads parameter
// descriptions by index, then addresses parameters by ID, exchanging normalized values and
// converting them through the controller. Edits travel the other way, through the handler the host
// installs with setComponentHandler. MIDI mapping and units are separate interfaces derived
// straight from FUnknown, reached through queryInterface rather than by casting the controller.
// The checks at the end pin record layouts and interface shapes.
struct IPlugView;  // plug_view.h

// The largest 32-bit value is reserved as "no parameter", so no real parameter may use it as its
// ID.
inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;

inline constexpr UnitID kRootUnitId = 0;
// The root unit has no parent: its record carries id 0 and parentUnitId -1.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
// Equal in value to kNoProgramListId, but it stands in for a program index, not a list ID.
inline constexpr int32 kAllProgramInvalid = -1;

namespace ViewType {
inline constexpr char kEditor[] = "editor";  // the only name createView() gets
}  // namespace ViewType

// Arguments to IComponentHandler::restartComponent(), combinable.
enum RestartFlags : int32 {
    // Each flag is its own bit, so one call can report several changes: kParamValuesChanged |
    // kLatencyChanged is 4 | 8 = 12.
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,  // newer than 3.6.14; older hosts ignore it
};

// The packing applies to the three records up to VST3_RECORDS_END; a record added outside the pair
// would take whatever packing is in force there.
VST3_RECORDS_BEGIN

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,  // newer than 3.6.14; older hosts ignore it
        // The bit positions are fixed by the ABI and not contiguous: they jump from 4 to 15, so
        // new values must not simply be numbered on.
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    // Identifies the parameter in calls and saved automation, independently of its index, so it
    // has to stay the same between plug-in releases.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // With n = 3 there are four values, at normalized 0, 1/3, 2/3 and 1.
    int32 stepCount;  // 0: continuous, 1: toggle, n: n+1 discrete values
    // Normalized to 0..1, not in the parameter's plain units; plainParamToNormalized performs that
    // conversion.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    // kNoProgramListId when the unit has no program list; otherwise it matches the id of a
    // ProgramListInfo.
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

VST3_RECORDS_END

struct IComponentHandler : FUnknown {
    // An edit gesture is beginEdit, any number of performEdit calls, then endEdit, all with the
    // same ID. Hosts use the bracket to group the changes, for example when recording automation.
    virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
    virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;

    static constexpr Iid iid = make_tuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

protected:
    ~IComponentHandler() = default;
};

struct IEditController : IPluginBase {
    // Receives the state written by the component's getState, so the controller can bring its
    // parameter values in line. The setState and getState below carry the controller's own data
    // instead.
    virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
    virtual tresult PLUGIN_API setState(IBStream* state) = 0;
    virtual tresult PLUGIN_API getState(IBStream* state) = 0;

    virtual int32 PLUGIN_API getParameterCount() = 0;
    // Takes an index from 0 to getParameterCount() - 1, while the calls below take the ID reported
    // in the record.
    virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // An array parameter is really a pointer, so the compiler checks no size here; an
    // implementation must keep to 128 units, terminator included.
    virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;

    virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;

    static constexpr Iid iid = make_tuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

protected:
    ~IEditController() = default;
};

// Maps incoming MIDI CCs (and pitch bend / aftertouch pseudo-CCs) to
// parameters, since VST3 does not deliver CCs as events.
struct IMidiMapping : FUnknown {
    // The result code tells whether a mapping exists; the parameter is returned through id.
    virtual tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                           CtrlNumber midiControllerNumber, ParamID& id) = 0;

    static constexpr Iid iid = make_tuid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

protected:
    ~IMidiMapping() = default;
};

// Slots are called by position, so a class offering this interface must implement every method,
// even those it has no use for.
struct IUnitInfo : FUnknown {
    virtual int32 PLUGIN_API getUnitCount() = 0;
    virtual tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;

    virtual int32 PLUGIN_API getProgramListCount() = 0;
    virtual tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                              String128 attributeValue) = 0;
    virtual tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                   String128 name) = 0;

    virtual UnitID PLUGIN_API getSelectedUnit() = 0;
    virtual tresult PLUGIN_API selectUnit(UnitID unitId) = 0;
    virtual tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                            UnitID& unitId) = 0;
    // The first argument may be a program list ID or a unit ID, both of which are int32.
    virtual tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    static constexpr Iid iid = make_tuid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

protected:
    ~IUnitInfo() = default;
};

// --- layout pins -----------------------------------------------------------

static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
// The ID and three 256-byte strings end at 772, and stepCount fills the next four bytes. The
// double thus lands on 776, a multiple of 8, without padding.
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

static_assert(sizeof(UnitInfo) == 268 && alignof(UnitInfo) == 4);
static_assert(offsetof(UnitInfo, parentUnitId) == 4);
static_assert(offsetof(UnitInfo, name) == 8);
// Two 32-bit IDs and the 256-byte name: 4 + 4 + 256 = 264.
static_assert(offsetof(UnitInfo, programListId) == 264);

static_assert(sizeof(ProgramListInfo) == 264 && alignof(ProgramListInfo) == 4);
static_assert(offsetof(ProgramListInfo, name) == 4);
// Only one ID precedes the name here, so the count follows at 4 + 256 = 260.
static_assert(offsetof(ProgramListInfo, programCount) == 260);

static_assert(std::is_standard_layout_v<ParameterInfo> && std::is_trivially_copyable_v<ParameterInfo>);

static_assert(is_abi_interface_v<IComponentHandler>);
static_assert(is_abi_interface_v<IEditController>);
static_assert(is_abi_interface_v<IMidiMapping>);
static_assert(is_abi_interface_v<IUnitInfo>);

}  // namespace vst3
