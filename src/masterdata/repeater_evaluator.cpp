/*
 * Judges one finished attempt from the wrapper's error state and the attempt's number, pausing
 * before it allows another. It sets no limit on attempts, so the calling loop has to.
 */
#include "masterdata/repeater_evaluator.h"

#include "infra/dbg_client.h"
#include "masterdata/mds_settings.h"
#include "masterdata/soap_wrapper.h"

bool RepeaterEvaluator(SoapWrapper& soap, int result, const std::string& callText, int callCount,
                       MDSRepeat repeat) {
    if (result == 0)
        return false;
    // Without a "(" find gives npos and the whole text is kept.
    const std::string callPoint = callText.substr(0, callText.find('('));
    const MDS_SERVICE_ERROR error = soap.createErrorInfo();
    DBG_TRACE(DBG::LEVEL_WARNING, "RepeaterEvaluator",
              "RepeaterEvaluator: callPoint = '"
                  << DBG::narrow(callPoint) << "', result = " << result
                  << "', errorID = " << error.errorID << ", errorText = '"
                  << DBG::narrow(error.errorText) << "', errorLevel = '" << DBG::narrow(error.level)
                  << "', callCount = " << callCount);
    // On a repeat, 105 means an earlier attempt already took effect; on a first call it gets no
    // special treatment.
    if (callCount > 1 && error.errorID == 105)
        return false;
    if (repeat == MDSRepeat::WithoutConnection && error.errorID != 2)
        return false;
    MDSSettings::clock().sleep(100);
    return true;
}
