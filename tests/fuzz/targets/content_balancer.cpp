// Any bytes as a content stream: the forms library's tokenizer and the
// graphics-state balancer over them. Every token is a slice of the input,
// in order and without overlap; only the closing token is empty; the counts
// add up; and the installed balancer agrees with the forms one.
#include <cstdlib>
#include <string_view>

#include "document/PageServices.h"
#include "api/EngineServices.h"
#include "forms/StackBalancer.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

namespace {

void ContentBalancer(std::string_view Data) {
    static const std::unique_ptr<TPDFEngineServices> Services = MakeEngineServices();
    TPDFContentStreamStackBalancer B(0);
    const char* Next = Data.data();
    const char* End = Data.data() + Data.size();
    size_t Tokens = 0;
    bool Closed = false;
    B.OnProcessToken = [&](std::string_view Tok) {
        if (Closed) std::abort();  // nothing after the closing token
        ++Tokens;
        if (Tok.empty()) {
            Closed = true;
            return;
        }
        if (Tok.data() < Next || Tok.data() + Tok.size() > End) std::abort();
        Next = Tok.data() + Tok.size();
    };
    B.Process(Data);
    if (Data.empty() ? Tokens != 0 : !Closed) std::abort();
    if (Tokens > Data.size() + 1) std::abort();
    if (B.FSaveStateCount + B.FRestoreStateCount > static_cast<int64_t>(Tokens)) std::abort();
    const int64_t Matched = B.FRestoreStateCount - B.FUnmatchedRestoreCount;
    if (Matched < 0 || B.OpenStateCount() != B.FSaveStateCount - Matched) std::abort();
    if (B.GetBalancingSuffix().size() != static_cast<size_t>(2 * B.OpenStateCount()) ||
        B.GetBalancingPrefix().size() != static_cast<size_t>(2 * B.FUnmatchedRestoreCount))
        std::abort();

    std::unique_ptr<TPDFContentStreamStackBalancerBase> Installed = NewPageStackBalancer(Services.get());
    Installed->Process(Data);
    if (Installed->GetBalancingSuffix() != B.GetBalancingSuffix() ||
        Installed->GetBalancingPrefix() != B.GetBalancingPrefix())
        std::abort();
}

}  // namespace

VPL_FUZZ_TARGET(content_balancer, ContentBalancer);

}  // namespace velmo::fuzz
