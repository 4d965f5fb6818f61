#include "forms/TextSplitter.h"

#include <memory>

namespace velmo {

namespace {

bool IsPathPainting(std::string_view Tok) {
    return Tok == "S" || Tok == "s" || Tok == "f" || Tok == "F" || Tok == "f*" || Tok == "B" ||
           Tok == "B*" || Tok == "b" || Tok == "b*";
}

}  // namespace

void TPDFContentStreamTextSplitter::Process(std::string_view Source) {
    TPDFContentStreamProcessor P(FOptions);
    P.OnProcessToken = [this](std::string_view Tok) { ProcessToken(Tok); };
    P.Process(Source);
}

void TPDFContentStreamTextSplitter::ProcessToken(std::string_view Tok) {
    std::string_view G = Tok;
    std::string_view T = Tok;
    // The token after BI is the inline image, whatever it begins with.
    const bool ImageToken = FTextSkipNext;

    // Strings shown inside a text object are emptied in the graphics stream.
    if (Tok == "BT") FInTextObject = true;
    if (FInTextObject && !Tok.empty() && (Tok[0] == '(' || Tok[0] == '<') && Tok != "<<") G = "()";
    if (Tok == "ET") FInTextObject = false;

    // The text stream ends paths without painting them.
    if (IsPathPainting(Tok)) T = "n";
    // An XObject goes with its name and the blank before the name.
    if (Tok == "Do") {
        if (FLastTextPos >= 0)
            FTextStream.resize(static_cast<size_t>(FLastTextPos > 0 ? FLastTextPos - 1 : 0));
        T = {};
    }
    if (FTextSkipNext) {
        T = {};
        FTextSkipNext = false;
    }
    // An inline image goes whole: BI, then the image token after it.
    if (Tok == "BI") {
        T = {};
        FTextSkipNext = true;
    } else if (Tok == "EI") {
        T = {};
    }
    // A shading goes with its name.
    if (Tok == "sh" && FLastTextPos >= 0) {
        FTextStream.resize(static_cast<size_t>(FLastTextPos));
        T = {};
    }
    FLastTextPos = static_cast<int64_t>(FTextStream.size());
    FTextStream.append(T);
    FTextStream += ' ';

    if (FOptions != 900) {
        FGraphicsStream.append(G);
        FGraphicsStream += ' ';
        return;
    }
    if (G == "sc" || G == "scn")
        G = "rg";
    else if (G == "SC" || G == "SCN")
        G = "RG";
    if ((G == "Tf" || G == "cs" || G == "gs") && FLastNamePos >= 0) {
        FGraphicsStream.resize(static_cast<size_t>(FLastNamePos));
        FLastNamePos = -1;
        return;
    }
    if (!ImageToken && !G.empty() && G[0] == '/')
        FLastNamePos = static_cast<int64_t>(FGraphicsStream.size());
    FGraphicsStream.append(G);
    FGraphicsStream += ' ';
}

}  // namespace velmo
