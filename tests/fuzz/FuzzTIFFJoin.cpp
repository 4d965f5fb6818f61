// The multipage TIFF joiner's target: the input is an output file and a page
// file (split where the first two bytes say); the page is walked and moved,
// appended behind the output, and both go through the page writer.
#include <string>
#include <string_view>

#include "codecs/TIFFWriters.h"
#include "tests/fuzz/FuzzTargets.h"

namespace velmo::fuzz {

void TIFFJoin(std::string_view Data) {
    if (Data.size() < 2) return;
    const size_t Split = std::min<size_t>(uint8_t(Data[0]) | uint8_t(Data[1]) << 8, Data.size() - 2);
    const std::string_view Output = Data.substr(2, Split), Page = Data.substr(2 + Split);
    {
        TMemoryStream S;
        S.WriteBuffer(Page);
        TKPLTIFFScissors W(S);
        W.ShiftOffsets(int32_t(Output.size()) - 3);
        W.SetLastIFD(W.FirstIFDPos());
    }
    {
        TMemoryStream Target, Source;
        Target.WriteBuffer(Output);
        Source.WriteBuffer(Page);
        AppendTIFFStream(Target, Source);
        TKPLTIFFScissors Joined(Target);
        (void)Joined.IFDCount();
    }
    {
        TMemoryStream Out, First, Second;
        First.WriteBuffer(Output);
        Second.WriteBuffer(Page);
        TMultipageTIFFWriter W(Out);
        W.AddPage(First);
        W.AddPage(Second);
    }
}

VPL_FUZZ_TARGET(tiff_join, TIFFJoin);

}  // namespace velmo::fuzz
