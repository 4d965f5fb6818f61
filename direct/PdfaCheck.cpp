#include "direct/PdfaCheck.h"

#include "core/StringList.h"

namespace velmo {

int32_t CheckPDFA1bCompliance(TStream&, const std::u16string&, int32_t, TVelmoPDFStringList&) {
    return 0;
}

std::u16string ReadPDFAIdentification(std::string_view) { return {}; }

}  // namespace velmo
