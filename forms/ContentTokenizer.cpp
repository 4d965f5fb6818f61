#include "forms/ContentTokenizer.h"

#include "codecs/InlineImage.h"

namespace velmo {

namespace {

bool IsContentWhite(unsigned char C) {
    return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == ' ';
}

// Characters that end an ordinary token. ")", ">", "{" and "}" do not.
bool EndsOrdinaryToken(unsigned char C) {
    return IsContentWhite(C) || C == '(' || C == '/' || C == '<' || C == '[' || C == ']';
}

}  // namespace

void TPDFContentScanner::Reset(std::string_view Source) {
    S = Source;
    MaxLen = static_cast<int64_t>(Source.size());
    TokPos = 1;
}

std::string_view TPDFContentScanner::InlineImage() {
    const int64_t Start = TokPos;
    int64_t Pos = TokPos;
    TPDFInlineImage Img;
    // The parser leaves Pos after the image data, before or after its EI,
    // or past the end when the image has no end.
    ParseInlineImage(S, Pos, Img, TPDFFindObjectEvent(), nullptr);
    if (Pos < Start) Pos = MaxLen + 1;
    if (Pos > MaxLen + 1) Pos = MaxLen + 1;
    int64_t P = Pos;
    while (P <= MaxLen && IsContentWhite(static_cast<unsigned char>(S[P - 1]))) ++P;
    if (P + 1 <= MaxLen && S[P - 1] == 'E' && S[P] == 'I' &&
        (P + 2 > MaxLen || EndsOrdinaryToken(static_cast<unsigned char>(S[P + 1]))))
        Pos = P + 2;
    TokPos = Pos;
    // Leading white space after BI is not part of the token.
    int64_t From = Start;
    while (From < Pos && IsContentWhite(static_cast<unsigned char>(S[From - 1]))) ++From;
    return S.substr(static_cast<size_t>(From - 1), static_cast<size_t>(Pos - From));
}

void TPDFContentScanner::SkipPastEI() {
    if (TokPos > MaxLen) return;
    const size_t At = S.find("EI", static_cast<size_t>(TokPos - 1));
    TokPos = At == std::string_view::npos ? MaxLen + 1 : static_cast<int64_t>(At) + 3;
}

std::string_view TPDFContentScanner::Next() {
    auto At = [this](int64_t P) {
        return static_cast<unsigned char>(S[static_cast<size_t>(P - 1)]);
    };
    auto Slice = [this](int64_t From, int64_t To) {  // [From, To), 1-based
        return S.substr(static_cast<size_t>(From - 1), static_cast<size_t>(To - From));
    };
    while (TokPos <= MaxLen && IsContentWhite(At(TokPos))) ++TokPos;
    if (TokPos > MaxLen) return {};
    const int64_t Start = TokPos;
    const unsigned char C = At(Start);
    // The last character of the text is a token of its own, whatever came
    // directly before it (a final Q after a closing parenthesis counts).
    if (Start == MaxLen) {
        TokPos = MaxLen + 1;
        return Slice(Start, TokPos);
    }
    const bool Text = FMode == TPDFTokenMode::tmText;
    int64_t P = Start + 1;
    switch (C) {
        case '(': {
            int64_t Depth = 1;
            while (P <= MaxLen && Depth > 0) {
                const unsigned char D = At(P);
                if (D == '\\') {
                    P += 2;
                    continue;
                }
                if (D == '(')
                    ++Depth;
                else if (D == ')')
                    --Depth;
                ++P;
            }
            if (P > MaxLen + 1) P = MaxLen + 1;
            break;
        }
        case '<':
            if (!Text && At(P) == '<') {
                ++P;
            } else {
                while (P <= MaxLen && At(P) != '>') ++P;
                if (P <= MaxLen) ++P;
            }
            break;
        case '>':
            if (!Text && At(P) == '>') {
                ++P;
            } else {
                // A lone ">" stays inside an ordinary token.
                while (P <= MaxLen && !EndsOrdinaryToken(At(P))) ++P;
            }
            break;
        case '\'':
            if (Text)
                while (P <= MaxLen && !EndsOrdinaryToken(At(P))) ++P;
            break;
        case '[':
        case ']':
            break;
        default:
            while (P <= MaxLen && !EndsOrdinaryToken(At(P))) ++P;
            break;
    }
    TokPos = P;
    return Slice(Start, P);
}

void TPDFContentStreamProcessor::ProcessToken(std::string_view Tok) {
    if (OnProcessToken) OnProcessToken(Tok);
}

void TPDFContentStreamProcessor::Process(std::string_view Source) {
    if (Source.empty()) return;
    FScanner.Reset(Source);
    for (;;) {
        std::string_view Tok = FScanner.Next();
        if (Tok == "BI") {
            ProcessToken(Tok);
            Tok = FScanner.InlineImage();
        }
        ProcessToken(Tok);
        if (Tok.empty()) break;
    }
    FScanner.Reset({});
}

}  // namespace velmo
