// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The controller facet: IEditController, IUnitInfo and IMidiMapping. Units,
// programs and MIDI mappings are not offered; parameters go to Vst3Plugin.
#include "host/vst3/vst3_plugin.h"

namespace vst3_glue {

// [any thread]
tresult PLUGIN_API ControllerFacet::queryInterface(const TUID requested, void** obj) {
    return plugin_.query_interface(requested, obj);
}
uint32 PLUGIN_API ControllerFacet::addRef() { return plugin_.add_ref(); }
uint32 PLUGIN_API ControllerFacet::release() { return plugin_.release(); }

// [main-thread]
tresult PLUGIN_API ControllerFacet::initialize(FUnknown* /*context*/) { return kResultOk; }
tresult PLUGIN_API ControllerFacet::terminate() { return kResultOk; }

// [main-thread] The component's own state calls already cover everything.
tresult PLUGIN_API ControllerFacet::setComponentState(IBStream* /*state*/) { return kResultOk; }
tresult PLUGIN_API ControllerFacet::setState(IBStream* /*state*/) { return kResultOk; }
tresult PLUGIN_API ControllerFacet::getState(IBStream* /*state*/) { return kResultOk; }

// [main-thread]
int32 PLUGIN_API ControllerFacet::getParameterCount() { return static_cast<int32>(PARAM_COUNT); }

// [main-thread]
tresult PLUGIN_API ControllerFacet::getParameterInfo(int32 index, ParameterInfo& info) {
    return plugin_.parameter_info(index, info);
}

// [main-thread]
tresult PLUGIN_API ControllerFacet::getParamStringByValue(ParamID id, ParamValue normalized, String128 string) {
    return plugin_.string_by_value(id, normalized, string);
}

// [main-thread]
tresult PLUGIN_API ControllerFacet::getParamValueByString(ParamID id, TChar* string, ParamValue& normalized) {
    return plugin_.value_by_string(id, string, normalized);
}

// [main-thread]
ParamValue PLUGIN_API ControllerFacet::normalizedParamToPlain(ParamID id, ParamValue normalized) {
    return plugin_.normalized_to_plain(id, normalized);
}

// [main-thread]
ParamValue PLUGIN_API ControllerFacet::plainParamToNormalized(ParamID id, ParamValue plain) {
    return plugin_.plain_to_normalized(id, plain);
}

// [main-thread]
ParamValue PLUGIN_API ControllerFacet::getParamNormalized(ParamID id) { return plugin_.param_normalized(id); }

// [main-thread]
tresult PLUGIN_API ControllerFacet::setParamNormalized(ParamID id, ParamValue value) {
    return plugin_.set_param_normalized(id, value);
}

// [main-thread]
tresult PLUGIN_API ControllerFacet::setComponentHandler(IComponentHandler* handler) {
    return plugin_.set_component_handler(handler);
}

// [main-thread]
IPlugView* PLUGIN_API ControllerFacet::createView(FIDString name) { return plugin_.create_view(name); }

// ---- IUnitInfo: no units, no programs -------------------------------------

int32 PLUGIN_API ControllerFacet::getUnitCount() { return 0; }
tresult PLUGIN_API ControllerFacet::getUnitInfo(int32 /*index*/, UnitInfo& /*info*/) { return kInvalidArgument; }
int32 PLUGIN_API ControllerFacet::getProgramListCount() { return 0; }
tresult PLUGIN_API ControllerFacet::getProgramListInfo(int32 /*index*/, ProgramListInfo& /*info*/) {
    return kInvalidArgument;
}
tresult PLUGIN_API ControllerFacet::getProgramName(ProgramListID /*list*/, int32 /*program*/, String128 /*name*/) {
    return kInvalidArgument;
}
tresult PLUGIN_API ControllerFacet::getProgramInfo(ProgramListID /*list*/, int32 /*program*/, CString /*attribute*/,
                                                   String128 /*value*/) {
    return kInvalidArgument;
}
tresult PLUGIN_API ControllerFacet::hasProgramPitchNames(ProgramListID /*list*/, int32 /*program*/) {
    return kInvalidArgument;
}
tresult PLUGIN_API ControllerFacet::getProgramPitchName(ProgramListID /*list*/, int32 /*program*/, int16 /*pitch*/,
                                                        String128 /*name*/) {
    return kInvalidArgument;
}
UnitID PLUGIN_API ControllerFacet::getSelectedUnit() { return kRootUnitId; }
tresult PLUGIN_API ControllerFacet::selectUnit(UnitID /*unit*/) { return kResultFalse; }
tresult PLUGIN_API ControllerFacet::getUnitByBus(MediaType /*type*/, BusDirection /*dir*/, int32 /*bus*/,
                                                 int32 /*channel*/, UnitID& /*unit*/) {
    return kResultFalse;
}
tresult PLUGIN_API ControllerFacet::setUnitProgramData(int32 /*list_or_unit*/, int32 /*program*/, IBStream* /*data*/) {
    return kInvalidArgument;
}

// ---- IMidiMapping: no controller drives a parameter ------------------------

tresult PLUGIN_API ControllerFacet::getMidiControllerAssignment(int32 /*bus*/, int16 /*channel*/,
                                                                CtrlNumber /*controller*/, ParamID& /*id*/) {
    return kResultFalse;
}

}  // namespace vst3_glue
