#include "forms/ContentTokenizer.h"

#include "codecs/InlineImage.h"

namespace velmo {

std::string_view TPDFContentScanner::InlineImage() {
    const std::string_view S = FLexer.Source();
    const int64_t MaxLen = static_cast<int64_t>(S.size());
    // The image parser counts from 1.
    const int64_t Start = static_cast<int64_t>(FLexer.Position()) + 1;
    int64_t Pos = Start;
    TPDFInlineImage Img;
    // The parser leaves Pos after the image data, before or after its EI,
    // or past the end when the image has no end.
    ParseInlineImage(S, Pos, Img, TPDFFindObjectEvent(), nullptr);
    if (Pos < Start) Pos = MaxLen + 1;
    if (Pos > MaxLen + 1) Pos = MaxLen + 1;
    auto At = [&S](int64_t P) { return S[static_cast<size_t>(P - 1)]; };
    int64_t P = Pos;
    while (P <= MaxLen && IsPDFWhitespace(At(P))) ++P;
    if (P + 1 <= MaxLen && At(P) == 'E' && At(P + 1) == 'I' &&
        (P + 2 > MaxLen || EndsContentWord(At(P + 2))))
        Pos = P + 2;
    FLexer.Seek(static_cast<size_t>(Pos - 1));
    // Leading white space after BI is not part of the token.
    int64_t From = Start;
    while (From < Pos && IsPDFWhitespace(At(From))) ++From;
    return S.substr(static_cast<size_t>(From - 1), static_cast<size_t>(Pos - From));
}

void TPDFContentScanner::SkipPastEI() {
    if (FLexer.AtEnd()) return;
    const std::string_view S = FLexer.Source();
    const size_t At = S.find("EI", FLexer.Position());
    FLexer.Seek(At == std::string_view::npos ? S.size() : At + 2);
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
