// Operator codes of the content interpreter, looked up by operator atom.
#pragma once

#include <string>

class PDFTokenList;

enum PDFParseOp : unsigned char {
    kOpUnknown = 0,
    kOp_m,
    kOp_l,
    kOp_c,
    kOp_v,
    kOp_y,
    kOp_h,
    kOp_re,
    kOp_f,
    kOp_F,
    kOp_fStar,
    kOp_S,
    kOp_s,
    kOp_B,
    kOp_b,
    kOp_BStar,
    kOp_bStar,
    kOp_n,
    kOp_W,
    kOp_WStar,
    kOp_k,
    kOp_K,
    kOp_g,
    kOp_G,
    kOp_rg,
    kOp_RG,
    kOp_cs,
    kOp_CS,
    kOp_sc,
    kOp_scn,
    kOp_SC,
    kOp_SCN,
    kOp_ri,
    kOp_sh,
    kOp_j,
    kOp_J,
    kOp_w,
    kOp_M,
    kOp_i,
    kOp_d,
    kOp_gs,
    kOp_Tf,
    kOp_Tc,
    kOp_Tw,
    kOp_TL,
    kOp_Ts,
    kOp_Tz,
    kOp_Tr,
    kOp_BMC,
    kOp_BDC,
    kOp_EMC,
    kOp_MP,
    kOp_DP,
    kOp_BX,
    kOp_EX,
    kOp_ET,
    kOp_Td,
    kOp_TD,
    kOp_Tm,
    kOp_TStar,
    kOp_Tj,
    kOp_Quote,
    kOp_DoubleQuote,
    kOp_TJ,
    kOp_cm,
    kOp_q,
    kOp_Q,
    kOp_BT,
    kOp_BI,
    kOp_Do,
    kOp_d0,
    kOp_d1,
    kOp_PS,
    kOpCount
};

// The operator texts in code order (index 0 unused).
extern const char* const kPDFParseOpNames[kOpCount];


// The operator on top of list with its operands as a refusal cites them, on one line ending in
// a blank, at most some 200 bytes: where a token does not fit, 150 bytes of what did, "... "
// and the operator (its first 40 characters), so that the operator is always named.
std::string pdfCitedOperator(const PDFTokenList& list);
