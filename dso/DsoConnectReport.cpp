/*
 * Puts VISA status codes into words and lays out finished connect attempts as a table of VISA
 * calls. It contacts no instrument: the rows are rebuilt from what each record holds, namely its
 * status, resource, identity and whether it came from a search. One constant name table serves
 * both the lookup and callers that want the full list. Success or failure is decided by the sign
 * of the status, as VISA errors are negative and its warnings positive.
 */
#include "dso/DsoConnectReport.h"

namespace DsoStackV2 {

namespace {

// The completion codes (success, then warnings) and the error codes of the
// VISA standard, in ascending order within each kind.
const VisaStatusName kStatusNames[] = {
    {0, "VI_SUCCESS"},
    {qint32(0x3FFF0002u), "VI_SUCCESS_EVENT_EN"},
    {qint32(0x3FFF0003u), "VI_SUCCESS_EVENT_DIS"},
    {qint32(0x3FFF0004u), "VI_SUCCESS_QUEUE_EMPTY"},
    {qint32(0x3FFF0005u), "VI_SUCCESS_TERM_CHAR"},
    {qint32(0x3FFF0006u), "VI_SUCCESS_MAX_CNT"},
    {qint32(0x3FFF000Cu), "VI_WARN_QUEUE_OVERFLOW"},
    {qint32(0x3FFF0077u), "VI_WARN_CONFIG_NLOADED"},
    {qint32(0x3FFF007Du), "VI_SUCCESS_DEV_NPRESENT"},
    {qint32(0x3FFF007Eu), "VI_SUCCESS_TRIG_MAPPED"},
    {qint32(0x3FFF0080u), "VI_SUCCESS_QUEUE_NEMPTY"},
    {qint32(0x3FFF0082u), "VI_WARN_NULL_OBJECT"},
    {qint32(0x3FFF0084u), "VI_WARN_NSUP_ATTR_STATE"},
    {qint32(0x3FFF0085u), "VI_WARN_UNKNOWN_STATUS"},
    {qint32(0x3FFF0088u), "VI_WARN_NSUP_BUF"},
    {qint32(0x3FFF0098u), "VI_SUCCESS_NCHAIN"},
    {qint32(0x3FFF0099u), "VI_SUCCESS_NESTED_SHARED"},
    {qint32(0x3FFF009Au), "VI_SUCCESS_NESTED_EXCLUSIVE"},
    {qint32(0x3FFF009Bu), "VI_SUCCESS_SYNC"},
    {qint32(0x3FFF00A9u), "VI_WARN_EXT_FUNC_NIMPL"},
    {qint32(0xBFFF0000u), "VI_ERROR_SYSTEM_ERROR"},
    {qint32(0xBFFF000Eu), "VI_ERROR_INV_OBJECT"},
    {qint32(0xBFFF000Fu), "VI_ERROR_RSRC_LOCKED"},
    {qint32(0xBFFF0010u), "VI_ERROR_INV_EXPR"},
    {qint32(0xBFFF0011u), "VI_ERROR_RSRC_NFOUND"},
    {qint32(0xBFFF0012u), "VI_ERROR_INV_RSRC_NAME"},
    {qint32(0xBFFF0013u), "VI_ERROR_INV_ACC_MODE"},
    {qint32(0xBFFF0015u), "VI_ERROR_TMO"},
    {qint32(0xBFFF0016u), "VI_ERROR_CLOSING_FAILED"},
    {qint32(0xBFFF001Bu), "VI_ERROR_INV_DEGREE"},
    {qint32(0xBFFF001Cu), "VI_ERROR_INV_JOB_ID"},
    {qint32(0xBFFF001Du), "VI_ERROR_NSUP_ATTR"},
    {qint32(0xBFFF001Eu), "VI_ERROR_NSUP_ATTR_STATE"},
    {qint32(0xBFFF001Fu), "VI_ERROR_ATTR_READONLY"},
    {qint32(0xBFFF0020u), "VI_ERROR_INV_LOCK_TYPE"},
    {qint32(0xBFFF0021u), "VI_ERROR_INV_ACCESS_KEY"},
    {qint32(0xBFFF0026u), "VI_ERROR_INV_EVENT"},
    {qint32(0xBFFF0027u), "VI_ERROR_INV_MECH"},
    {qint32(0xBFFF0028u), "VI_ERROR_HNDLR_NINSTALLED"},
    {qint32(0xBFFF0029u), "VI_ERROR_INV_HNDLR_REF"},
    {qint32(0xBFFF002Au), "VI_ERROR_INV_CONTEXT"},
    {qint32(0xBFFF002Du), "VI_ERROR_QUEUE_OVERFLOW"},
    {qint32(0xBFFF002Fu), "VI_ERROR_NENABLED"},
    {qint32(0xBFFF0030u), "VI_ERROR_ABORT"},
    {qint32(0xBFFF0034u), "VI_ERROR_RAW_WR_PROT_VIOL"},
    {qint32(0xBFFF0035u), "VI_ERROR_RAW_RD_PROT_VIOL"},
    {qint32(0xBFFF0036u), "VI_ERROR_OUTP_PROT_VIOL"},
    {qint32(0xBFFF0037u), "VI_ERROR_INP_PROT_VIOL"},
    {qint32(0xBFFF0038u), "VI_ERROR_BERR"},
    {qint32(0xBFFF0039u), "VI_ERROR_IN_PROGRESS"},
    {qint32(0xBFFF003Au), "VI_ERROR_INV_SETUP"},
    {qint32(0xBFFF003Bu), "VI_ERROR_QUEUE_ERROR"},
    {qint32(0xBFFF003Cu), "VI_ERROR_ALLOC"},
    {qint32(0xBFFF003Du), "VI_ERROR_INV_MASK"},
    {qint32(0xBFFF003Eu), "VI_ERROR_IO"},
    {qint32(0xBFFF003Fu), "VI_ERROR_INV_FMT"},
    {qint32(0xBFFF0041u), "VI_ERROR_NSUP_FMT"},
    {qint32(0xBFFF0042u), "VI_ERROR_LINE_IN_USE"},
    {qint32(0xBFFF0046u), "VI_ERROR_NSUP_MODE"},
    {qint32(0xBFFF004Au), "VI_ERROR_SRQ_NOCCURRED"},
    {qint32(0xBFFF004Eu), "VI_ERROR_INV_SPACE"},
    {qint32(0xBFFF0051u), "VI_ERROR_INV_OFFSET"},
    {qint32(0xBFFF0052u), "VI_ERROR_INV_WIDTH"},
    {qint32(0xBFFF0054u), "VI_ERROR_NSUP_OFFSET"},
    {qint32(0xBFFF0055u), "VI_ERROR_NSUP_VAR_WIDTH"},
    {qint32(0xBFFF0057u), "VI_ERROR_WINDOW_NMAPPED"},
    {qint32(0xBFFF0059u), "VI_ERROR_RESP_PENDING"},
    {qint32(0xBFFF005Fu), "VI_ERROR_NLISTENERS"},
    {qint32(0xBFFF0060u), "VI_ERROR_NCIC"},
    {qint32(0xBFFF0061u), "VI_ERROR_NSYS_CNTLR"},
    {qint32(0xBFFF0067u), "VI_ERROR_NSUP_OPER"},
    {qint32(0xBFFF0068u), "VI_ERROR_INTR_PENDING"},
    {qint32(0xBFFF006Au), "VI_ERROR_ASRL_PARITY"},
    {qint32(0xBFFF006Bu), "VI_ERROR_ASRL_FRAMING"},
    {qint32(0xBFFF006Cu), "VI_ERROR_ASRL_OVERRUN"},
    {qint32(0xBFFF006Eu), "VI_ERROR_TRIG_NMAPPED"},
    {qint32(0xBFFF0070u), "VI_ERROR_NSUP_ALIGN_OFFSET"},
    {qint32(0xBFFF0071u), "VI_ERROR_USER_BUF"},
    {qint32(0xBFFF0072u), "VI_ERROR_RSRC_BUSY"},
    {qint32(0xBFFF0076u), "VI_ERROR_NSUP_WIDTH"},
    {qint32(0xBFFF0078u), "VI_ERROR_INV_PARAMETER"},
    {qint32(0xBFFF0079u), "VI_ERROR_INV_PROT"},
    {qint32(0xBFFF007Bu), "VI_ERROR_INV_SIZE"},
    {qint32(0xBFFF0080u), "VI_ERROR_WINDOW_MAPPED"},
    {qint32(0xBFFF0081u), "VI_ERROR_NIMPL_OPER"},
    {qint32(0xBFFF0083u), "VI_ERROR_INV_LENGTH"},
    {qint32(0xBFFF0091u), "VI_ERROR_INV_MODE"},
    {qint32(0xBFFF009Cu), "VI_ERROR_SESN_NLOCKED"},
    {qint32(0xBFFF009Du), "VI_ERROR_MEM_NSHARED"},
    {qint32(0xBFFF009Eu), "VI_ERROR_LIBRARY_NFOUND"},
    {qint32(0xBFFF009Fu), "VI_ERROR_NSUP_INTR"},
    {qint32(0xBFFF00A0u), "VI_ERROR_INV_LINE"},
    {qint32(0xBFFF00A1u), "VI_ERROR_FILE_ACCESS"},
    {qint32(0xBFFF00A2u), "VI_ERROR_FILE_IO"},
    {qint32(0xBFFF00A3u), "VI_ERROR_NSUP_LINE"},
    {qint32(0xBFFF00A4u), "VI_ERROR_NSUP_MECH"},
    {qint32(0xBFFF00A5u), "VI_ERROR_INTF_NUM_NCONFIG"},
    {qint32(0xBFFF00A6u), "VI_ERROR_CONN_LOST"},
    {qint32(0xBFFF00A7u), "VI_ERROR_MACHINE_NAVAIL"},
    {qint32(0xBFFF00A8u), "VI_ERROR_NPERMISSION"},
    {kStatusNotSupportedDevice, "NOT_SUPPORTED_DEVICE"},
};

} // namespace

// Hands out the table itself, not a copy. It lives as long as the program and must not be freed.
// No end marker closes it, so a caller that walks it needs the count; passing null for count is
// allowed.
const VisaStatusName *visaStatusNames(int *count)
{
    if (count)
        *count = int(sizeof(kStatusNames) / sizeof(kStatusNames[0]));
    return kStatusNames;
}

// Searches the table from the start, which is cheap enough for a report. The codes are compared as
// signed values, so 0xBFFF0015 is held and matched as -1073807339.
QString visaStatusText(qint32 status)
{
    for (const VisaStatusName &s : kStatusNames) {
        if (s.code == status)
            return QString::fromLatin1(s.name);
    }
    // A code without a name is shown as eight lower-case hex digits with no prefix, for example
    // "bfff1234". The cast to unsigned prints the 32-bit pattern instead of a negative number, and
    // zero padding keeps short codes at the same width.
    return QStringLiteral("%1").arg(quint32(status), 8, 16, QLatin1Char('0'));
}

// Adds rows record by record, in the order of the list. A successful record gives three rows, or
// four if it came from a search; a failed one gives a single row. An empty list leaves the report
// as it was constructed.
ConnectReport buildConnectReport(const QList<StackConnectRecord> &records)
{
    ConnectReport report;
    for (const StackConnectRecord &r : records) {
        struct Step {
            const char *call;
            QString command;
            QString success;
        };
        // The steps are listed as if all had succeeded, each with its success text; the loop below
        // then decides how many of them become rows.
        QList<Step> steps;
        // Only a device found by a search has this row. Its result is the resource that was found,
        // which is also what the viOpen row then shows as its command.
        if (r.fromSearch)
            steps << Step{"viFindRsrc", QStringLiteral("USB?*INSTR\n"), r.resource};
        steps << Step{"viOpen", r.resource, QStringLiteral("VI_SUCCESS")};
        steps << Step{"viWrite", QStringLiteral("*idn?\n"), QStringLiteral("VI_SUCCESS")};
        // A read sends nothing, so the command is empty and the result shows the identity reply.
        steps << Step{"viRead", QString(), r.identity};
        for (int i = 0; i < steps.size(); ++i) {
            ConnectReportRow row{QString::fromLatin1(steps[i].call), steps[i].command, steps[i].success};
            // Since the status does not change within the loop, a failed record always stops at
            // its first step: viFindRsrc if it came from a search, otherwise viOpen. A timeout on
            // a directly opened resource thus gives one viOpen row with "VI_ERROR_TMO". A positive
            // warning code does not come here and is laid out as a success.
            if (r.status < 0) {
                row.result = visaStatusText(r.status);
                // A search can come upon instruments that answer but are not supported; adding the
                // identity tells the reader which device was turned down.
                if (r.fromSearch && r.status == kStatusNotSupportedDevice)
                    row.result += QStringLiteral(" (%1)").arg(r.identity);
                report.rows << row;
                break;
            }
            report.rows << row;
            // Reached only by a successful record, on its last row. The index counts rows of the
            // whole report, and a later success replaces it: a searched device fills rows 0 to 3
            // and selects 3, a direct one after it fills 4 to 6 and selects 6, and a failed one
            // then adds row 7 but leaves 6 selected.
            if (i == steps.size() - 1)
                report.selectedRow = report.rows.size() - 1;
        }
    }
    return report;
}

} // namespace DsoStackV2
