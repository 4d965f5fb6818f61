#include "core/Diagnostics.h"

#include <utility>

namespace velmo {

void TPDFDiagnostics::Add(TVPLErrorKind Code, std::string Text, int32_t ObjNum, int64_t Offset) {
    if (FItems.size() >= MaxItems) {
        ++FDropped;
        return;
    }
    FItems.push_back(TPDFDiagnostic{Code, ObjNum, Offset, std::move(Text)});
}

void TPDFDiagnostics::Add(const EVelmoError& E, std::string_view Context) {
    std::string Text(Context);
    if (!Text.empty()) Text += ": ";
    Text += E.what();
    Add(E.Kind(), std::move(Text), E.ObjectNumber(), E.Offset());
}

void TPDFDiagnostics::Add(const std::exception& E, std::string_view Context) {
    if (const auto* Own = dynamic_cast<const EVelmoError*>(&E)) {
        Add(*Own, Context);
        return;
    }
    std::string Text(Context);
    if (!Text.empty()) Text += ": ";
    Text += E.what();
    Add(ekInternal, std::move(Text));
}

bool TPDFDiagnostics::Contains(std::string_view Part) const {
    for (const TPDFDiagnostic& D : FItems)
        if (D.Text.find(Part) != std::string::npos) return true;
    return false;
}

void TPDFDiagnostics::Clear() {
    FItems.clear();
    FDropped = 0;
}

}  // namespace velmo
