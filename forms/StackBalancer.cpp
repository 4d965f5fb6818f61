#include "forms/StackBalancer.h"

#include <algorithm>
#include <memory>

namespace velmo {

void TPDFContentStreamStackBalancer::ProcessToken(std::string_view Tok) {
    TPDFContentStreamProcessor::ProcessToken(Tok);
    if (Tok == "q") {
        ++FSaveStateCount;
        ++FDepth;
    } else if (Tok == "Q") {
        ++FRestoreStateCount;
        if (FDepth > 0) --FDepth;
        else ++FUnmatchedRestoreCount;
    }
}

std::string TPDFContentStreamStackBalancer::GetBalancingSuffix() const {
    std::string R;
    R.reserve(static_cast<size_t>(FDepth) * 2);
    for (int64_t I = 0; I < FDepth; ++I) R += " Q";
    return R;
}

std::string TPDFContentStreamStackBalancer::GetBalancingPrefix() const {
    std::string R;
    R.reserve(static_cast<size_t>(FUnmatchedRestoreCount) * 2);
    for (int64_t I = 0; I < FUnmatchedRestoreCount; ++I) R += "q ";
    return R;
}

namespace {

// The balancer as the layers below see it.
class TInstalledStackBalancer final : public TPDFContentStreamStackBalancerBase {
public:
    void Process(std::string_view Source) override {
        TPDFContentStreamStackBalancer B(0);
        B.Process(Source);
        FSaveStateCount += B.FSaveStateCount;
        FRestoreStateCount += B.FRestoreStateCount;
        // A later content continues where the earlier one left off: its
        // restores first close what that one left open.
        const int64_t Closed = std::min(FOpenStateCount, B.FUnmatchedRestoreCount);
        FOpenStateCount += B.OpenStateCount() - Closed;
        FUnmatchedRestoreCount += B.FUnmatchedRestoreCount - Closed;
    }
};

}  // namespace

std::unique_ptr<TPDFContentStreamStackBalancerBase> NewContentStackBalancer() {
    return std::make_unique<TInstalledStackBalancer>();
}

}  // namespace velmo
