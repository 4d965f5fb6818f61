#include "core/PdfLexer.h"

namespace velmo::pdflex {

void AppendLiteralString(std::string& Out, std::string_view Bytes) {
    Out.reserve(Out.size() + Bytes.size() + 2);
    Out.push_back('(');
    size_t Run = 0;  // start of the bytes not yet copied
    for (size_t I = 0; I < Bytes.size(); ++I) {
        const char E = EscapeLetter(Bytes[I]);
        if (E == 0) continue;
        Out.append(Bytes.data() + Run, I - Run);
        Out.push_back('\\');
        Out.push_back(E);
        Run = I + 1;
    }
    Out.append(Bytes.data() + Run, Bytes.size() - Run);
    Out.push_back(')');
}

}  // namespace velmo::pdflex
