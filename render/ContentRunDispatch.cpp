// The content interpreter's scanner, its operator table and the loop that
// hands each operator to the group that carries it out.
#include <algorithm>

#include "core/ContentLexer.h"
#include "platform/gdi/WindowMessages.h"
#include "render/ContentRun.h"
#include "render/PageDevice.h"

namespace velmo {

const std::unordered_map<std::string_view, TPDFRenderer::TContentRun::TOp>&
TPDFRenderer::TContentRun::OpTable() {
    static const std::unordered_map<std::string_view, TOp> T = {
        {"q", op_q},      {"Q", op_Q},       {"cm", op_cm},    {"w", op_w},      {"J", op_J},
        {"j", op_j},      {"M", op_M},       {"d", op_d},      {"ri", op_ri},    {"gs", op_gs},
        {"m", op_m},      {"l", op_l},       {"c", op_c},      {"v", op_v},      {"y", op_y},
        {"re", op_re},    {"h", op_h},       {"S", op_S},      {"s", op_s},      {"f", op_f},
        {"F", op_F},      {"f*", op_fstar},  {"B", op_B},      {"B*", op_Bstar}, {"b", op_b},
        {"b*", op_bstar}, {"n", op_n},       {"W", op_W},      {"W*", op_Wstar}, {"sh", op_sh},
        {"BT", op_BT},    {"ET", op_ET},     {"Tc", op_Tc},    {"Tw", op_Tw},    {"Tz", op_Tz},
        {"TL", op_TL},    {"Ts", op_Ts},     {"Tr", op_Tr},    {"Tf", op_Tf},    {"Td", op_Td},
        {"TD", op_TD},    {"Tm", op_Tm},     {"T*", op_Tstar}, {"Tj", op_Tj},    {"TJ", op_TJ},
        {"'", op_quote},  {"\"", op_dquote}, {"d1", op_d1},    {"CS", op_CS},    {"cs", op_cs},
        {"G", op_G},      {"RG", op_RG},     {"K", op_K},      {"g", op_g},      {"rg", op_rg},
        {"k", op_k},      {"SC", op_SC},     {"sc", op_sc},    {"SCN", op_SCN},  {"scn", op_scn},
        {"BI", op_BI},    {"Do", op_Do},     {"BMC", op_BMC},  {"BDC", op_BDC},  {"EMC", op_EMC},
        {"[", op_array}};
    return T;
}

TPDFRenderer::TContentRun::TContentRun(TPDFRenderer& AR)
    : R(AR), PageDevice(AR.PageDevice()), FTarget(PageDevice.Target()) {
    Operands.reserve(100);
    States.reserve(100);
    FThroughLibrary = FTarget.Library;
    R.FLiveRuns.push_back(this);
}

TPDFRenderer::TContentRun::~TContentRun() { std::erase(R.FLiveRuns, this); }

// ---- Scanner ---------------------------------------------------------------

std::string_view TPDFRenderer::TContentRun::NextToken() {
    // The shared content tokenizer reads from the run's position; the run
    // keeps the position, which the inline images and the error report use.
    TPDFContentLexer Lex(Text, kRenderSyntax);
    Lex.Seek(Pos);
    const std::string_view T = Lex.NextText();
    Pos = Lex.Position();
    return T;
}

// ---- Dispatch --------------------------------------------------------------

void TPDFRenderer::TContentRun::Execute(TOp Op) {
    switch (Op) {
        case op_q:
        case op_Q:
        case op_cm:
        case op_w:
        case op_J:
        case op_j:
        case op_M:
        case op_d:
        case op_ri:
        case op_gs:
        case op_CS:
        case op_cs:
        case op_G:
        case op_g:
        case op_RG:
        case op_rg:
        case op_K:
        case op_k:
        case op_SC:
        case op_sc:
        case op_SCN:
        case op_scn:
            ExecuteState(Op);
            break;
        case op_m:
        case op_l:
        case op_c:
        case op_v:
        case op_y:
        case op_re:
        case op_h:
        case op_S:
        case op_s:
        case op_f:
        case op_F:
        case op_fstar:
        case op_B:
        case op_Bstar:
        case op_b:
        case op_bstar:
        case op_n:
        case op_W:
        case op_Wstar:
        case op_sh:
            ExecutePath(Op);
            break;
        case op_BT:
        case op_ET:
        case op_Tc:
        case op_Tw:
        case op_Tz:
        case op_TL:
        case op_Ts:
        case op_Tr:
        case op_Tf:
        case op_Td:
        case op_TD:
        case op_Tm:
        case op_Tstar:
        case op_Tj:
        case op_TJ:
        case op_quote:
        case op_dquote:
        case op_d1:
            ExecuteText(Op);
            break;
        case op_BI:
        case op_Do:
            ExecuteImage(Op);
            break;
        case op_BMC:
            BeginMarkedContent(PopString(), {});
            break;
        case op_BDC: {
            const std::string_view Props = PopString();
            BeginMarkedContent(PopString(), Props);
            break;
        }
        case op_EMC:
            EndMarkedContent();
            break;
        case op_array: {
            ArrayCount = 0;
            for (;;) {
                const std::string_view T = NextToken();
                if (T.empty() || T == "]") break;
                Push(T);
                ++ArrayCount;
            }
            break;
        }
        case opNone:
            break;
    }
}

void TPDFRenderer::TContentRun::Progress(int32_t& Last) {
    const size_t Len = Text.size();
    int32_t P = 0;
    if (Len == 0)
        P = 0;
    else if (Pos < Len && Pos < 21474837)
        P = int32_t(Pos * 100 / Len);
    else
        P = 100;
    if (P <= Last) return;
    Last = P;
    const TGDIPlusSettings& S = R.FGDIPlusSettings;
    SendWindowMessage(S.ProgressHandler.get(), S.ProgressWindow, uint32_t(S.ProgressMessage),
                      uintptr_t(intptr_t(S.ProgressData)), intptr_t(P + 2000));
}

void TPDFRenderer::TContentRun::Loop() {
    const auto& Table = OpTable();
    int32_t Last = -1;
    for (;;) {
        const std::string_view T = NextToken();
        Progress(Last);
        if (T.empty()) break;
        // Operators are one to three characters and none begins as a
        // number, a name, a string or a dictionary does: the operands,
        // most of the tokens, are not looked up.
        const char C = T[0];
        const bool Operand = T.size() > 3 || (C >= '0' && C <= '9') || C == '-' || C == '+' ||
                             C == '.' || C == '/' || C == '(' || C == '<';
        auto It = Operand ? Table.end() : Table.find(T);
        if (It == Table.end())
            Push(T);
        else
            Execute(It->second);
    }
}

}  // namespace velmo
