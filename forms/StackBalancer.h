// Counts the graphics-state saves (q) and restores (Q) of a content stream,
// so that the library interface can close every state the content leaves
// open and absorb restores that pop more states than the content saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/PageServices.h"
#include "forms/ContentTokenizer.h"

namespace velmo {

class TPDFContentStreamStackBalancer : public TPDFContentStreamProcessor {
public:
    explicit TPDFContentStreamStackBalancer(int32_t AOptions)
        : TPDFContentStreamProcessor(AOptions) {}

    void ProcessToken(std::string_view Tok) override;

    // " Q" for every state still open at the end of the content; a restore
    // without a save closes nothing. Empty when nothing is open.
    std::string GetBalancingSuffix() const;
    // "q " for every restore that came without a save: put before the
    // content, these give such restores a state of their own to pop.
    std::string GetBalancingPrefix() const;

    int64_t FSaveStateCount = 0;
    int64_t FRestoreStateCount = 0;
    // Restores met while no save of the content was open.
    int64_t FUnmatchedRestoreCount = 0;

    // States still open at the end.
    int64_t OpenStateCount() const { return FDepth; }

private:
    int64_t FDepth = 0;
};

// The balancer as the layers below see it: counts across every content it
// is given, in order.
std::unique_ptr<TPDFContentStreamStackBalancerBase> NewContentStackBalancer();

}  // namespace velmo
